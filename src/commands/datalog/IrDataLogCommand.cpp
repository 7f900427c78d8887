/*
 * Extracts a meter's logged data points day by day, from the newest day back, and summarises them
 * for the response. One identity request first fills the command's fields through the mapper: the
 * meter's clock, its read interval and the models for units and digits. The clock and interval
 * then steer the day requests, and the models are used once all points are in. A cancel is checked
 * around the exchanges and ends the run as a coded error.
 */
#include "commands/datalog/IrDataLogCommand.hpp"

#include "commands/base/Requests.hpp"
#include "core/DateTimeExtensions.hpp"
#include "core/Exceptions.hpp"
#include "errors/CodedErrors.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Mapping::ParameterPtr;
using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using namespace Varnok::Pelagon::Model;

uint32_t SecondsSince2000(const DateTime& dt) {
    return DateTimeExtensions::CalculateSecondsDifference(dt, DateTimeExtensions::StartDateTime());
}

}  // namespace

// The host's UTC time stands in _now until the meter reports its own.
IrDataLogCommand::IrDataLogCommand(ComsFactory comsFactory, int32_t daysToGet, CommandEnvironment environment)
    : IrCommand(std::move(comsFactory), std::move(environment)), _daysToGet(daysToGet), _now(Environment().UtcNow()) {}

const Mapping::Mapper<IrDataLogCommand>& IrDataLogCommand::PropMapper() {
    using C = IrDataLogCommand;
    // Built once, on the first call, and shared by all commands of this type. The setters
    // therefore take the command as an argument and must not capture one.
    static const auto mapper = [] {
        Mapping::Mapper<C> m;
        m.AddParameter<std::string>(
            PelagonCoreKey::MeterIDStringPrimary, [](IO::StreamBase& s) { return s.ReadString(); },
            [](C& c, std::string text) { c._serialNumber = std::move(text); });
        // From here on the days are counted back from the meter's clock, not the host's.
        m.AddParameter<uint32_t>(
            PelagonCoreKey::CalendarTime, [](IO::StreamBase& s) { return s.ReadUInt32(); },
            [](C& c, uint32_t time) { c._now = DateTimeExtensions::FromVarnokTime(time); });
        m.AddParameter<uint32_t>(
            PelagonExtendedKey::MeterReadInterval, [](IO::StreamBase& s) { return s.ReadUInt32(); },
            [](C& c, uint32_t interval) { c._interval = interval; });
        m.AddModel<std::shared_ptr<TemperatureChannelModel>>(
            PelagonCoreKey::Temperature,
            [](const ParameterPtr& p) { return std::make_shared<TemperatureChannelModel>(p); },
            [](C& c, std::shared_ptr<TemperatureChannelModel> channel) {
                // Each mapped channel joins the same model, which is made when the first one
                // arrives.
                if (!c._temperature) c._temperature = std::make_shared<TemperatureModel>();
                c._temperature->AddChannel(channel);
            });
        m.AddModel<std::shared_ptr<PressureModel>>(
            PelagonCoreKey::Pressure, [](const ParameterPtr& p) { return std::make_shared<PressureModel>(p); },
            [](C& c, std::shared_ptr<PressureModel> model) { c._pressure = std::move(model); });
        m.AddModel<std::shared_ptr<QuorinFunctionalTypeModel>>(
            PelagonExtendedKey::QuorinFunctionalType,
            [](const ParameterPtr& p) { return std::make_shared<QuorinFunctionalTypeModel>(p); },
            [](C& c, std::shared_ptr<QuorinFunctionalTypeModel> model) {
                c._quorinFunctionalType = std::move(model);
                // The functional type and the three-wire channels may be mapped in either order.
                // This line links the type when the channels came first; the channel setter below
                // does so when they came second.
                if (c._threeWireConfig) c._threeWireConfig->QuorinFunctionalType = c._quorinFunctionalType;
            });
        m.AddModel<std::shared_ptr<FlowTotalizerModel>>(
            PelagonCoreKey::FlowTotalizer,
            [](const ParameterPtr& p) { return std::make_shared<FlowTotalizerModel>(p); },
            [](C& c, std::shared_ptr<FlowTotalizerModel> model) { c._flowTotalizer = std::move(model); });
        m.AddModel<std::shared_ptr<ThreeWireChannelModel>>(
            PelagonCoreKey::ThreeWireConfiguration,
            [](const ParameterPtr& p) { return std::make_shared<ThreeWireChannelModel>(p); },
            [](C& c, std::shared_ptr<ThreeWireChannelModel> channel) {
                if (!c._threeWireConfig) {
                    c._threeWireConfig = std::make_shared<ThreeWireModel>();
                    c._threeWireConfig->QuorinFunctionalType = c._quorinFunctionalType;
                }
                c._threeWireConfig->Add(channel);
            });
        return m;
    }();
    return mapper;
}

void IrDataLogCommand::ThrowIfCancelled() const {
    // Partial points are no extraction: a cancel is reported as one.
    if (cancel()) throw ForwardErrorException(Ostrel::Model::CodedErrors::ActionCanceled("Extract Data"));
}

void IrDataLogCommand::ProcessPelagonDevice(Varnok::Pelagon::IPacketSession& session, uint32_t productCode,
                                            ViewModel::DataLogResponse& response) {
    // Other products are refused before anything is sent.
    if (!ProductCodeModel(productCode).IsKavloG2()) ThrowActionNotSupported();

    session.Send(*PropMapper().BuildRequest());
    ThrowIfCancelled();
    const auto identity = session.Receive();
    // Asked before the null check, so that a cancel during the wait is reported as a cancel and
    // not as a timeout.
    ThrowIfCancelled();
    if (!identity) throw TimeoutException("The meter did not answer.");
    // Must come before the day range is worked out, since it may replace _now and sets _interval.
    PropMapper().Map(identity->Parameters, *this);

    // Zero days asked for means a year.
    const int32_t days = _daysToGet == 0 ? 365 : _daysToGet;
    const DateTime oldest = _now.AddDays(-static_cast<double>(days));
    // In floating point: the largest day count the front end can ask must not overflow.
    const DateTime stop = _now.AddDays(-(static_cast<double>(days) + (_daysToGet == 0 ? 2 : 1)));

    // With 7 days, oldest is now - 7 and stop is now - 8, so the cursor takes now down to now - 7:
    // eight calendar days, the current one included. With 0 it takes 367, from now down to now -
    // 366.
    for (DateTime cursor = _now; cursor > stop; cursor = cursor.AddDays(-1)) {
        ThrowIfCancelled();
        const auto points = GetOneDaysData(session, cursor, _interval);
        // A cancelled day comes back cut short; this check keeps it out of the response.
        ThrowIfCancelled();
        response.Data().Raw.insert(response.Data().Raw.end(), points.begin(), points.end());
        // The first day without points ends the walk, and no older day is asked for.
        if (points.empty()) break;
    }
    ThrowIfCancelled();

    // Runs after the walk because the consumption is calculated on the data gathered there.
    Summarise(response, oldest);
    response.Device = "Kavlo G2";
}

void IrDataLogCommand::Summarise(ViewModel::DataLogResponse& response, const DateTime& oldest) const {
    // What the meter did not report stays at its default, rather than
    // throwing away a log that was read whole.
    auto& data = response.Data();
    if (_flowTotalizer) {
        if (auto units = _flowTotalizer->UnitName()) data.ConsumptionUnits = *units;
    }
    if (const auto fluid = _temperature ? _temperature->FluidTemperature() : nullptr) {
        if (fluid->Unit) {
            data.TemperatureUnitCode = *fluid->Unit;
            data.TemperatureUnitName = fluid->UnitName();
        }
    }
    if (_pressure && !_pressure->Channels().empty()) {
        const auto& first = _pressure->Channels().front();
        // A channel without a unit gives code 0.
        data.PressureUnitCode = first->Unit.value_or(0);
        data.PressureUnit = first->UnitName();
    }
    data.HasPressureSensor = _quorinFunctionalType && _quorinFunctionalType->HasPressureSensor();

    // Stays unknown unless the functional type, the three-wire channels, the chosen channel and
    // its digit count are all there.
    int32_t digits = UnknownDigits;
    if (_quorinFunctionalType && _threeWireConfig && _threeWireConfig->Channels) {
        // The encoder sits on channel 0 or, when the functional type does not say so, is looked
        // for on channel 1.
        const uint8_t channel = _quorinFunctionalType->EncoderChannel0() ? 0 : 1;
        const auto found = _threeWireConfig->Channels->find(channel);
        if (found != _threeWireConfig->Channels->end() && found->second) {
            if (const auto count = found->second->DigitsFromEncoder()) digits = *count;
        }
    }
    data.CalculateConsumption(static_cast<int32_t>(_interval), digits, _serialNumber, oldest);
}

// Asks for one calendar day in as many requests as the meter needs, each starting one interval
// after the last point received. Silence throws; an answer with nothing new ends the day.
DataPointList IrDataLogCommand::GetOneDaysData(Varnok::Pelagon::IPacketSession& session, const DateTime& date,
                                               uint32_t interval) {
    // Midnight of the date's day, as the meter's local day begins.
    const DateTime dayStart(date.Year(), date.Month(), date.Day());
    uint32_t first = SecondsSince2000(dayStart);
    // Both ends belong to the range: a day starting at second 86400 ends at 172799, one before the
    // next midnight.
    const uint32_t last = SecondsSince2000(dayStart.AddDays(1)) - 1;
    DataPointList day;
    while (true) {
        const auto reply = Requests::DataPointRequest(session, first, last);
        if (!reply) throw TimeoutException("The meter did not answer the data point request.");
        if (reply->Parameters.empty()) break;
        const auto before = day.size();
        day.AddRangeFromPacket(*reply);
        // A packet that had parameters but added no point would give the same next start again, or
        // none at all on an empty day.
        if (day.size() == before) break;
        // Added in 64 bits, as a time near the 32-bit limit would wrap to a small number. A last
        // point at 90000 with an interval of 3600 makes the next start 93600.
        const uint64_t next = uint64_t{day.back().DataPointTimeEpochOffset} + interval;
        if (next >= last) break;
        // A meter answering with points before the asked start would be asked forever.
        if (next <= first) break;
        // Leaves with the points so far; the caller's own check turns this into the cancel error.
        if (cancel()) break;
        // The cast loses nothing: next is below last here, which is itself 32 bits wide.
        first = static_cast<uint32_t>(next);
    }
    return day;
}

}  // namespace Varnok::Ostrel::Commands
