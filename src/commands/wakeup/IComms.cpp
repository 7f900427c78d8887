#include "commands/wakeup/IComms.hpp"

#include <fmt/format.h>

#include "commands/BorrowedChannel.hpp"
#include "core/Exceptions.hpp"
#include "core/services/NoLog.hpp"

namespace Varnok::Ostrel::Commands {

IComms::IComms(DeviceFamily family, ChannelPtr rawComms) : family_(family), rawComms_(std::move(rawComms)) {
    if (!rawComms_) throw ArgumentNullException("rawComms");
}

void ThrowWrongFamily(DeviceFamily expected, DeviceFamily actual) {
    throw InvalidOperationException(fmt::format("A {} wrapper was asked for, the device is of the {} family.",
                                                EnumName(expected).value_or("?"), EnumName(actual).value_or("?")));
}

PgComms::PgComms(ChannelPtr rawComms, const CommandEnvironment& environment) : IComms(Kind, std::move(rawComms)) {
    RawComms()->SetWakeupSender(std::make_shared<Pelagon::PelagonWakeUpSender>(environment.GetClock()));
    RawComms()->SetWakeupDelay(WakeupDelayMilliseconds);
    session_ = std::make_shared<Pelagon::SerialPacketSession>(
        BorrowedChannel::Of(RawComms()), std::make_shared<Services::NoLog>(), environment.GetClock());
}

ZelComms::ZelComms(ChannelPtr rawComms, const CommandEnvironment& environment)
    : IComms(Kind, std::move(rawComms)),
      zel_(std::make_unique<Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications>(
          BorrowedChannel::Of(RawComms()), environment.GetClock())) {}

ExZelComms::ExZelComms(ChannelPtr rawComms, const CommandEnvironment&) : IComms(Kind, std::move(rawComms)) {}

VorComms::VorComms(ChannelPtr rawComms, const CommandEnvironment& environment)
    : IComms(Kind, std::move(rawComms)),
      vor_(std::make_shared<Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications>(
          BorrowedChannel::Of(RawComms()), environment.GetSettings(), environment.GetClock())),
      model_(RawComms(), vor_) {}

DrisselLcdComms::DrisselLcdComms(ChannelPtr rawComms, const CommandEnvironment& environment)
    : IComms(Kind, std::move(rawComms)),
      register_(std::make_unique<Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications>(
          BorrowedChannel::Of(RawComms()), environment.GetClock())) {}

}  // namespace Varnok::Ostrel::Commands
