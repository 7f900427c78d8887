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
#include "commands/base/Retry.hpp"
#include "commands/wakeup/FamilyTable.hpp"
#include "commands/wakeup/IComms.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "core/ObjectExtensions.hpp"
#include "domain/endpoint/VorEndpointModel.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "transport/register/LCDRegisterCommunications.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Commands {

using ComsFactory = std::function<ChannelPtr()>;
using VorEndpointModel = Ostrel::Domain::Model::VorEndpointModel;
using ZelFirmwareVersion = Varnok::Communication::Teskar::Zel::Model::FirmwareVersion;
using LCDRegisterCommunications = Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications;

class ICancelable {
public:
    virtual ~ICancelable() = default;
    virtual void Cancel() = 0;
};

// What a body that a command does not provide raises: "DI-135".
[[noreturn]] void ThrowActionNotSupported();

template <class T>
class IrCommand : public ICancelable {
public:
    static constexpr int32_t Retries = Varnok::Ostrel::Commands::Retries;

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

    // The family bodies, each given the facade detection opened (so the
    // device is woken once per read); each one the command does not provide
    // ends in "DI-135".
    virtual void ProcessPelagonDevice(Pelagon::IPacketSession& /*session*/, uint32_t /*productCode*/, T& /*response*/) {
        ThrowActionNotSupported();
    }
    virtual void ProcessZelDevice(ZelComms& /*zel*/, const ZelFirmwareVersion& /*firmwareVersion*/, T& /*response*/) {
        ThrowActionNotSupported();
    }
    virtual void ProcessVorDevice(VorEndpointModel& /*model*/, T& /*response*/) { ThrowActionNotSupported(); }
    virtual void ProcessDrissellcdDevice(LCDRegisterCommunications& /*reg*/, T& /*response*/) {
        ThrowActionNotSupported();
    }

private:
    void RunBody(IComms& comms, T& response);

    ComsFactory comsFactory_;
    CommandEnvironment environment_;
    bool cancel_ = false;
    mutable std::mutex locker_;
};

template <class T>
T IrCommand<T>::Execute() {
    SetCancel(false);
    T response;
    ChannelPtr channel;
    try {
        channel = comsFactory_();
        const auto comms = MruWakeup::Wakeup(channel, environment_);
        const auto& family = FamilyTable::Of(comms->Family());
        if (family.ReadIdentity != nullptr) family.ReadIdentity(*comms, response);
        RunBody(*comms, response);
        response.Status = ViewModel::ResponseStatus::Success;
    } catch (...) {
        response.Status = ViewModel::ResponseStatus::Error;
        response.Error = TranslateFailure(std::current_exception());
    }
    ObjectExtensions::SafeDispose(channel.get());
    return response;
}

template <class T>
void IrCommand<T>::RunBody(IComms& comms, T& response) {
    switch (comms.Family()) {
        case DeviceFamily::Pelagon: {
            auto& pg = As<PgComms>(comms);
            return ProcessPelagonDevice(pg.Session(), pg.ProductCode, response);
        }
        case DeviceFamily::Zel: {
            auto& zel = As<ZelComms>(comms);
            return ProcessZelDevice(zel, zel.FirmwareVersion, response);
        }
        // No command serves the extended Zel edition: "DI-135" before any body.
        case DeviceFamily::ExtendedZel: ThrowActionNotSupported();
        case DeviceFamily::Vor: return ProcessVorDevice(As<VorComms>(comms).Model(), response);
        case DeviceFamily::DrisselLcd: return ProcessDrissellcdDevice(As<DrisselLcdComms>(comms).Register(), response);
    }
    throw Domain::Communication::ForwardErrorException(Ostrel::Model::CodedErrors::UnknownDevice());
}

}  // namespace Varnok::Ostrel::Commands
