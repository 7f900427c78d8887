#pragma once
// The family wrappers that detection hands back. Each keeps the command's
// channel as RawComms (not owned: the command disposes it), opens its
// family's facade once, which installs the family's wake-up sender and delay
// on the channel, and keeps what the identity read found for the body. The
// family value tells the command which body to run.
#include <cstdint>
#include <memory>
#include <optional>

#include "commands/CommandEnvironment.hpp"
#include "core/EnumNames.hpp"
#include "domain/endpoint/VorEndpointModel.hpp"
#include "endpoint/vor/TeskarVorIRCommunications.hpp"
#include "endpoint/zel/TeskarZelIRCommunications.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "transport/ISuspendedCommunications.hpp"
#include "transport/register/LCDRegisterCommunications.hpp"

namespace Varnok::Ostrel::Commands {

using ChannelPtr = std::shared_ptr<Varnok::Communication::ISuspendedCommunications>;

VARNOK_ENUM(DeviceFamily, std::int32_t, Pelagon = 0, Zel = 1, ExtendedZel = 2, Vor = 3, DrisselLcd = 4);

class IComms {
public:
    virtual ~IComms() = default;
    IComms(const IComms&) = delete;
    IComms& operator=(const IComms&) = delete;

    const ChannelPtr& RawComms() const { return rawComms_; }
    DeviceFamily Family() const { return family_; }

protected:
    IComms(DeviceFamily family, ChannelPtr rawComms);

private:
    DeviceFamily family_;
    ChannelPtr rawComms_;
};

// The wrapper of `comms`' family; InvalidOperationException for another's.
template <class Wrapper>
Wrapper& As(IComms& comms);

// The newer platform: a serial packet session, Pelagon wake-up, 250 ms.
class PgComms final : public IComms {
public:
    static constexpr DeviceFamily Kind = DeviceFamily::Pelagon;
    static constexpr int32_t WakeupDelayMilliseconds = 250;
    PgComms(ChannelPtr rawComms, const CommandEnvironment& environment);
    Pelagon::SerialPacketSession& Session() const { return *session_; }

    // Set by the identity read.
    uint32_t ProductCode = 0;

private:
    std::shared_ptr<Pelagon::SerialPacketSession> session_;
};

// The Zel edition: its infrared facade, Zel wake-up, 500 ms.
class ZelComms final : public IComms {
public:
    static constexpr DeviceFamily Kind = DeviceFamily::Zel;
    static constexpr int32_t WakeupDelayMilliseconds =
        Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications::WakeupDelayMilliseconds;
    ZelComms(ChannelPtr rawComms, const CommandEnvironment& environment);
    Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications& Zel() const { return *zel_; }

    // Set by the identity read.
    Varnok::Communication::Teskar::Zel::Model::FirmwareVersion FirmwareVersion{};

private:
    std::unique_ptr<Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications> zel_;
};

// The extended Zel edition: nothing but the channel, left as it is.
class ExZelComms final : public IComms {
public:
    static constexpr DeviceFamily Kind = DeviceFamily::ExtendedZel;
    ExZelComms(ChannelPtr rawComms, const CommandEnvironment& environment);
};

// The Vor edition: its infrared facade, Vor wake-up, 1000 ms.
class VorComms final : public IComms {
public:
    static constexpr DeviceFamily Kind = DeviceFamily::Vor;
    static constexpr int32_t WakeupDelayMilliseconds =
        Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications::WakeupDelayMilliseconds;
    VorComms(ChannelPtr rawComms, const CommandEnvironment& environment);
    Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications& Vor() const { return *vor_; }
    // The endpoint over the facade, as the body reads it.
    Ostrel::Domain::Model::VorEndpointModel& Model() { return model_; }

private:
    std::shared_ptr<Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications> vor_;
    Ostrel::Domain::Model::VorEndpointModel model_;
};

// The LCD register: its protocol, LCD wake-up, 1000 ms.
class DrisselLcdComms final : public IComms {
public:
    static constexpr DeviceFamily Kind = DeviceFamily::DrisselLcd;
    static constexpr int32_t WakeupDelayMilliseconds =
        Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications::WakeupDelayMilliseconds;
    DrisselLcdComms(ChannelPtr rawComms, const CommandEnvironment& environment);
    Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& Register() const { return *register_; }

private:
    std::unique_ptr<Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications> register_;
};

[[noreturn]] void ThrowWrongFamily(DeviceFamily expected, DeviceFamily actual);

template <class Wrapper>
Wrapper& As(IComms& comms) {
    if (comms.Family() != Wrapper::Kind) ThrowWrongFamily(Wrapper::Kind, comms.Family());
    return static_cast<Wrapper&>(comms);
}

}  // namespace Varnok::Ostrel::Commands
