#pragma once
// Progress of a long device operation, step by step. The operation feeds the
// device's text lines to Transition(line); a table of regular expressions
// decides, for the active step, which line ends it, whether it ended well,
// which step comes next and whether the whole process has finished.
#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "domain/extensions/EnumExtensions.hpp"

namespace Varnok::Ostrel::Domain {

// A compiled expression that keeps its pattern text, which is what its JSON shows.
class ProcessCondition {
public:
    ProcessCondition(std::string pattern) : pattern_(std::move(pattern)), compiled_(pattern_) {}
    ProcessCondition(const char* pattern) : ProcessCondition(std::string(pattern)) {}

    const std::string& Pattern() const { return pattern_; }
    // A search anywhere in the text, as the expression's own anchors allow.
    bool IsMatch(std::string_view text) const { return std::regex_search(text.begin(), text.end(), compiled_); }

private:
    std::string pattern_;
    std::regex compiled_;
};

template <NamedEnum S>
class MultiStepProcess {
public:
    VARNOK_CLASS_ENUM(Status, std::int32_t,
        Pending = 0,
        Active = 1,
        Complete = 2,
        Failed = 3,
        Skipped = 4);

    class ProcessStep {
    public:
        explicit ProcessStep(S step) : Step(step), Description(Extensions::GetDescription(step)) {}

        S Step;
        MultiStepProcess::Status Status = MultiStepProcess::Status::Pending;
        std::optional<std::string> Description;

        bool IsActive() const { return Status == MultiStepProcess::Status::Active; }
        bool IsComplete() const { return Status == MultiStepProcess::Status::Complete; }
        bool IsFailed() const { return Status == MultiStepProcess::Status::Failed; }
        bool IsPending() const { return Status == MultiStepProcess::Status::Pending; }
    };

    // Named by an elaborated specifier inside the class, where the operation
    // Transition hides it.
    struct Transition {
        S OldState;
        ProcessCondition Condition;
        S NewState;
        bool Success;
        bool Completed;
        std::optional<std::string> LogMessage;
    };

    // The transition table; the order of Add calls is the order of precedence.
    class StateMachineDefn : public std::vector<struct Transition> {
    public:
        void Add(S oldState, ProcessCondition condition, S newState, bool success, bool completed,
                 std::optional<std::string> message = std::nullopt) {
            this->push_back(typename StateMachineDefn::value_type{oldState, std::move(condition), newState, success,
                                                                  completed, std::move(message)});
        }

        // The first transition of `state` whose condition matches `str`; transitions of other states never apply.
        const struct Transition* GetTransition(S state, std::string_view str) const {
            for (const auto& transition : *this) {
                if (transition.OldState == state && transition.Condition.IsMatch(str)) return &transition;
            }
            return nullptr;
        }
    };

    MultiStepProcess() {
        std::vector<S> members;
        for (const auto& entry : EnumNames<S>::Entries) members.push_back(entry.Value);
        std::stable_sort(members.begin(), members.end(), [](S a, S b) {
            return static_cast<std::underlying_type_t<S>>(a) < static_cast<std::underlying_type_t<S>>(b);
        });
        steps_.reserve(members.size());
        for (S member : members) steps_.emplace_back(member);
    }

    std::shared_ptr<StateMachineDefn> StateMachine;
    bool ProcessComplete = false;
    bool ProcessFailed = false;
    bool ProcessSkipped = false;

    const std::vector<ProcessStep>& Steps() const { return steps_; }

    void SetStatus(S step, Status status) {
        if (ProcessStep* entry = Find(step)) entry->Status = status;
    }
    void MakePending(S step) { SetStatus(step, Status::Pending); }
    void MakeActive(S step) { SetStatus(step, Status::Active); }
    void MakeComplete(S step) { SetStatus(step, Status::Complete); }
    void MakeFailed(S step, bool processFailed = true) {
        ProcessFailed = processFailed;
        SetStatus(step, Status::Failed);
    }
    void Transition(S step, S newStep) {
        SetStatus(step, Status::Complete);
        SetStatus(newStep, Status::Active);
    }

    Status GetStatus(S step) const { return GetStep(step).Status; }
    const ProcessStep& GetStep(S step) const {
        for (const auto& entry : steps_) {
            if (entry.Step == step) return entry;
        }
        throw InvalidOperationException("Sequence contains no matching element");
    }
    const ProcessStep* GetCurrentStep() const {
        for (const auto& entry : steps_) {
            if (entry.IsActive()) return &entry;
        }
        return nullptr;
    }
    void CompleteProcess() { ProcessComplete = true; }

    // Feeds one device line; the transition that fired, or null when the line
    // matches nothing for the active step.
    const struct Transition* Transition(std::string_view str) {
        const ProcessStep* current = GetCurrentStep();
        if (current == nullptr) throw InvalidOperationException("The process has no active step.");
        if (!StateMachine) throw InvalidOperationException("The process has no state machine.");
        const auto* fired = StateMachine->GetTransition(current->Step, str);
        if (fired == nullptr) return nullptr;
        if (fired->Success) {
            SetStatus(fired->OldState, Status::Complete);
        } else {
            ProcessFailed = true;
            SetStatus(fired->OldState, Status::Failed);
        }
        if (fired->NewState != fired->OldState) SetStatus(fired->NewState, Status::Active);
        if (fired->Completed) ProcessComplete = true;
        return fired;
    }

    nlohmann::ordered_json ToJson() const {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        if (StateMachine) {
            json["StateMachine"] = nlohmann::ordered_json::array();
            for (const auto& transition : *StateMachine) {
                nlohmann::ordered_json item = nlohmann::ordered_json::object();
                item["OldState"] = StepJson(transition.OldState);
                item["Condition"] = transition.Condition.Pattern();
                item["NewState"] = StepJson(transition.NewState);
                item["Success"] = transition.Success;
                item["Completed"] = transition.Completed;
                item["LogMessage"] = transition.LogMessage ? nlohmann::ordered_json(*transition.LogMessage) : nullptr;
                json["StateMachine"].push_back(std::move(item));
            }
        } else {
            json["StateMachine"] = nullptr;
        }
        json["Steps"] = nlohmann::ordered_json::array();
        for (const auto& step : steps_) {
            nlohmann::ordered_json item = nlohmann::ordered_json::object();
            item["Step"] = StepJson(step.Step);
            item["Status"] = ToString(step.Status);
            item["Description"] = step.Description ? nlohmann::ordered_json(*step.Description) : nullptr;
            json["Steps"].push_back(std::move(item));
        }
        json["ProcessComplete"] = ProcessComplete;
        json["ProcessFailed"] = ProcessFailed;
        json["ProcessSkipped"] = ProcessSkipped;
        return json;
    }

    // The process as indented JSON text, as the progress event carries it.
    std::string Json() const { return ToJson().dump(2); }

private:
    std::vector<ProcessStep> steps_;

    ProcessStep* Find(S step) {
        for (auto& entry : steps_) {
            if (entry.Step == step) return &entry;
        }
        return nullptr;
    }

    static nlohmann::ordered_json StepJson(S step) {
        if (auto name = EnumName(step)) return std::string(*name);
        return static_cast<std::underlying_type_t<S>>(step);
    }
};

}  // namespace Varnok::Ostrel::Domain
