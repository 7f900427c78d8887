/*
 * Declares the operations for reading and setting an endpoint's clock, readings, mode, status and
 * history, and for sending it firmware. The setters and commands return a SetResponse, so their
 * outcome has to be taken from that value, while the getters return the data itself.
 */
#pragma once
// The international edition over the infrared head: the Zel command set with
// its own extended status and interval history.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/DateTime.hpp"
#include "core/IDisposable.hpp"
#include "core/services/IProgressReporter.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/ir/OperatingMode.hpp"
#include "endpoint/zel/ir/SetResponse.hpp"
#include "endpoint/zel/ir/Unit.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"

namespace Varnok::Communication::Teskar {

class ITeskarInternationalIRCommunications : public IDisposable {
public:
    ~ITeskarInternationalIRCommunications() override = default;

    // UTC.
    virtual DateTime GetCurrentTime() = 0;
    virtual SetResponse SetCurrentTime(const DateTime& time) = 0;
    virtual uint32_t GetCurrentReading(Unit unit) = 0;
    virtual SetResponse SetCurrentReading(Unit unit, uint32_t reading) = 0;
    virtual OperatingMode GetOperatingMode() = 0;
    virtual SetResponse SetOperatingMode(OperatingMode mode) = 0;
    // One byte, so at most 255, whereas GetIntervalHistory takes a 16-bit interval.
    virtual uint8_t GetProfileInterval() = 0;
    virtual SetResponse SetProfileInterval(uint8_t interval) = 0;
    virtual Zel::Model::FirmwareVersion GetFirmwareVersion() = 0;
    virtual uint32_t GetSerialNumber(Unit unit) = 0;
    virtual uint32_t GetForceMeterRead(Unit unit) = 0;
    // The parameter widths match the ByteCount, Password, RawVersion and CheckSum values parsed
    // from a gwbin header; a file size above 65535 does not fit.
    virtual SetResponse EnterBootloader(uint16_t fileSize, uint32_t password, uint16_t version,
                                        uint32_t fileChecksum) = 0;
    // The span does not own its bytes, so the caller keeps them alive during the call.
    virtual SetResponse ProgramBlock(std::span<const uint8_t> data) = 0;
    // The returned object can be changed and handed to SetExtendedStatus, which takes it by
    // non-const reference because it updates the object's bytes.
    virtual std::shared_ptr<Status> GetExtendedStatus(Unit unit) = 0;
    // Writes the status's fields back into its bytes first.
    virtual SetResponse SetExtendedStatus(Status& status, Unit unit) = 0;
    virtual SetResponse ClearIntervalHistory() = 0;
    // An empty optional differs from an empty list, so test the optional before using the blocks.
    virtual std::optional<std::vector<Zel::Model::HistoryBlock>> GetIntervalHistory(Unit unit, int32_t days,
                                                                                    uint16_t interval) = 0;
    // None when cancelled through the reporter.
    virtual std::optional<std::vector<Zel::Model::HistoryBlock>> GetIntervalHistory(
        Unit unit, int32_t days, uint16_t interval, Services::IProgressReporter& reporter) = 0;
};

}  // namespace Varnok::Communication::Teskar
