/*
 * Answers the front end's settings calls with the settings' JSON, and supplies the serial queue on
 * which a host can run them. The methods do not queue themselves: each runs on its caller's
 * thread, and order comes from posting through Queue(). Both updates parse their text before
 * taking the settings lock, then change the record and build the answer while holding it. Whatever
 * is thrown on the way becomes a rejection in Answer.
 */
#include "app/modules/SettingsModule.hpp"

#include <fmt/format.h>

#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "app/modules/ReactConnectorExtensions.hpp"
#include "app/services/Settings.hpp"
#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

using HostServices::Settings;
using Models::SettingsModel;
using Models::SettingsProperty;

// Runs `body` and settles with its answer, or rejects with what it raised.
void Answer(ReactPromise& promise, const std::function<std::string()>& body) {
    // Resolve is called outside the try block: if its handler threw inside, the catch would try to
    // reject a promise that is already settled.
    std::string answer;
    try {
        answer = body();
    } catch (...) {
        promise.Reject(ReactConnectorExtensions::ToReactError(std::current_exception()));
        return;
    }
    promise.Resolve(answer);
}

nlohmann::ordered_json ParseStrict(const std::optional<std::string>& json) {
    return Varnok::Text::ParseJson<nlohmann::ordered_json>(json, {.Subject = "The settings text"});
}

// One checked change of a member.
struct Change {
    // A copy of the property, used again when the change is applied after all members have been
    // checked.
    SettingsProperty Property;
    enum { Clear, SetText, SetBoolean } Kind;
    std::string Text;
    bool Boolean = false;
};

}  // namespace

// Work run on the pool one item at a time, in the order posted. The state is
// shared with the pool's work, so it outlives a module destroyed first.
class SettingsModule::SerialQueue {
public:
    // The pool is held by reference, so it must still exist whenever work is posted.
    explicit SerialQueue(Varnok::Services::ThreadPool& pool) : pool_(pool) {}

    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(state_->Mutex);
            state_->Waiting.push_back(std::move(work));
            // A running drain will reach the new item, so no second pool job is started. If B and
            // C are posted while A runs, one job runs A, B and C in turn; a second job could run B
            // beside A.
            if (state_->Draining) return;
            state_->Draining = true;
        }
        // Captures the state rather than the queue object, which may be gone before the pool gets
        // to this job.
        pool_.Post([state = state_] { Drain(*state); });
    }

private:
    struct State {
        std::mutex Mutex;
        std::deque<std::function<void()>> Waiting;
        bool Draining = false;
    };

    static void Drain(State& state) {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(state.Mutex);
                if (state.Waiting.empty()) {
                    // Cleared under the same lock as the emptiness check. Otherwise a Post in
                    // between would see Draining still true, start no job and leave its item
                    // waiting.
                    state.Draining = false;
                    return;
                }
                work = std::move(state.Waiting.front());
                state.Waiting.pop_front();
            }
            // Runs without the lock, so the work may itself post to this queue and other threads
            // can post meanwhile.
            work();
        }
    }

    Varnok::Services::ThreadPool& pool_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Leaves queue_ null, so Queue() is only for a module built with a pool.
SettingsModule::SettingsModule() = default;

SettingsModule::SettingsModule(Varnok::Services::ThreadPool& pool) : queue_(std::make_shared<SerialQueue>(pool)) {}

std::function<void(std::function<void()>)> SettingsModule::Queue() const {
    return [queue = queue_](std::function<void()> work) { queue->Post(std::move(work)); };
}

void SettingsModule::GetSettings(ReactPromise& promise) {
    Answer(promise, [] { return Settings::Json(); });
}

void SettingsModule::RefreshSettings(ReactPromise& promise) {
    Answer(promise, [] {
        // Reloads before the JSON is read, so the answer shows the reloaded values; if the reload
        // throws, the promise is rejected instead.
        Settings::Refresh();
        return Settings::Json();
    });
}

void SettingsModule::UpdateSettings(const std::optional<std::string>& json, ReactPromise& promise) {
    Answer(promise, [&] {
        const auto document = ParseStrict(json);
        if (!document.is_object()) throw FormatException("The settings update must be a JSON object.");
        const auto values = Settings::Values();
        // Held from the look-up of members to the JSON answer, so no other holder of this lock can
        // change the settings between check and change.
        std::lock_guard lock(Settings::Lock());
        const auto properties = values->Properties();
        // Changes are collected first and applied later. With {"a":true,"b":"x"}, where both hold
        // booleans, "b" throws before "a" has been set.
        std::vector<Change> changes;
        for (const auto& [name, value] : document.items()) {
            const auto found = properties.find(name);
            // A name the settings do not know is skipped, not refused.
            if (found == properties.end()) continue;
            const SettingsProperty& property = found->second;
            // Null clears a member of either kind, so no type check is needed.
            if (value.is_null()) {
                changes.push_back({property, Change::Clear, {}, false});
            } else if (value.is_string()) {
                if (!property.IsText()) {
                    throw ArgumentException(fmt::format("The setting '{}' does not hold text.", name), name);
                }
                changes.push_back({property, Change::SetText, value.get<std::string>(), false});
            } else if (value.is_boolean()) {
                if (!property.IsBoolean()) {
                    throw ArgumentException(fmt::format("The setting '{}' does not hold a boolean.", name), name);
                }
                changes.push_back({property, Change::SetBoolean, {}, value.get<bool>()});
            }
            // Numbers, objects and arrays change nothing.
        }
        // The whole list goes through one Change call, which is also made when the list is empty.
        Settings::Change([&](SettingsModel& record) {
            for (auto& change : changes) {
                switch (change.Kind) {
                    case Change::Clear: change.Property.Clear(record); break;
                    case Change::SetText: change.Property.SetText(record, std::move(change.Text)); break;
                    case Change::SetBoolean: change.Property.SetBoolean(record, change.Boolean); break;
                }
            }
        });
        return values->Json();
    });
}

void SettingsModule::UpdateFeatureFlags(const std::optional<std::string>& json, ReactPromise& promise) {
    Answer(promise, [&] {
        // Parsed before the lock is taken, so text that cannot be read rejects without touching
        // the record.
        const auto flags = SettingsModel::SettingsFeatureFlags::FromJson(
            Varnok::Text::GivenJsonText(json, SettingsModel::SettingsFeatureFlags::JsonSubject));
        const auto values = Settings::Values();
        std::lock_guard lock(Settings::Lock());
        Settings::Change([&](SettingsModel& record) { record.featureFlags = flags; });
        return values->Json();
    });
}

}  // namespace Varnok::Ostrel::Modules
