#pragma once
// A minimal frame for command-line programs: tasks say whether the command
// line asks for them and then run; a composite runs its tasks in order with
// retries.
#include <exception>
#include <future>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/services/ArgumentsSettingsProvider.hpp"
#include "core/text/CompositeFormat.hpp"

namespace Varnok::Tasks {

using Services::IArgumentsProvider;

class IConsoleTask {
public:
    virtual ~IConsoleTask() = default;
    virtual bool IsAvailable(IArgumentsProvider& args) = 0;
    virtual void Execute() = 0;
};

class IAsyncTask {
public:
    virtual ~IAsyncTask() = default;
    virtual bool IsAvailable(IArgumentsProvider& args) = 0;
    virtual std::future<void> Execute() = 0;
};

class ExecutionError {
public:
    explicit ExecutionError(std::string message) : Message(std::move(message)) {}
    // The message filled with the arguments by composite formatting.
    ExecutionError(std::string_view message, std::span<const FormatArg> args);
    virtual ~ExecutionError() = default;

    virtual std::string ToString() const { return Message; }

    std::string Message;
};

class ExecutionException : public ExecutionError {
public:
    ExecutionException(std::exception_ptr ex, std::string message);

    // The message, " Exception: " and the exception's message (C++ keeps no stack trace).
    std::string ToString() const override;

    std::exception_ptr Exception;
};

class IReportErrors {
public:
    virtual ~IReportErrors() = default;
    virtual const std::vector<std::shared_ptr<ExecutionError>>& Errors() const = 0;
};

// Available when the argument "commandName" is exactly this name and the inner task is.
class DirectTask final : public IConsoleTask {
public:
    DirectTask(std::string commandName, std::shared_ptr<IConsoleTask> task);
    bool IsAvailable(IArgumentsProvider& args) override;
    void Execute() override;

private:
    std::shared_ptr<IConsoleTask> task_;
    std::string commandName_;
};

// Runs its tasks in order, each up to "retry" times (3 by default), writing
// an error block per failed attempt; a task that fails on every attempt
// ends the run with its last error.
class CompositeDirectTask final : public IConsoleTask {
public:
    CompositeDirectTask(std::string commandName, std::vector<std::shared_ptr<IConsoleTask>> tasks,
                        std::ostream& out = std::cout);
    bool IsAvailable(IArgumentsProvider& settings) override;
    // Fails with an invalid-operation error unless IsAvailable has set a retry count of 1 or more.
    void Execute() override;

    std::int32_t RetryCount() const { return retryCount_; }

private:
    std::string commandName_;
    std::vector<std::shared_ptr<IConsoleTask>> tasks_;
    std::int32_t retryCount_ = 0;
    std::ostream& out_;
};

class AsyncConsoleTask final : public IAsyncTask {
public:
    explicit AsyncConsoleTask(std::shared_ptr<IConsoleTask> task);
    bool IsAvailable(IArgumentsProvider& args) override;
    // Runs the task here (its error reaches the caller) and hands back a finished future.
    std::future<void> Execute() override;

private:
    std::shared_ptr<IConsoleTask> task_;
};

}  // namespace Varnok::Tasks
