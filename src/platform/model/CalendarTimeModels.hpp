#pragma once
// The device clock (CalendarTime 0x1C), how often the endpoint reads its meter
// (MeterReadInterval 0x0203) and the M-Bus link type (MbusReport 0x0312).
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/DateTime.hpp"
#include "platform/model/IdentityModels.hpp"

namespace Varnok::Pelagon::Model {

class CalendarTimeModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::CalendarTime;
    PELAGON_MODEL_CONSTRUCTORS(CalendarTimeModel)
    // A time of unspecified kind counts as local; before 2000-01-01 UTC it fails
    // with ArgumentOutOfRangeException ("time").
    explicit CalendarTimeModel(const DateTime& dateTime);

    // Seconds since 2000-01-01 00:00:00 UTC.
    std::optional<uint32_t> CalendarTime;

    std::optional<DateTime> DateTimeUtc() const;
    std::optional<DateTime> DateTimeLocal() const;
    // DateTimeUtc in the round-trip form "O"; none when absent.
    std::optional<std::string> DateTimeUtcText() const;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class MeterReadIntervalModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::MeterReadInterval;
    PELAGON_MODEL_CONSTRUCTORS(MeterReadIntervalModel)

    // Seconds.
    std::optional<uint32_t> Value;

    bool IsValid() const override { return Value.has_value(); }
    // "3600 sec"; " sec" without a value.
    std::string Formatted() const;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class MbusReportModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::MbusReport;
    PELAGON_MODEL_CONSTRUCTORS(MbusReportModel)

    static const std::string mbus868;
    static const std::string mbus434;
    static const std::map<uint8_t, std::string>& endpointType();

    uint8_t LinkType = 0;

    // A link type without an entry gives "Unsupported".
    std::string LinkTypeName() const;

    // Asks for the link type (sub-key 1, no value), as the read does; returns false.
    bool AppendProgramBuilder(PelagonPacketBuilder& builder, Options options = {}) override;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Pelagon::Model
