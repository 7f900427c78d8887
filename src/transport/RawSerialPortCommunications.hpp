#pragma once
// A thin byte channel over one serial port: opens it (with retries), reads and
// writes it, and drains unsolicited bytes into DataReceived.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "core/Event.hpp"
#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/WhileOpen.hpp"
#include "transport/serial/ISerialPort.hpp"

namespace Varnok::Ostrel::Communication {

class RawSerialPortCommunications final : public Varnok::Communication::IRawCommunications {
public:
    static constexpr int32_t DefaultRetries = 5;
    static constexpr Services::Milliseconds RetryPause{500};
    // How often a drain waiting for a running exchange tries the lock again.
    static constexpr Services::Milliseconds LockRetry{1};

    // Opens the port with up to `retries` attempts, 500 ms apart; the last
    // attempt's error propagates. With 0 retries the port is not opened. An
    // ArgumentException (a setting the port cannot take) is not retried.
    RawSerialPortCommunications(std::shared_ptr<Varnok::Communication::Serial::ISerialPort> serialPort,
                                bool clearOnWrite, int32_t retries,
                                Services::IClock& clock = Services::SystemClock::Instance());
    explicit RawSerialPortCommunications(std::shared_ptr<Varnok::Communication::Serial::ISerialPort> serialPort);
    ~RawSerialPortCommunications() override;

    RawSerialPortCommunications(const RawSerialPortCommunications&) = delete;
    RawSerialPortCommunications& operator=(const RawSerialPortCommunications&) = delete;

    std::string Address() const override { return address_; }
    Varnok::Locker& Locker() override { return locker_; }
    int32_t ReadByte() override;
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    int32_t ReadByteWithin(std::chrono::milliseconds wait) override;
    int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                       std::chrono::milliseconds wait) override;
    void DiscardInput() override;
    void Write(std::span<const uint8_t> bytes,
               std::span<const Varnok::Communication::RedactedRange> redacted = {}) override;

    Varnok::Communication::EventToken AddDataReceived(Varnok::Communication::DataReceivedHandler handler) override;
    void RemoveDataReceived(Varnok::Communication::EventToken token) override;
    // The port's event thread raises the pause: the shortest one asked for.
    Varnok::Communication::EventToken AddDataReceivedWithPauses(Varnok::Communication::DataReceivedHandler handler,
                                                                std::chrono::milliseconds pause) override;
    // While one is attached, the drain does not wait for the lock.
    Varnok::Communication::EventToken AddReplyReceived(Varnok::Communication::DataReceivedHandler handler) override;
    Varnok::Communication::EventToken AddConnectionClosed(
        Varnok::Communication::ConnectionClosedHandler handler) override;
    void RemoveConnectionClosed(Varnok::Communication::EventToken token) override;

    // Unsubscribes from the port and closes it; later calls do nothing.
    void Dispose() override;

private:
    std::shared_ptr<Varnok::Communication::Serial::ISerialPort> Port() const;
    void OnPortDataReceived();
    // Under mutex_: the port's quiet notice for the pauses asked for.
    void NoticePauses();

    std::string address_;
    bool clearOnWrite_;
    Services::IClock* clock_;
    Varnok::Locker locker_;
    std::atomic<bool> disposed_{false};
    Varnok::Communication::OpenFlag open_ = Varnok::Communication::NewOpenFlag();
    // Dispose() wakes a drain that waits for the lock.
    std::mutex disposedMutex_;
    std::condition_variable disposedCv_;

    mutable std::mutex mutex_;  // serialPort_ and the port subscription
    std::shared_ptr<Varnok::Communication::Serial::ISerialPort> serialPort_;
    std::optional<Varnok::Communication::Serial::DataReceivedToken> portSubscription_;
    std::set<Varnok::Communication::EventToken> replyHandlers_;
    std::map<Varnok::Communication::EventToken, std::chrono::milliseconds> pauses_;
    Event<Varnok::Communication::IRawCommunications&, const Varnok::Communication::DataReceivedEventArgs&>
        dataReceived_;
    Event<Varnok::Communication::IRawCommunications&> connectionClosed_;
};

}  // namespace Varnok::Ostrel::Communication
