#include "commands/wakeup/MruWakeup.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "commands/wakeup/AutoSensingWakeupSender.hpp"
#include "core/Exceptions.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "endpoint/vor/TeskarVorWakeUpSender.hpp"
#include "transport/register/LCDWakeUpSender.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Model::CodedErrors;

std::atomic<std::int64_t> stampCounter{0};

std::int64_t NextStamp() { return ++stampCounter; }

std::mutex tableMutex;

std::vector<MruWakeup::WakeupSender> FreshTable() {
    // One reading for all three, so the first order is the table order.
    const std::int64_t now = stampCounter.load();
    return {MruWakeup::WakeupSender(MruWakeup::Auto, now), MruWakeup::WakeupSender(MruWakeup::Vor, now),
            MruWakeup::WakeupSender(MruWakeup::DrisselLcd, now)};
}

std::vector<MruWakeup::WakeupSender>& Table() {
    static std::vector<MruWakeup::WakeupSender> table = FreshTable();
    return table;
}

void Stamp(const std::string& key) {
    std::lock_guard<std::mutex> guard(tableMutex);
    for (auto& entry : Table())
        if (entry.Key == key) entry.LastWake = NextStamp();
}

// Auto-sensing: a family once it answers; none when the device kept silent.
std::unique_ptr<IComms> TryAuto(const ChannelPtr& channel, const CommandEnvironment& environment) {
    AutoSensingWakeupSender sender(environment.GetClock());
    if (!sender.Wakeup(*channel)) return nullptr;
    return DecideFamily(*sender.Response(), channel, environment);
}

std::unique_ptr<IComms> TryVor(const ChannelPtr& channel, const CommandEnvironment& environment) {
    Varnok::Communication::Teskar::Vor::TeskarVorWakeUpSender sender(environment.GetSettings(), environment.GetClock());
    if (!sender.Wakeup(*channel)) return nullptr;
    return std::make_unique<VorComms>(channel, environment);
}

std::unique_ptr<IComms> TryLcd(const ChannelPtr& channel, const CommandEnvironment& environment) {
    Varnok::Communication::LCDRegister::IR::LCDWakeUpSender sender(environment.GetClock());
    if (!sender.Wakeup(*channel)) return nullptr;
    return std::make_unique<DrisselLcdComms>(channel, environment);
}

[[noreturn]] void NoFamilyAnswered() { throw TimeoutException("No device answered any wake-up."); }

}  // namespace

std::unique_ptr<IComms> DecideFamily(const Varnok::Communication::Requests::IResponse& response, ChannelPtr channel,
                                     const CommandEnvironment& environment) {
    if (response.MessageType() == 0) return std::make_unique<ZelComms>(std::move(channel), environment);
    if (response.MessageType() == 2) {
        const int32_t first = response.GetResponseStream()->ReadByte();
        if (first == 5) return std::make_unique<PgComms>(std::move(channel), environment);
        if (first == 4) return std::make_unique<ExZelComms>(std::move(channel));
    }
    throw ForwardErrorException(CodedErrors::UnknownDevice());
}

std::unique_ptr<IComms> TranslateDetectionErrors(const std::function<std::unique_ptr<IComms>()>& detect) {
    try {
        return detect();
    } catch (const IOException& e) {
        throw ForwardErrorException(CodedErrors::UnableToOpenComm(e, "Read"));
    } catch (const ForwardErrorException&) {
        throw;
    } catch (const TimeoutException& e) {
        throw ForwardErrorException(CodedErrors::CommunicationTimeout(e, "Read"));
    } catch (const std::exception& e) {
        throw ForwardErrorException(CodedErrors::UnknownError(e, "Read"));
    }
}

MruWakeup::WakeupSender::WakeupSender(std::string key) : Key(std::move(key)), LastWake(NextStamp()) {}

std::vector<MruWakeup::WakeupSender> MruWakeup::WakeupSenders() {
    std::lock_guard<std::mutex> guard(tableMutex);
    auto ordered = Table();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const WakeupSender& a, const WakeupSender& b) { return a.LastWake > b.LastWake; });
    return ordered;
}

void MruWakeup::Reset() {
    std::lock_guard<std::mutex> guard(tableMutex);
    Table() = FreshTable();
}

std::unique_ptr<IComms> MruWakeup::Wakeup(ChannelPtr channel, const CommandEnvironment& environment) {
    if (!channel) throw ArgumentNullException("channel");
    return TranslateDetectionErrors([&]() -> std::unique_ptr<IComms> {
        for (const auto& entry : WakeupSenders()) {
            std::unique_ptr<IComms> comms;
            if (entry.Key == Auto)
                comms = TryAuto(channel, environment);
            else if (entry.Key == Vor)
                comms = TryVor(channel, environment);
            else if (entry.Key == DrisselLcd)
                comms = TryLcd(channel, environment);
            else
                throw ForwardErrorException(CodedErrors::UnknownDevice());
            if (comms) {
                Stamp(entry.Key);
                return comms;
            }
        }
        NoFamilyAnswered();
    });
}

std::unique_ptr<IComms> NewWakeup::Wakeup(ChannelPtr channel, const CommandEnvironment& environment) {
    if (!channel) throw ArgumentNullException("channel");
    return TranslateDetectionErrors([&]() -> std::unique_ptr<IComms> {
        if (auto comms = TryAuto(channel, environment)) return comms;
        if (auto comms = TryVor(channel, environment)) return comms;
        NoFamilyAnswered();
    });
}

}  // namespace Varnok::Ostrel::Commands
