/*
 * Wraps console tasks so that they can be chosen by command name, run as a sequence with retries
 * or exposed through a future. Callers ask IsAvailable first and then call Execute; for the
 * composite this order is required, because the first call stores the retry count the second one
 * uses. Errors travel as exception_ptr and are turned into text by rethrowing them.
 */
#include "core/services/ConsoleTasks.hpp"

#include "core/Exceptions.hpp"
#include "core/services/LogEntry.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Tasks {

namespace {

// Rethrowing is how the type behind the pointer is recovered. A null pointer skips the throw and
// gives an empty text.
std::string ExceptionText(const std::exception_ptr& ex) {
    try {
        if (ex) std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        return Services::Model::LogEntry::ExceptionText(e);
    } catch (...) {
        return "Unknown exception";
    }
    return "";
}

std::string ExceptionMessage(const std::exception_ptr& ex) {
    try {
        if (ex) std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
    return "";
}

}  // namespace

ExecutionError::ExecutionError(std::string_view message, std::span<const FormatArg> args)
    : Message(Text::FormatComposite(message, args)) {}

ExecutionException::ExecutionException(std::exception_ptr ex, std::string message)
    : ExecutionError(std::move(message)), Exception(std::move(ex)) {}

std::string ExecutionException::ToString() const {
    return Message + " Exception: " + ExceptionMessage(Exception) + "\n";
}

DirectTask::DirectTask(std::string commandName, std::shared_ptr<IConsoleTask> task)
    : task_(std::move(task)), commandName_(std::move(commandName)) {
    if (!task_) throw ArgumentNullException("task");
}

bool DirectTask::IsAvailable(IArgumentsProvider& args) {
    // The name is compared first, so the inner task is not asked, and requests no options, when
    // another command was named.
    return args.Get("commandName") == commandName_ && task_->IsAvailable(args);
}

void DirectTask::Execute() { task_->Execute(); }

CompositeDirectTask::CompositeDirectTask(std::string commandName, std::vector<std::shared_ptr<IConsoleTask>> tasks,
                                         std::ostream& out)
    : commandName_(std::move(commandName)), tasks_(std::move(tasks)), out_(out) {}

// Unlike the single task, this asks the inner tasks before comparing the name and stops at the
// first refusal. The retry count is stored even when the answer is false.
bool CompositeDirectTask::IsAvailable(IArgumentsProvider& settings) {
    retryCount_ = StringExtensions::ToInt32(settings.Get("retry")).value_or(3);
    for (const auto& task : tasks_)
        if (!task->IsAvailable(settings)) return false;
    return settings.Get("commandName") == commandName_;
}

void CompositeDirectTask::Execute() {
    // Also protects the loop below: a negative count would never reach zero by counting down, and
    // a count of 0 would rethrow an empty pointer.
    if (retryCount_ < 1)
        throw InvalidOperationException("The retry count must be 1 or more: IsAvailable sets it before Execute.");
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        std::exception_ptr last;
        // With a count of 3 the task runs at 3, 2 and 1, and reaching 0 rethrows the third error.
        // Later tasks then do not run; each task that is reached starts with the full count.
        for (std::int32_t left = retryCount_;; --left) {
            if (left == 0) std::rethrow_exception(last);
            try {
                tasks_[i]->Execute();
                break;
            } catch (...) {
                last = std::current_exception();
                out_ << "Error in: task: " << i << "\n" << ExceptionText(last) << "\n\n";
            }
        }
    }
}

AsyncConsoleTask::AsyncConsoleTask(std::shared_ptr<IConsoleTask> task) : task_(std::move(task)) {
    if (!task_) throw ArgumentNullException("task");
}

bool AsyncConsoleTask::IsAvailable(IArgumentsProvider& args) { return task_->IsAvailable(args); }

std::future<void> AsyncConsoleTask::Execute() {
    // The work is finished before the future exists, so waiting on the result returns at once.
    task_->Execute();
    std::promise<void> done;
    done.set_value();
    return done.get_future();
}

}  // namespace Varnok::Tasks
