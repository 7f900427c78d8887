#pragma once
// A line whose device sends its bytes one at a time, `perByte` apart, read as
// a serial port reads: a read without a bound waits up to the port's read
// time-out (then TimeoutException), a bounded one at most its bound. Waits
// pass on the clock, so on a manual clock they cost nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Locker.hpp"
#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Testing {

class TricklingLine final : public Communication::IRawCommunications {
public:
    static constexpr Services::Milliseconds PortReadTimeout{15000};

    // The first byte arrives `perByte` after construction.
    TricklingLine(Services::IClock& clock, std::vector<uint8_t> bytes, Services::Milliseconds perByte);

    // Bytes read so far.
    std::size_t Taken() const { return taken_; }

    std::string Address() const override { return "trickling"; }
    Varnok::Locker& Locker() override { return locker_; }
    int32_t ReadByte() override;
    int32_t ReadByteWithin(std::chrono::milliseconds wait) override;
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                       std::chrono::milliseconds wait) override;
    void Write(std::span<const uint8_t>, std::span<const Communication::RedactedRange>) override {}
    Communication::EventToken AddDataReceived(Communication::DataReceivedHandler) override { return 0; }
    void RemoveDataReceived(Communication::EventToken) override {}
    Communication::EventToken AddConnectionClosed(Communication::ConnectionClosedHandler) override { return 0; }
    void RemoveConnectionClosed(Communication::EventToken) override {}
    void Dispose() override {}

private:
    std::size_t ArrivedBy(Services::Milliseconds at) const;
    // Waits up to `wait` for a byte not yet taken; how many have arrived by then.
    std::size_t Arrived(Services::Milliseconds wait);
    int32_t Take(std::span<uint8_t> buffer, std::size_t offset, std::size_t count, std::size_t arrived);

    Services::IClock& clock_;
    std::vector<uint8_t> bytes_;
    Services::Milliseconds perByte_;
    Services::Milliseconds start_;
    std::size_t taken_ = 0;
    Varnok::Locker locker_;
};

}  // namespace Varnok::Testing
