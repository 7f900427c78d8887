#pragma once
// The common base of every endpoint status layout, and the single entry point
// that picks the layout for raw status bytes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/io/Stream.hpp"
#include "endpoint/common/EndpointType.hpp"
#include "endpoint/common/StatusIndicator.hpp"

namespace Varnok::Communication::Teskar {

class Status {
public:
    // The status owns its bytes; Format writes the decoded fields back into them.
    Status(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);
    virtual ~Status() = default;

    Teskar::EndpointType EndpointType;
    std::vector<std::uint8_t> RawData;
    bool NoUsage = false;
    bool Tamper = false;

    // EndpointType lies in 10..19.
    bool IsDual() const;
    // A short status (under 10 bytes) rather than an extended one.
    bool IsMobileStatus() const;

    virtual std::int32_t EstimatedDials() const;
    virtual std::uint32_t EstimatedRollover() const;
    // Appends this layout's indicators, then its base's.
    virtual void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const;
    // Writes every decoded field back at the bits it was read from; other bits stay.
    virtual void Format();
    // RawData as upper-case hex pairs joined by "-".
    virtual std::string ToString() const;

    std::vector<StatusIndicator> GetIndicators() const;
    std::vector<std::uint8_t> ToArray();
    void WriteTo(IO::Stream& stream);

    // Zel and Vor statuses: the layout follows from the length and, for the
    // Zel lengths 2, 3 and 10, from the endpoint type in byte 1.
    static std::shared_ptr<Status> Parse(std::span<const std::uint8_t> rawData);
    // The international edition's 10-byte extended status.
    static std::shared_ptr<Status> Parse868(std::span<const std::uint8_t> rawData);
};

}  // namespace Varnok::Communication::Teskar
