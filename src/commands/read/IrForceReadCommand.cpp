/*
 * Forces a meter read in a different way for each device family. The Pelagon path sends a request
 * and collects packets until it has both an acknowledgement and a reading, the Zel path sends a
 * request and then waits a fixed time, and the Vor path cycles the radio. The checks for
 * unsupported devices come before the step that forces the read. PelagonForceRead is static so
 * that the full device read can use the same exchange.
 */
#include "commands/read/IrForceReadCommand.hpp"

#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "platform/model/AcknowledgeModels.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "programming/MeterModeModel.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using namespace ISuspendedCommunicationsExtensions;
using Varnok::Communication::Teskar::Unit;
constexpr uint8_t PulseQxn = 1;

// Shared by the Zel and Vor paths. Types 10 and 17 also lie in the range that gets the longer Zel
// pause, but they are refused before it applies.
bool WithoutEncoder(int32_t type) { return type == 0 || type == 7 || type == 10 || type == 17; }

// Builds a fresh request that carries a single key and uses CRC32 for its integrity check.
std::shared_ptr<Pelagon::PelagonPacketBuilder> Crc32Request(const Pelagon::PelagonKey& key) {
    auto builder = std::make_shared<Pelagon::PelagonPacketBuilder>(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    builder->Parameters.Add(key);
    return builder;
}

}  // namespace

std::vector<std::shared_ptr<Pelagon::Model::PelagonData>> IrForceReadCommand::PelagonForceRead(
    Pelagon::IPacketSession& session, Services::IClock& clock) {
    std::vector<std::shared_ptr<Pelagon::Model::PelagonData>> readings;
    bool acknowledged = false;
    // One request; the readings and its acknowledgement may come in several packets.
    for (auto packet = ExchangeWithRetry(session, *Crc32Request(Pelagon::PelagonExtendedKey::ForceMeterRead));;
         packet = ReceiveWithRetry(session, Retries)) {
        // Applies to the first exchange and to every later receive, so readings already collected
        // are lost if the acknowledgement never comes.
        if (!packet) throw Exception("The device did not answer the force read.");
        for (const auto& parameter : packet->Parameters) {
            if (parameter->KeyValue == Pelagon::PelagonCoreKey::CurrentMeterReading.Value())
                readings.push_back(std::make_shared<Pelagon::Model::CurrentMeterReadingModel>(parameter));
            else if (parameter->KeyValue == Pelagon::PelagonCoreKey::KeyAcknowledge.Value())
                acknowledged = true;
        }
        // The two may come in either order. With a reading in the first packet and the
        // acknowledgement in the second, the loop returns that one reading after the second. Once
        // both are present, no further packets are awaited.
        if (acknowledged && !readings.empty()) {
            // Gives the device time to settle before the caller sends its next request.
            clock.Sleep(PelagonSettle);
            return readings;
        }
    }
}

std::optional<uint8_t> IrForceReadCommand::GetMeterMode(Pelagon::IPacketSession& session) {
    const auto reply = ExchangeWithRetry(session, *Crc32Request(Pelagon::PelagonExtendedKey::MeterMode));
    if (!reply) return std::nullopt;
    return Domain::Model::Pelagon::Data::MeterModeModel(reply).Mode;
}

void IrForceReadCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                              ViewModel::ReadResponse&) {
    if (!Pelagon::Model::ProductCodeModel(productCode).IsTeskar()) ThrowActionNotSupported();
    // An empty mode does not equal 1, so an endpoint that does not report its mode is still
    // forced.
    if (GetMeterMode(session) == PulseQxn) ThrowActionNotSupported();
    // The readings are not put in the response; this command only triggers the read.
    PelagonForceRead(session, Clock());
}

void IrForceReadCommand::ProcessZelDevice(ZelComms& comms, const ZelFirmwareVersion& firmware,
                                          ViewModel::ReadResponse&) {
    if (!firmware.IsTeskarZel()) ThrowActionNotSupported();
    auto& zel = comms.Zel();
    // The type decides both whether the endpoint can be forced and how long to wait: type 12 waits
    // 10000 ms, while types 3 and 20 wait 5000 ms.
    const auto type = static_cast<int32_t>(zel.GetExtendedStatus(Unit::First)->EndpointType);
    if (WithoutEncoder(type)) ThrowActionNotSupported();
    zel.GetForceMeterRead(Unit::First);
    // The endpoint reads its encoders meanwhile; a dual one takes twice as long.
    Clock().Sleep(type >= 10 && type <= 19 ? ZelDualPause : ZelSinglePause);
}

void IrForceReadCommand::ProcessVorDevice(VorEndpointModel& model, ViewModel::ReadResponse& response) {
    if (WithoutEncoder(static_cast<int32_t>(model.EndpointType()))) ThrowActionNotSupported();
    // The radio is stopped, paused and started again in this order; no separate force-read request
    // is sent on this path.
    model.VorComs->StopRadio();
    model.VorComs->PauseRadio();
    model.VorComs->StartRadio();
    response.Device = "Teskar Endpoint";
}

}  // namespace Varnok::Ostrel::Commands
