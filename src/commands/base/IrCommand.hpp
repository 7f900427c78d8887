#pragma once
// The synchronous command base: opens the channel through the factory, wakes
// the device and tells its family, reads the identity the family shares,
// runs the command's body for that family, turns every failure into a coded
// error in the response and always disposes the channel.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/IComms.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "core/ObjectExtensions.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "transport/register/LCDRegisterCommunications.hpp"
#include "viewmodel/response/ReactResponse.hpp"
// Last: its namespace hides Ostrel::Model from the domain headers included after it.
#include "domain/endpoint/VorEndpointModel.hpp"

namespace Varnok::Ostrel::Commands {

using ComsFactory = std::function<ChannelPtr()>;
using Domain::Model::VorEndpointModel;

class ICancelable {
public:
    virtual ~ICancelable() = default;
    virtual void Cancel() = 0;
};

// What a body that a command does not provide raises: "DI-135".
[[noreturn]] void ThrowActionNotSupported();

namespace detail {
// The response's error for a failure that left the command (action "Read").
Model::CodedError TranslateFailure(std::exception_ptr failure);
}  // namespace detail

template <class T>
class IrCommand : public ICancelable {
public:
    static constexpr int32_t Retries = 5;

    explicit IrCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : comsFactory_(std::move(comsFactory)), environment_(std::move(environment)) {}
    ~IrCommand() override = default;
    IrCommand(const IrCommand&) = delete;
    IrCommand& operator=(const IrCommand&) = delete;

    // Never throws: every failure ends in the response.
    T Execute();
    void Cancel() override { SetCancel(true); }
    bool cancel() const {
        std::lock_guard<std::mutex> guard(locker_);
        return cancel_;
    }
    void SetCancel(bool value) {
        std::lock_guard<std::mutex> guard(locker_);
        cancel_ = value;
    }

protected:
    const CommandEnvironment& Environment() const { return environment_; }
    Services::IClock& Clock() const { return environment_.GetClock(); }

    // The family bodies; each one the command does not provide ends in "DI-135".
    virtual void ProcessPelagonDevice(Pelagon::IPacketSession& /*session*/, uint32_t /*productCode*/, T& /*response*/) {
        ThrowActionNotSupported();
    }
    virtual void ProcessZelDevice(const ChannelPtr& /*channel*/,
                                  const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& /*firmwareVersion*/,
                                  T& /*response*/) {
        ThrowActionNotSupported();
    }
    virtual void ProcessExtendedZelDevice(const ChannelPtr& /*channel*/) { ThrowActionNotSupported(); }
    virtual void ProcessVorDevice(VorEndpointModel& /*model*/, T& /*response*/) { ThrowActionNotSupported(); }
    virtual void ProcessDrissellcdDevice(Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& /*reg*/,
                                         T& /*response*/) {
        ThrowActionNotSupported();
    }

private:
    void ProcessPelagon(PgComms& comms, T& response);
    void ProcessZel(ZelComms& comms, T& response);
    void ProcessVor(VorComms& comms, T& response);
    void ProcessDrissellcd(DrisselLcdComms& comms, T& response) { ProcessDrissellcdDevice(comms.Register(), response); }

    ComsFactory comsFactory_;
    CommandEnvironment environment_;
    bool cancel_ = false;
    mutable std::mutex locker_;
};

// ---- the family preparations, shared by every response kind ----
namespace detail {
struct PelagonIdentity {
    std::shared_ptr<Pelagon::Model::PelagonData> ProductCodeModel;
    std::shared_ptr<Pelagon::Model::PelagonData> DeviceIdModel;
    uint32_t ProductCode;
    std::optional<std::string> DeviceName;
    std::optional<uint32_t> SerialNumber;
};
// Reads the product code and device id; a reply without a product code is an
// error ("DI-103"), not a device without data.
PelagonIdentity ReadPelagonIdentity(Pelagon::IPacketSession& session);

struct ZelIdentity {
    Varnok::Communication::Teskar::Zel::Model::FirmwareVersion FirmwareVersion;
    uint32_t SerialNumber;
    std::optional<uint32_t> ProductCode;
};
// Firmware version, serial number and product code; a gas endpoint "DI-109".
ZelIdentity ReadZelIdentity(ZelComms& comms);
}  // namespace detail

template <class T>
T IrCommand<T>::Execute() {
    SetCancel(false);
    T response;
    ChannelPtr channel;
    try {
        channel = comsFactory_();
        const auto comms = MruWakeup::Wakeup(channel, environment_);
        if (auto* pg = dynamic_cast<PgComms*>(comms.get()))
            ProcessPelagon(*pg, response);
        else if (auto* vor = dynamic_cast<VorComms*>(comms.get()))
            ProcessVor(*vor, response);
        else if (dynamic_cast<ExZelComms*>(comms.get()) != nullptr)
            ThrowActionNotSupported();
        else if (auto* lcd = dynamic_cast<DrisselLcdComms*>(comms.get()))
            ProcessDrissellcd(*lcd, response);
        else if (auto* zel = dynamic_cast<ZelComms*>(comms.get()))
            ProcessZel(*zel, response);
        else
            throw Domain::Communication::ForwardErrorException(Model::CodedErrors::UnknownDevice());
        response.Status = ViewModel::ResponseStatus::Success;
    } catch (...) {
        response.Status = ViewModel::ResponseStatus::Error;
        response.Error = detail::TranslateFailure(std::current_exception());
    }
    ObjectExtensions::SafeDispose(channel.get());
    return response;
}

template <class T>
void IrCommand<T>::ProcessPelagon(PgComms& comms, T& response) {
    auto identity = detail::ReadPelagonIdentity(comms.Session());
    response.ProductCode = identity.ProductCode;
    response.Device = identity.DeviceName;
    response.SerialNumber = identity.SerialNumber;
    response.AddValue(identity.DeviceIdModel);
    ProcessPelagonDevice(comms.Session(), identity.ProductCode, response);
}

template <class T>
void IrCommand<T>::ProcessZel(ZelComms& comms, T& response) {
    const auto identity = detail::ReadZelIdentity(comms);
    response.SerialNumber = identity.SerialNumber;
    response.ProductCode = identity.ProductCode;
    ProcessZelDevice(comms.RawComms(), identity.FirmwareVersion, response);
}

template <class T>
void IrCommand<T>::ProcessVor(VorComms& comms, T& response) {
    VorEndpointModel model(comms.RawComms(), comms.VorShared());
    if (model.EndpointTypeIsGas())
        throw Domain::Communication::ForwardErrorException(Model::CodedErrors::UnsupportedDevice());
    ProcessVorDevice(model, response);
}

}  // namespace Varnok::Ostrel::Commands
