#pragma once
// The family wrappers that detection hands back: the wrapper's type tells the
// command which body to run. Each keeps the command's channel as RawComms
// (not owned: the command disposes it) and configures the channel's wake-up
// for its family on construction.
#include <memory>

#include "commands/CommandEnvironment.hpp"
#include "endpoint/vor/TeskarVorIRCommunications.hpp"
#include "endpoint/zel/TeskarZelIRCommunications.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "transport/ISuspendedCommunications.hpp"
#include "transport/register/LCDRegisterCommunications.hpp"

namespace Varnok::Ostrel::Commands {

using ChannelPtr = std::shared_ptr<Varnok::Communication::ISuspendedCommunications>;

class IComms {
public:
    virtual ~IComms() = default;
    const ChannelPtr& RawComms() const { return rawComms_; }

protected:
    explicit IComms(ChannelPtr rawComms);

private:
    ChannelPtr rawComms_;
};

// The newer platform: a serial packet session, Pelagon wake-up, 250 ms.
class PgComms final : public IComms {
public:
    static constexpr int32_t WakeupDelayMilliseconds = 250;
    PgComms(ChannelPtr rawComms, const CommandEnvironment& environment);
    Pelagon::SerialPacketSession& Session() const { return *session_; }

private:
    std::shared_ptr<Pelagon::SerialPacketSession> session_;
};

// The Zel edition: its infrared facade, Zel wake-up, 500 ms.
class ZelComms final : public IComms {
public:
    ZelComms(ChannelPtr rawComms, const CommandEnvironment& environment);
    Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications& Zel() const { return *zel_; }

private:
    std::unique_ptr<Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications> zel_;
};

// The extended Zel edition: nothing but the channel.
class ExZelComms final : public IComms {
public:
    explicit ExZelComms(ChannelPtr rawComms) : IComms(std::move(rawComms)) {}
};

// The Vor edition: its infrared facade, Vor wake-up, 1000 ms.
class VorComms final : public IComms {
public:
    VorComms(ChannelPtr rawComms, const CommandEnvironment& environment);
    Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications& Vor() const { return *vor_; }
    const std::shared_ptr<Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications>& VorShared() const {
        return vor_;
    }

private:
    std::shared_ptr<Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications> vor_;
};

// The LCD register: its protocol, LCD wake-up, 1000 ms.
class DrisselLcdComms final : public IComms {
public:
    DrisselLcdComms(ChannelPtr rawComms, const CommandEnvironment& environment);
    Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& Register() const { return *register_; }

private:
    std::unique_ptr<Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications> register_;
};

}  // namespace Varnok::Ostrel::Commands
