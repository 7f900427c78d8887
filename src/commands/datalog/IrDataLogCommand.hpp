#pragma once
// The interval data log of a Kavlo G2 meter, day by day back from the
// meter's own date, summarised for the extraction screen and export.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/base/IrCommand.hpp"
#include "core/DateTime.hpp"
#include "domain/datalog/DataPoint.hpp"
#include "domain/mapping/Mapper.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "viewmodel/response/DataLogResponse.hpp"

namespace Varnok::Ostrel::Commands {

class IrDataLogCommand : public IrCommand<ViewModel::DataLogResponse> {
public:
    // Digits assumed when the meter does not say how many its register has.
    static constexpr int32_t UnknownDigits = 9;

    IrDataLogCommand(ComsFactory comsFactory, int32_t daysToGet, CommandEnvironment environment = {});

    // The points of the calendar day of `date` (midnight to midnight local
    // time), in the order the meter sent them, in as many requests as the day
    // needs. A meter that does not move on ends the day.
    Varnok::Pelagon::Model::DataPointList GetOneDaysData(Varnok::Pelagon::IPacketSession& session, const DateTime& date,
                                                         uint32_t interval);

protected:
    // Kavlo G2 only. A cancel ends it with "DI-139".
    void ProcessPelagonDevice(Varnok::Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::DataLogResponse& response) override;

private:
    static const Mapping::Mapper<IrDataLogCommand>& PropMapper();
    void ThrowIfCancelled() const;
    void Summarise(ViewModel::DataLogResponse& response, const DateTime& oldest) const;

    int32_t _daysToGet;
    std::string _serialNumber;
    DateTime _now;
    uint32_t _interval = 3600;
    std::shared_ptr<Varnok::Pelagon::Model::TemperatureModel> _temperature;
    std::shared_ptr<Varnok::Pelagon::Model::PressureModel> _pressure;
    std::shared_ptr<Varnok::Pelagon::Model::QuorinFunctionalTypeModel> _quorinFunctionalType;
    std::shared_ptr<Varnok::Pelagon::Model::FlowTotalizerModel> _flowTotalizer;
    std::shared_ptr<Varnok::Pelagon::Model::ThreeWireModel> _threeWireConfig;
};

}  // namespace Varnok::Ostrel::Commands
