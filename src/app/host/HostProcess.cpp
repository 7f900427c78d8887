/*
 * Starts a child process with a pipe on its standard input and another on its standard output, and
 * exchanges lines of text with it. Output is collected in one buffer shared by both reading
 * methods, so they can be mixed without losing bytes. Closing the input is what tells the child to
 * end; Finish does that, waits for the exit and keeps the code for later calls.
 */
#include "app/host/HostProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"

extern char** environ;

namespace Varnok::Ostrel::Host {

HostProcess::HostProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
    // write end of its own input, it would never see end of file there. The copies that dup2 makes
    // on descriptors 0 and 1 do not carry the flag and stay open.
    IO::Pipe toChild = IO::OpenPipe(O_CLOEXEC);
    if (!toChild.Read) throw IOException(std::string("pipe: ") + std::strerror(errno));
    IO::Pipe fromChild = IO::OpenPipe(O_CLOEXEC);
    if (!fromChild.Read) throw IOException(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild.Read.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild.Write.Get(), STDOUT_FILENO);
    // The child starts with SIGPIPE as a front end leaves it, not ignored as here.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    // The pointers refer into the strings of `argv`, so it must not change from here until the
    // spawn.
    for (auto& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    // Takes `program` as a path, with no search of PATH, and returns the error number instead of
    // setting errno, hence strerror(rc) below.
    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends close with `toChild` and `fromChild` as this returns or
    // throws, so that each side sees the other's end of file.
    if (rc != 0) throw IOException("Unable to start " + program + ": " + std::strerror(rc));
    in_ = std::move(toChild.Write);
    out_ = std::move(fromChild.Read);
    // A host that has gone must not kill the client with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

HostProcess::~HostProcess() {
    try {
        // Blocks until the child has exited; an exception must not leave a destructor, as that
        // would end the process.
        Finish();
    } catch (...) {
    }
}

void HostProcess::Send(const std::string& line) {
    if (!in_) throw InvalidOperationException("The host's input is closed.");
    // The newline ends the message, so `line` must not contain one itself. With SIGPIPE ignored, a
    // child that has gone shows up here as an error.
    if (const int error = IO::TryWriteAll(in_.Get(), line + "\n"); error != 0)
        throw IOException(std::string("Unable to write to the host: ") + std::strerror(error));
}

std::optional<std::string> HostProcess::ReadLine() {
    for (;;) {
        const auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (!out_) return std::nullopt;
        char chunk[4096];
        const auto n = IO::RetryInterrupted([&] { return ::read(out_.Get(), chunk, sizeof chunk); });
        // A read error counts as the end of output. An unterminated last line is handed out once:
        // after "a\nb" and the end, the calls give "a", "b", then none.
        if (n <= 0) {
            if (buffer_.empty()) return std::nullopt;
            std::string rest = std::move(buffer_);
            buffer_.clear();
            return rest;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> HostProcess::ReadLineWithin(std::chrono::milliseconds wait, bool& timedOut) {
    timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (buffer_.find('\n') == std::string::npos && out_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            return std::nullopt;
        }
        pollfd ready{out_.Get(), POLLIN, 0};
        // The cap keeps the 64-bit remainder within poll's int; the loop covers longer waits, so
        // 150000 ms becomes polls of about 60000, 60000 and 30000. A timeout or a signal just
        // leads back to the deadline check, and a partial line stays in the buffer for the next
        // call.
        const int n = ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
        if (n < 0 && !IO::Interrupted()) throw IOException(std::string("poll: ") + std::strerror(errno));
        if (n <= 0) continue;
        char chunk[4096];
        const auto got = IO::RetryInterrupted([&] { return ::read(out_.Get(), chunk, sizeof chunk); });
        // At its end: ReadLine hands back what is left.
        if (got <= 0) break;
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
    return ReadLine();
}

void HostProcess::CloseInput() { in_.Reset(); }

void HostProcess::CloseOutput() { out_.Reset(); }

void HostProcess::Signal(int signal) {
    // Once the child has been waited for, the system may give its pid to another process, so
    // nothing is sent after that.
    if (!exit_) ::kill(pid_, signal);
}

int HostProcess::Finish() {
    if (exit_) return *exit_;
    CloseInput();
    int status = 0;
    if (IO::RetryInterrupted([&] { return ::waitpid(pid_, &status, 0); }) < 0)
        throw IOException(std::string("waitpid: ") + std::strerror(errno));
    // An exit with 3 gives 3; a child killed by SIGKILL (9) gives 137.
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *exit_;
}

std::string HostProcess::BesideSelf(const std::string& name) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the link the bare name is returned, which the constructor would look up in the
    // current directory.
    if (ec) return name;
    return (self.parent_path() / name).string();
}

}  // namespace Varnok::Ostrel::Host
