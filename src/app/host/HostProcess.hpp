#pragma once
// A child ostrel-host spoken to over its standard input and output, as the
// command-line client and the benchmarks do. Its standard error is the
// caller's.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/io/FileDescriptor.hpp"

namespace Varnok::Ostrel::Host {

class HostProcess {
public:
    // Starts `program` with `arguments`; IOException when it cannot.
    HostProcess(const std::string& program, const std::vector<std::string>& arguments);
    // Closes its input and waits for it.
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    void Send(const std::string& line);
    // The host then ends once every call has answered.
    void CloseInput();
    // The next line of its output; none at its end.
    std::optional<std::string> ReadLine();
    // As ReadLine, waiting at most `wait`; none with `timedOut` set when no
    // line came within it.
    std::optional<std::string> ReadLineWithin(std::chrono::milliseconds wait, bool& timedOut);
    // Stops reading its output, as a front end that has gone.
    void CloseOutput();
    void Signal(int signal);
    // Closes its input and returns its exit code (128 + signal when killed).
    int Finish();

    // ostrel-host beside the running executable.
    static std::string BesideSelf(const std::string& name);

private:
    int pid_ = -1;
    Varnok::IO::FileDescriptor in_;
    Varnok::IO::FileDescriptor out_;
    std::string buffer_;
    std::optional<int> exit_;
};

}  // namespace Varnok::Ostrel::Host
