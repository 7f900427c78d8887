#include "commands/wakeup/IComms.hpp"

#include "commands/BorrowedChannel.hpp"
#include "core/Exceptions.hpp"
#include "core/services/NoLog.hpp"

namespace Varnok::Ostrel::Commands {

IComms::IComms(ChannelPtr rawComms) : rawComms_(std::move(rawComms)) {
    if (!rawComms_) throw ArgumentNullException("rawComms");
}

PgComms::PgComms(ChannelPtr rawComms, const CommandEnvironment& environment) : IComms(std::move(rawComms)) {
    RawComms()->SetWakeupSender(std::make_shared<Pelagon::PelagonWakeUpSender>(environment.GetClock()));
    RawComms()->SetWakeupDelay(WakeupDelayMilliseconds);
    session_ = std::make_shared<Pelagon::SerialPacketSession>(
        BorrowedChannel::Of(RawComms()), std::make_shared<Services::NoLog>(), environment.GetClock());
}

ZelComms::ZelComms(ChannelPtr rawComms, const CommandEnvironment& environment)
    : IComms(std::move(rawComms)),
      zel_(std::make_unique<Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications>(
          BorrowedChannel::Of(RawComms()), environment.GetClock())) {}

VorComms::VorComms(ChannelPtr rawComms, const CommandEnvironment& environment)
    : IComms(std::move(rawComms)),
      vor_(std::make_shared<Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications>(
          BorrowedChannel::Of(RawComms()), environment.GetSettings(), environment.GetClock())) {}

DrisselLcdComms::DrisselLcdComms(ChannelPtr rawComms, const CommandEnvironment& environment)
    : IComms(std::move(rawComms)),
      register_(std::make_unique<Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications>(
          BorrowedChannel::Of(RawComms()), environment.GetClock())) {}

}  // namespace Varnok::Ostrel::Commands
