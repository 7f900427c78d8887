/*
 * Clears a meter's totalizer over two protocols. A Kavlo G2 must first pass checks on its product
 * code, its locked keys and its functional type; then a confirmed clear command is sent and the
 * response code judged. A Drissel LCD register is instead programmed with zero readings. Success
 * is a plain return, and failures leave as exceptions, mostly coded ones that name the operation.
 */
#include "commands/settings/IrZeroTotalizerCommand.hpp"

#include <memory>

#include "commands/base/ActionConfirmationCode.hpp"
#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "core/Exceptions.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "programming/FirmwareModel.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Model::CodedErrors;
using Varnok::Communication::LCDRegister::Model::ProgramResponse;

constexpr uint16_t NotSupported = 0xFF00;

}  // namespace

void IrZeroTotalizerCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                                  ViewModel::IrCommandResponse&) {
    if (!Pelagon::Model::ProductCodeModel(productCode).IsKavloG2()) ThrowActionNotSupported();
    // Read before the device is contacted, so a problem with the settings surfaces before any
    // exchange.
    const uint32_t code = ActionConfirmationCode::Read(*Environment().GetSettings());

    Domain::Model::Pelagon::FirmwareModel models;
    models.Add<Pelagon::Model::SecurityLockedKeysModel>().Add<Pelagon::Model::QuorinFunctionalTypeModel>();
    const auto reply = models.Read(session);
    const auto locked = models.Get<Pelagon::Model::SecurityLockedKeysModel>();
    // Refuses when the action key is reported as locked. A missing lock list does not block the
    // command.
    if (locked && locked->IsLocked(Pelagon::PelagonExtendedKey::QuorinActionCommand)) ThrowActionNotSupported();
    const auto type = models.Get<Pelagon::Model::QuorinFunctionalTypeModel>();
    // The model object alone is not taken as proof that the device reported its type; the key must
    // be present in the reply itself.
    const bool typeRead =
        reply && reply->Parameters.ContainsKey(Pelagon::PelagonExtendedKey::QuorinFunctionalType.Value());
    if (!type || !typeRead || !type->HasEncoderOutput()) ThrowActionNotSupported();

    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    packet.Parameters.AddSubKey(
        Pelagon::PelagonExtendedKey::QuorinActionCommand.Value(), [code](Pelagon::PelagonSubKeyValueBuilder& s) {
            // The declared length must match what the writer emits: four bytes of confirmation
            // code plus one zero byte make 5. The code is captured by value, so the writer holds
            // its own copy.
            s.Add(Pelagon::QuorinActionCommandSubKey::ClearTotalizer.Value(),
                  Pelagon::ValueWriter([code](IO::StreamBase& v) { v.WriteUInt32(code).WriteByte(0x00); }), 5);
        });
    uint16_t responseCode = 0;
    try {
        const auto answer = ISuspendedCommunicationsExtensions::ExchangeWithRetry(session, packet);
        if (!answer) throw InvalidOperationException("The meter did not answer the totalizer reset.");
        responseCode = static_cast<uint16_t>(answer->ResponseCode);
    } catch (const TimeoutException& e) {
        throw ForwardErrorException(CodedErrors::CommunicationTimeout(e, "ZeroTotalizer"));
    } catch (const std::exception& e) {
        throw ForwardErrorException(CodedErrors::UnknownError(e, "Zero Totalizer"));
    }
    // The code is judged outside the try block, so the refusals below are not rewrapped as unknown
    // errors.
    if (responseCode == 0) return;
    if (responseCode == NotSupported) ThrowActionNotSupported();
    throw ForwardErrorException(CodedErrors::UnknownPelagonError(responseCode, "Zero Totalizer"));
}

void IrZeroTotalizerCommand::ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::IrCommandResponse&) {
    ProgramResponse result{};
    try {
        // Both directions are cleared: the forward and the reverse reading are set to zero in one
        // write.
        Varnok::Communication::LCDRegister::Model::MeterReading zero;
        zero.Reading = 0;
        zero.ReverseReading = 0;
        result = reg.SetMeterReading(zero);
    } catch (const ForwardErrorException&) {
        // An error that is already coded passes unchanged; without this handler the general one
        // below could replace its code.
        throw;
    } catch (const std::exception& e) {
        throw ForwardErrorException(CodedErrors::UnknownError(e, "Drissel LCD Zero Totalizer"));
    }
    switch (result) {
        case ProgramResponse::Success: return;
        case ProgramResponse::CommandLocked:
            throw ForwardErrorException(CodedErrors::DrisselLcdLocked("zero totalizer"));
        case ProgramResponse::ChecksumFailure:
            throw ForwardErrorException(CodedErrors::DrisselLcdCommunicationsError());
        // Any result not named above counts as a failure and is carried in the error.
        default: throw ForwardErrorException(CodedErrors::DrisselLcdUnknownError(result));
    }
}

}  // namespace Varnok::Ostrel::Commands
