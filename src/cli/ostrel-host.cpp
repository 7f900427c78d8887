// ostrel-host: the native modules behind a JSON-lines bridge on standard
// input and output; logs on standard error only.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <streambuf>
#include <thread>

#include "app/host/HostApplication.hpp"
#include "core/io/FileDescriptor.hpp"
#include "settings/SettingsModel.hpp"

#ifndef OSTREL_VERSION_MAJOR
#define OSTREL_VERSION_MAJOR 0
#define OSTREL_VERSION_MINOR 0
#define OSTREL_VERSION_PATCH 0
#endif
#ifndef OSTREL_VERSION
#define OSTREL_VERSION "0.0.0"
#endif

namespace {

// Standard input that a stop can end while a read waits on it.
class InterruptibleInput final : public std::streambuf {
public:
    // If the pipe cannot be made, both ends stay at -1: input is still read, but Interrupt has no
    // effect.
    InterruptibleInput() {
        if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    }
    // The byte is not read back, so the pipe stays readable: a stop sent before the wait begins is
    // still seen, and each later wait ends at once.
    void Interrupt() {
        const char byte = 0;
        if (wake_[1] >= 0) (void)!::write(wake_[1], &byte, 1);
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // Waits without a time-out. With no pipe only standard input is polled, and
            // fds[1].revents keeps its initial 0.
            if (Varnok::IO::RetryInterrupted([&] { return ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1); }) < 0)
                return traits_type::eof();
            // Tested before standard input, so a stop wins over input that is ready at the same
            // time; characters already buffered are still handed out first.
            if (fds[1].revents != 0) return traits_type::eof();
            const auto n = Varnok::IO::RetryInterrupted([&] { return ::read(STDIN_FILENO, buffer_, sizeof buffer_); });
            if (n <= 0) return traits_type::eof();
            setg(buffer_, buffer_, buffer_ + n);
            return traits_type::to_int_type(*gptr());
        }
    }

private:
    int wake_[2];
    char buffer_[1 << 16];
};

}  // namespace

int main(int argc, char** argv) {
    using namespace Varnok::Ostrel;
    CLI::App app{"The native modules of ostrel on a JSON-lines bridge (stdin/stdout)."};
    app.set_version_flag("-V,--version", "ostrel-host " OSTREL_VERSION);
    std::string localDir;
    std::string port;
    Host::HostOptions options;
    // Read before the option is declared, so the help shows it as the default and the command line
    // overrides it: Warn here with --log-level Debug gives Debug. An empty variable counts as
    // unset.
    if (const char* level = std::getenv("OSTREL_LOG_LEVEL"); level != nullptr && *level != '\0')
        options.LogLevel = level;
    app.add_option("--local-dir", localDir, "Folder of settings, fake data and logs (default $XDG_DATA_HOME/ostrel)");
    app.add_option("--port", port, "Infrared port for this run only; the stored settings stay as they are");
    app.add_option("--log-level", options.LogLevel, "Debug, Info, Warn or Error")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    if (!localDir.empty()) options.LocalFolder = localDir;
    if (!port.empty()) options.Port = port;

    Models::SettingsModel::SetPackageVersionSource([] {
        return Models::SettingsModel::PackageVersion{OSTREL_VERSION_MAJOR, OSTREL_VERSION_MINOR, OSTREL_VERSION_PATCH,
                                                     0};
    });
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    // A front end that closes our output must not kill us: the failed write stops the host.
    ::signal(SIGPIPE, SIG_IGN);
    // SIGTERM is taken by one thread, so that the host can answer what waits before it ends.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // Blocked before the threads start, because they inherit this mask: SIGTERM then stays pending
    // for sigwait instead of ending the process by its default action.
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    options.Stop = std::make_shared<Host::HostStop>();
    // Detached, as sigwait may never return; the thread holds its own copies of the signal set and
    // the stop handle.
    std::thread([term, stop = options.Stop] {
        int signal = 0;
        if (sigwait(&term, &signal) == 0) stop->Request("SIGTERM received.");
    }).detach();

    InterruptibleInput input;
    std::istream in(&input);
    // Refers to a local of main, so it may be called only until RunHost returns.
    options.InterruptInput = [&input] { input.Interrupt(); };
    return Host::RunHost(options, in, std::cout, std::cerr);
}
