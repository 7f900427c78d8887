#include "commands/base/IrCommand.hpp"

#include "core/Exceptions.hpp"
#include "domain/endpoint/Endpoint.hpp"
#include "endpoint/common/EndpointType.hpp"
#include "endpoint/zel/ir/IdentityCommands.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"

namespace Varnok::Ostrel::Commands {

using Domain::Communication::ForwardErrorException;
using Model::CodedErrors;

void ThrowActionNotSupported() { throw ForwardErrorException(CodedErrors::ActionNotSupported()); }

namespace detail {

Model::CodedError TranslateFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const IOException& e) {
        return CodedErrors::UnableToOpenComm(e, "Read");
    } catch (const ForwardErrorException& e) {
        auto error = e.Error;
        if (!error.Action || error.Action->empty()) error.Action = "Read";
        return error;
    } catch (const TimeoutException& e) {
        return CodedErrors::CommunicationTimeout(e, "Read");
    } catch (const std::exception& e) {
        return CodedErrors::UnknownError(e, "Read");
    } catch (...) {
        return CodedErrors::UnknownError(Exception("Unknown failure"), "Read");
    }
}

PelagonIdentity ReadPelagonIdentity(Pelagon::IPacketSession& session) {
    Pelagon::PelagonPacketBuilder request(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    request.Parameters.Add(Pelagon::PelagonCoreKey::ProductCode);
    request.Parameters.Add(Pelagon::PelagonCoreKey::DeviceID);
    session.Send(request);
    const auto reply = session.Receive();
    if (!reply) throw TimeoutException("The device did not answer the identity read.");
    auto productCode = std::make_shared<Pelagon::Model::ProductCodeModel>(reply);
    auto deviceId = std::make_shared<Pelagon::Model::DeviceIdModel>(reply);
    // Reporting success with no device data would hide a device we cannot name.
    if (!productCode->ProductCode) throw Exception("The device reported no product code.");
    return PelagonIdentity{productCode, deviceId, *productCode->ProductCode, productCode->DeviceName(),
                           deviceId->SerialNumber};
}

ZelIdentity ReadZelIdentity(ZelComms& comms) {
    using Varnok::Communication::Teskar::Unit;
    using Varnok::Communication::Teskar::Zel::Model::FirmwareType;
    auto& zel = comms.Zel();
    ZelIdentity identity{zel.GetFirmwareVersion(), zel.GetSerialNumber(Unit::First), std::nullopt};
    if (identity.FirmwareVersion.Type == FirmwareType::Valve) {
        identity.ProductCode = 0x500;
    } else if (identity.FirmwareVersion.IsTeskarZel()) {
        const auto type = zel.GetExtendedStatus(Unit::First)->EndpointType;
        const int32_t code = static_cast<int32_t>(type);
        if (code == -1 || code == 2 || code == 5 || code == 15 || code == 21)
            throw ForwardErrorException(CodedErrors::UnsupportedDevice());
        identity.ProductCode = static_cast<uint32_t>(Model::Endpoint::GetEndpointProductCode(type));
    }
    return identity;
}

}  // namespace detail

}  // namespace Varnok::Ostrel::Commands
