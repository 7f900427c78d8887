#pragma once
// The electronic meter's alarms: one displayed alarm per alarm index, enabled
// and timed by the alarm driver configuration key and given thresholds by the
// limit keys that follow it in the reply.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/mapping/PelagonParameterMapper.hpp"
#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel::Mapping {

class KavloAlarmsMapper : public IPelagonParameterMapper {
public:
    // Alarm index to the alarm's parameter name.
    static constexpr std::array<std::string_view, 10> AlarmIndexToName{
        Parameters::MeterAlarmsEmptyPipe,    Parameters::MeterAlarmsTemperature,
        Parameters::MeterAlarmsEndOfLife,    Parameters::MeterAlarmsNoUsage,
        Parameters::MeterAlarmsReverseFlow,  Parameters::MeterAlarmsSuspectedLeak,
        Parameters::MeterAlarmsProgramAlert, Parameters::MeterAlarmsMeasurementError,
        Parameters::MeterAlarmsPressure,     Parameters::MeterAlarmsExceedingMaxFlow};

    // One alarm driver configuration. An index outside the table adds nothing;
    // a missing or empty index, configuration or clear duration is a KeyNotFoundException.
    void Map(const ParameterPtr& parameter, IReadResponse& response) override;

    // One limit of the alarm called name; ignored while that alarm is not enabled.
    void Map(std::string_view name, bool high, const ParameterPtr& parameter, IReadResponse& response);

    // The alarm parameter of that name, added disabled when there is none.
    static Model::KavloAlarmDeviceParameter& GetAlarmDeviceParameter(std::string_view name, IReadResponse& response);
};

// A limit key of one alarm.
class AlarmLimitsMapper : public KavloAlarmsMapper {
public:
    AlarmLimitsMapper(std::string_view name, bool high) : name(name), high(high) {}

    void Map(const ParameterPtr& parameter, IReadResponse& response) override {
        KavloAlarmsMapper::Map(name, high, parameter, response);
    }

private:
    std::string name;
    bool high;
};

}  // namespace Varnok::Ostrel::Mapping
