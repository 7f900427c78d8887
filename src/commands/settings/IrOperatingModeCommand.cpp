/*
 * Translates one requested action into the mode values or radio calls of three device protocols.
 * On Pelagon devices the action is first checked against the product, then the current mode is
 * read, and a write follows if it differs or is unknown. Zel devices get a direct mode write, and
 * Vor endpoints get radio calls. An action with no counterpart in a protocol ends in the same
 * invalid mode error, before that device's mode is changed.
 */
#include "commands/settings/IrOperatingModeCommand.hpp"

#include <memory>

#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/devices/DeviceNames.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/AcknowledgeModels.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "programming/FirmwareModel.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Model::CodedErrors;
using Modes = Pelagon::Model::FirmwareOperatingModes;
using ZelMode = Varnok::Communication::Teskar::OperatingMode;
using Actions = IrOperatingModeCommand::Actions;

constexpr uint32_t TeskarEndpointG2 = 0x0D00;

// Marked as never returning, which lets the mapping functions below end their default branch
// without a value.
[[noreturn]] void ThrowInvalid(Actions action) {
    throw ForwardErrorException(CodedErrors::InvalidOperatingMode(action));
}

// Start and Activate share one target mode. TestMode has no counterpart here and throws.
Modes PelagonMode(Actions action, bool kavloG2) {
    switch (action) {
        case Actions::Start:
        case Actions::Activate: return Modes::Active;
        case Actions::Stop: return Modes::Sleep;
        case Actions::Pause: return Modes::WakeOnConsumption;
        // The same action has two targets: Storage on a Kavlo G2 device, Hibernate on others.
        case Actions::Hibernate: return kavloG2 ? Modes::Storage : Modes::Hibernate;
        default: ThrowInvalid(action);
    }
}

// Unlike the Pelagon mapping, this one accepts TestMode and rejects Activate.
ZelMode ZelModeOf(Actions action) {
    switch (action) {
        case Actions::Start: return ZelMode::MobileMode;
        case Actions::Stop: return ZelMode::SleepMode;
        case Actions::Pause: return ZelMode::WakeOnComsumption;
        case Actions::Hibernate: return ZelMode::Hibernate;
        case Actions::TestMode: return ZelMode::TestMode;
        default: ThrowInvalid(action);
    }
}

}  // namespace

void IrOperatingModeCommand::ProgramOperatingMode(Pelagon::IPacketSession& session, uint16_t mode) {
    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    packet.Parameters.Add(Pelagon::PelagonCoreKey::OperatingMode, mode);
    std::shared_ptr<Pelagon::PelagonPacket> reply;
    // Just the exchange is guarded, so a timeout becomes a coded error while the acknowledgement
    // checks below throw their own errors unchanged.
    try {
        reply = ISuspendedCommunicationsExtensions::ExchangeWithRetry(session, packet);
    } catch (const TimeoutException& e) {
        throw ForwardErrorException(CodedErrors::CommunicationTimeout(e, "Operating Mode Command"));
    }
    if (!reply) throw Exception("The device did not answer the operating mode write.");
    // The reply's key acknowledgement, wherever the device put it among its entries.
    const Pelagon::Model::KeyAcknowledgeModel acknowledge(reply);
    // An unsupported key is tested before general success, so that the user is told the action is
    // not supported instead of that the write failed.
    if (acknowledge.UnsupportedKey()) ThrowActionNotSupported();
    if (!acknowledge.Success()) throw ForwardErrorException(CodedErrors::SetOperatingModeFailed());
}

void IrOperatingModeCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                                  ViewModel::OperatingModeActionResponse& response) {
    const bool kavloG2 = Pelagon::Model::ProductCodeModel(productCode).IsKavloG2();
    // Stop and Pause are open to every product, a Kavlo G2 passes with any action, and product
    // 0x0D00 may also Start. Activate on 0x0D00 is therefore refused here.
    const bool admitted = (productCode == TeskarEndpointG2 && Action == Actions::Start) || kavloG2 ||
                          Action == Actions::Stop || Action == Actions::Pause;
    if (!admitted) ThrowActionNotSupported();
    // Mapping before the read means that TestMode, which passes the check above on a Kavlo G2,
    // still throws before the device is contacted.
    const Modes target = PelagonMode(Action, kavloG2);

    Domain::Model::Pelagon::FirmwareModel models;
    models.Add<Pelagon::Model::OperatingModeModel>();
    models.Read(session);
    const auto current = models.Get<Pelagon::Model::OperatingModeModel>();
    // A missing mode counts as different, so the write is made when the current mode cannot be
    // told. A device already in the target mode skips it and still reports success.
    if (!current || current->FirmwareOperatingMode() != target)
        ProgramOperatingMode(session, static_cast<uint16_t>(target));
    response.Status = ViewModel::ResponseStatus::Success;
    response.ActionType = ToString(Action);
}

void IrOperatingModeCommand::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                              ViewModel::OperatingModeActionResponse& response) {
    if (!firmwareVersion.IsTeskarZel()) ThrowActionNotSupported();
    // The mapping throws for Activate, so no write is attempted for it.
    const ZelMode mode = ZelModeOf(Action);
    if (zel.Zel().SetOperatingMode(mode) != Varnok::Communication::Teskar::SetResponse::Ok)
        throw ForwardErrorException(CodedErrors::SetOperatingModeFailed());
    response.Status = ViewModel::ResponseStatus::Success;
    response.ActionType = ToString(Action);
}

void IrOperatingModeCommand::ProcessVorDevice(VorEndpointModel& model,
                                              ViewModel::OperatingModeActionResponse& response) {
    auto& vor = *model.VorComs;
    switch (Action) {
        case Actions::Start: vor.StartRadio(); break;
        case Actions::Stop: vor.StopRadio(); break;
        case Actions::Pause:
            // Pausing takes two calls in this order: the radio is stopped first, then paused.
            vor.StopRadio();
            vor.PauseRadio();
            break;
        default: ThrowInvalid(Action);
    }
    response.Device = std::string(DeviceNames::TeskarEndpoint);
}

}  // namespace Varnok::Ostrel::Commands
