#include "commands/wakeup/MruWakeup.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/Exceptions.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Ostrel::Model::CodedErrors;

std::atomic<std::int64_t> stampCounter{0};

std::int64_t NextStamp() { return ++stampCounter; }

std::mutex tableMutex;

std::vector<MruWakeup::WakeupSender> FreshTable() {
    // One reading for all, so the first order is the table order.
    const std::int64_t now = stampCounter.load();
    std::vector<MruWakeup::WakeupSender> table;
    for (const auto& row : FamilyTable::Detections()) table.emplace_back(std::string(row.Key), now);
    return table;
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

[[noreturn]] void NoFamilyAnswered(const Detection& detection) {
    // A refused sign-on is no cable fault: the settings are what to check.
    if (detection.SignOnRefused) {
        const TimeoutException refused("A Vor endpoint answered its wake-up and refused the sign-on.");
        throw ForwardErrorException(CodedErrors::VorSignOnRefused(refused, "Read"));
    }
    throw TimeoutException("No device answered any wake-up.");
}

// Tries the entries in the order given; `answered` is told the key of the one
// that woke the device, once its family is known.
std::unique_ptr<IComms> Detect(const std::vector<std::string>& keys, const ChannelPtr& channel,
                               const CommandEnvironment& environment,
                               const std::function<void(const std::string&)>& answered) {
    if (!channel) throw ArgumentNullException("channel");
    return TranslateDetectionErrors([&]() -> std::unique_ptr<IComms> {
        Detection detection{channel, environment, nullptr, false};
        for (const auto& key : keys) {
            const auto* entry = FamilyTable::FindDetection(key);
            if (entry == nullptr) throw ForwardErrorException(CodedErrors::UnknownDevice());
            if (!entry->Wake(detection)) continue;
            // A reply taken from the arrival events is not a read the channel
            // saw: without this the family's first request would wake the
            // device a second time.
            channel->RecordDeviceHeard();
            auto comms = FamilyTable::Of(entry->Decide(detection)).Open(channel, environment);
            if (answered) answered(key);
            return comms;
        }
        NoFamilyAnswered(detection);
    });
}

}  // namespace

Ostrel::Model::CodedError TranslateFailure(std::exception_ptr failure) {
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

std::unique_ptr<IComms> TranslateDetectionErrors(const std::function<std::unique_ptr<IComms>()>& detect) {
    try {
        return detect();
    } catch (const ForwardErrorException&) {
        throw;
    } catch (const std::exception&) {
        throw ForwardErrorException(TranslateFailure(std::current_exception()));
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
    std::vector<std::string> keys;
    for (const auto& entry : WakeupSenders()) keys.push_back(entry.Key);
    return Detect(keys, channel, environment, &Stamp);
}

std::unique_ptr<IComms> NewWakeup::Wakeup(ChannelPtr channel, const CommandEnvironment& environment) {
    return Detect({MruWakeup::Auto, MruWakeup::Vor}, channel, environment, nullptr);
}

}  // namespace Varnok::Ostrel::Commands
