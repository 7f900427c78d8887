#pragma once
// Listeners that accept incoming TCP connections on a thread of their own.
// TcpConnectionListener hands each one over as a TcpCommunications channel,
// TcpClientListener as the connected socket. A listener given no address
// listens on the loopback address only; peers are not authenticated.
// Errors of the accept path are logged and accepting goes on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/tcp/TcpSockets.hpp"

namespace Varnok::Communication::Tcp {

namespace detail {

// Binds, listens (backlog 100) and accepts until stopped.
class AcceptLoop {
public:
    using Accepted = std::function<void(Socket)>;
    // Called when accepting itself fails (not one connection).
    using Broken = std::function<void(const std::exception&)>;

    AcceptLoop(Services::ILog& log, Accepted accepted, Broken broken);
    ~AcceptLoop();
    AcceptLoop(const AcceptLoop&) = delete;
    AcceptLoop& operator=(const AcceptLoop&) = delete;

    void Start(const IPEndPoint& endpoint);
    // Closes the listening socket and waits for the accept thread, unless
    // called from it (a callback that stops or destroys its listener).
    void Stop();
    bool Listening() const;
    IPEndPoint LocalEndPoint() const;

private:
    // What one accept thread uses; it holds it, so that a callback may destroy
    // the listener it runs for.
    struct Run {
        Run(Services::ILog& log, Accepted accepted, Broken broken)
            : log(log), accepted(std::move(accepted)), broken(std::move(broken)) {}
        Services::ILog& log;
        Accepted accepted;
        Broken broken;
        std::atomic<bool> stopping{false};
    };
    static void Accept(Run& run, int descriptor);

    Services::ILog& log_;
    Accepted accepted_;
    Broken broken_;
    mutable std::mutex mutex_;
    Socket listener_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
};

// The end point of a name and port: the loopback address for an empty name.
IPEndPoint EndPointOf(const std::string& name, std::uint16_t port);

}  // namespace detail

class TcpConnectionListener {
public:
    using ConnectionReceived = std::function<void(std::shared_ptr<IRawCommunications>)>;

    TcpConnectionListener(const std::string& name, std::uint16_t port, Services::ILog& log,
                          ConnectionReceived onConnectionReceived);
    TcpConnectionListener(const IPEndPoint& endpoint, Services::ILog& log, ConnectionReceived onConnectionReceived);
    ~TcpConnectionListener() { Dispose(); }

    IPEndPoint LocalEndPoint() const { return loop_.LocalEndPoint(); }
    void Dispose() { loop_.Stop(); }

private:
    detail::AcceptLoop loop_;
};

class TcpClientListener {
public:
    using ClientReceived = std::function<void(Socket)>;
    static constexpr Services::Milliseconds RestartPause{5000};

    // Restart pauses go through `clock`, which must outlive the listener.
    TcpClientListener(const std::string& name, std::uint16_t port, Services::ILog& log,
                      ClientReceived onConnectionReceived, Services::IClock& clock = Services::SystemClock::Instance());
    TcpClientListener(const IPEndPoint& endpoint, Services::ILog& log, ClientReceived onConnectionReceived,
                      Services::IClock& clock = Services::SystemClock::Instance());
    ~TcpClientListener();

    IPEndPoint LocalEndPoint() const { return loop_.LocalEndPoint(); }
    void Start() { loop_.Start(endpoint_); }
    void CleanUp() { loop_.Stop(); }
    // Until a Start succeeds (or the listener is disposed): pause, Start.
    void Restart();
    void Dispose();

private:
    Services::ILog& log_;
    Services::IClock& clock_;
    IPEndPoint endpoint_;
    std::atomic<bool> disposed_{false};
    detail::AcceptLoop loop_;
    std::mutex restartMutex_;
    std::thread restarter_;
};

}  // namespace Varnok::Communication::Tcp
