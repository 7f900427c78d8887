/*
 * Accepts connections on a background thread and passes each socket to a callback, either raw or
 * wrapped in a channel. AcceptLoop owns the listening socket and the thread, and both listeners
 * are thin layers over it. When accepting itself breaks, the loop reports it and its thread ends;
 * TcpClientListener then starts a restarter thread that stops the old loop, pauses and tries Start
 * until it works or the listener is disposed.
 */
#include "transport/tcp/TcpListeners.hpp"

#include <sys/socket.h>

#include <cerrno>

#include "core/io/FileDescriptor.hpp"
#include "transport/tcp/TcpCommunications.hpp"

namespace Varnok::Communication::Tcp {

namespace detail {

AcceptLoop::AcceptLoop(Services::ILog& log, Accepted accepted, Broken broken)
    : log_(log), accepted_(std::move(accepted)), broken_(std::move(broken)) {}

AcceptLoop::~AcceptLoop() { Stop(); }

// An earlier run must have been stopped first, since assigning to a std::thread that is still
// joinable terminates the process.
void AcceptLoop::Start(const IPEndPoint& endpoint) {
    // Opened before any member changes, so a failed bind throws and leaves the loop as it was.
    Socket listener = Socket::Listen(endpoint);
    std::lock_guard lock(mutex_);
    const int descriptor = listener.Descriptor();
    listener_ = std::move(listener);
    // A run of its own: one stopped from inside its callback still ends when that returns.
    run_ = std::make_shared<Run>(log_, accepted_, broken_);
    thread_ = std::thread([run = run_, descriptor] { Accept(*run, descriptor); });
}

void AcceptLoop::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        // Set before the shutdown, so the accept call it wakes sees the flag and does not report a
        // failure.
        if (run_) run_->stopping = true;
        if (listener_.IsOpen()) ::shutdown(listener_.Descriptor(), SHUT_RDWR);
        // Moved out and joined without the mutex, because a callback still running may call
        // Listening, LocalEndPoint or Stop, which need it.
        thread = std::move(thread_);
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    std::lock_guard lock(mutex_);
    // Closed only after the join, so the system cannot give the descriptor number to another file
    // while accept still uses it. After a detach, the loop tests the stop flag before its next
    // accept.
    listener_.Close();
}

bool AcceptLoop::Listening() const {
    std::lock_guard lock(mutex_);
    return listener_.IsOpen() && run_ && !run_->stopping;
}

IPEndPoint AcceptLoop::LocalEndPoint() const {
    std::lock_guard lock(mutex_);
    return listener_.LocalEndPoint();
}

void AcceptLoop::Accept(Run& run, int descriptor) {
    while (!run.stopping) {
        const int client = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        // A connection that arrives while stopping is closed here and never reaches the callback.
        if (run.stopping) {
            if (client >= 0) Socket(client).Close();
            return;
        }
        if (client < 0) {
            const int error = errno;
            // An interrupted call or a client that gave up before being accepted is no fault of
            // the listener, so it is retried without a log entry.
            if (Varnok::IO::Interrupted(error) || error == ECONNABORTED) continue;
            SocketException failure(error);
            // Per-connection failures (resources short for a moment) leave the listener usable.
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM || error == EPROTO) {
                run.log.Error("Unable to accept new client", failure);
                continue;
            }
            // Called on the accept thread as its last act; accepting again takes a new Start.
            run.broken(failure);
            return;
        }
        // Whatever the callback throws stays here: the accept thread must go on.
        try {
            // The Socket owns the descriptor from here on, so a callback that throws still gets it
            // closed.
            run.accepted(Socket(client));
        } catch (const std::exception& e) {
            run.log.Error("Unable to accept new client", e);
        } catch (...) {
            run.log.Error("Unable to accept new client");
        }
    }
}

IPEndPoint EndPointOf(const std::string& name, std::uint16_t port) {
    if (name.empty()) return IPEndPoint{IPAddress::Loopback(), port};
    return IPEndPoint{LookupHostName(name, name), port};
}

}  // namespace detail

TcpConnectionListener::TcpConnectionListener(const std::string& name, std::uint16_t port, Services::ILog& log,
                                             ConnectionReceived onConnectionReceived)
    : TcpConnectionListener(detail::EndPointOf(name, port), log, std::move(onConnectionReceived)) {}

TcpConnectionListener::TcpConnectionListener(const IPEndPoint& endpoint, Services::ILog& log,
                                             ConnectionReceived onConnectionReceived)
    : loop_(
          log,
          [received = std::move(onConnectionReceived)](Socket client) {
              // The channel starts receiving in its constructor, so bytes that come before the
              // callback adds a handler wait in its queue.
              received(std::make_shared<TcpCommunications>(std::move(client)));
          },
          [&log](const std::exception& e) { log.Error("Unable to accept new client", e); }) {
    loop_.Start(endpoint);
}

TcpClientListener::TcpClientListener(const std::string& name, std::uint16_t port, Services::ILog& log,
                                     ClientReceived onConnectionReceived, Services::IClock& clock)
    : TcpClientListener(detail::EndPointOf(name, port), log, std::move(onConnectionReceived), clock) {}

TcpClientListener::TcpClientListener(const IPEndPoint& endpoint, Services::ILog& log,
                                     ClientReceived onConnectionReceived, Services::IClock& clock)
    : log_(log),
      clock_(clock),
      endpoint_(endpoint),
      loop_(
          log, [received = std::move(onConnectionReceived)](Socket client) { received(std::move(client)); },
          [this](const std::exception& e) {
              log_.Error("Unexpected error listening for client", e);
              // Dispose sets its flag before taking this lock, so either the flag is seen here or
              // Dispose finds the new restarter and joins it.
              std::lock_guard lock(restartMutex_);
              if (disposed_) return;
              // A restarter that ran before has finished: it started this accept thread.
              if (restarter_.joinable()) restarter_.join();
              // A thread of its own, because Restart has to join the accept thread that is running
              // this callback.
              restarter_ = std::thread([this] { Restart(); });
          }) {
    // Started in the body, when the restart mutex and thread, declared after the loop, exist for a
    // callback to use.
    Start();
}

TcpClientListener::~TcpClientListener() { Dispose(); }

void TcpClientListener::Restart() {
    // Joins the broken accept thread and frees the port, both needed before Start can run again.
    CleanUp();
    while (!disposed_) {
        clock_.Sleep(RestartPause);
        // Tested again because Dispose may have come during the pause.
        if (disposed_) return;
        try {
            Start();
            return;
        } catch (const std::exception& e) {
            log_.Error("Restarting listener failed", e);
            CleanUp();
        }
    }
}

void TcpClientListener::Dispose() {
    disposed_ = true;
    std::thread restarter;
    {
        std::lock_guard lock(restartMutex_);
        restarter = std::move(restarter_);
    }
    // Joined before the clean-up, so a loop that the restarter managed to start at the last moment
    // is stopped as well.
    if (restarter.joinable()) restarter.join();
    CleanUp();
}

}  // namespace Varnok::Communication::Tcp
