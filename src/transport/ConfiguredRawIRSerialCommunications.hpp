#pragma once
// The serial channel every device command and the radio transceivers use: it
// opens and configures the port, pulses the head's control lines, wakes a
// sleeping device before a write, and writes each block to the debug log.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/Event.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"
#include "transport/CommConfiguration.hpp"
#include "transport/ISuspendedCommunications.hpp"
#include "transport/serial/ISerialPort.hpp"

namespace Varnok::Ostrel::Communication {

class ConfiguredRawIRSerialCommunications final : public Varnok::Communication::ISuspendedCommunications {
public:
    static constexpr int32_t BufferSize = 1024;
    static constexpr int32_t ReadTimeoutMilliseconds = 15000;
    static constexpr int32_t WriteTimeoutMilliseconds = 5000;
    static constexpr int32_t OpenAttempts = 5;
    static constexpr Services::Milliseconds ControlLinePause{100};

    // A port that cannot be opened (an I/O error on the last of 5 attempts)
    // raises ForwardErrorException carrying InvalidSerialPort ("DI-140"); any
    // other error passes unchanged. A setting the port cannot take is an
    // ArgumentException naming it, before any attempt to open.
    explicit ConfiguredRawIRSerialCommunications(const CommConfiguration& config,
                                                 Services::IClock& clock = Services::SystemClock::Instance());
    ConfiguredRawIRSerialCommunications(std::string portName, int32_t baudRate,
                                        Varnok::Communication::Serial::Parity parity, int32_t dataBits,
                                        Varnok::Communication::Serial::StopBits stopBits,
                                        Services::IClock& clock = Services::SystemClock::Instance());
    ConfiguredRawIRSerialCommunications(std::string portName, int32_t baudRate,
                                        Varnok::Communication::Serial::Parity parity, int32_t dataBits,
                                        Varnok::Communication::Serial::StopBits stopBits, bool clearOnWrite,
                                        std::shared_ptr<Services::ILog> log,
                                        Services::IClock& clock = Services::SystemClock::Instance());
    // Opens and sets up a port that has been created but not opened.
    ConfiguredRawIRSerialCommunications(std::shared_ptr<Varnok::Communication::Serial::ISerialPort> serialPort,
                                        bool clearOnWrite, std::shared_ptr<Services::ILog> log,
                                        Services::IClock& clock = Services::SystemClock::Instance());
    // Wraps an existing channel without touching any port.
    ConfiguredRawIRSerialCommunications(std::shared_ptr<Varnok::Communication::IRawCommunications> serialCommunications,
                                        std::shared_ptr<Services::ILog> log,
                                        Services::IClock& clock = Services::SystemClock::Instance());
    explicit ConfiguredRawIRSerialCommunications(
        std::shared_ptr<Varnok::Communication::IRawCommunications> serialCommunications);

    // Disposes the inner channel, as Dispose() does.
    ~ConfiguredRawIRSerialCommunications() override;

    ConfiguredRawIRSerialCommunications(const ConfiguredRawIRSerialCommunications&) = delete;
    ConfiguredRawIRSerialCommunications& operator=(const ConfiguredRawIRSerialCommunications&) = delete;

    std::string Address() const override;
    Varnok::Locker& Locker() override;
    void DiscardInput() override;
    int32_t ReadByte() override;
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    int32_t ReadByteWithin(std::chrono::milliseconds wait) override;
    int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                       std::chrono::milliseconds wait) override;
    // Wakes the device first when it has not been heard from within WakeupDelay.
    void Write(std::span<const uint8_t> bytes,
               std::span<const Varnok::Communication::RedactedRange> redacted = {}) override;

    Varnok::Communication::EventToken AddDataReceived(Varnok::Communication::DataReceivedHandler handler) override;
    void RemoveDataReceived(Varnok::Communication::EventToken token) override;
    Varnok::Communication::EventToken AddDataReceivedWithPauses(Varnok::Communication::DataReceivedHandler handler,
                                                                std::chrono::milliseconds pause) override;
    Varnok::Communication::EventToken AddReplyReceived(Varnok::Communication::DataReceivedHandler handler) override;
    Varnok::Communication::EventToken AddConnectionClosed(
        Varnok::Communication::ConnectionClosedHandler handler) override;
    void RemoveConnectionClosed(Varnok::Communication::EventToken token) override;

    int32_t WakeupDelay() const override { return wakeupDelay_; }
    void SetWakeupDelay(int32_t milliseconds) override { wakeupDelay_ = milliseconds; }
    void SetWakeupSender(std::shared_ptr<Varnok::Communication::IWakeupSender> sender) override;
    void RecordDeviceHeard() override { UpdateLastKnowGoodOperation(); }

    // Disposes the inner channel (closing the port); later calls do nothing.
    void Dispose() override;

private:
    void OpenPort(std::shared_ptr<Varnok::Communication::Serial::ISerialPort> serialPort, bool clearOnWrite);
    bool NeedsWakeup() const;
    void UpdateLastKnowGoodOperation();
    // What a read brought: logged, and the device heard.
    int32_t Received(std::span<uint8_t> buffer, std::size_t offset, std::size_t count, int32_t read);
    int32_t ReceivedByte(int32_t value);

    std::shared_ptr<Varnok::Communication::IRawCommunications> serialCommunications_;
    std::shared_ptr<Varnok::Communication::IWakeupSender> wakeupSender_;
    std::shared_ptr<Services::ILog> log_;
    Services::IClock* clock_;
    std::optional<Services::Stopwatch> stopwatch_;
    std::int64_t lastKnownGoodOperation_ = 0;
    int32_t wakeupDelay_ = 0;
    std::atomic<bool> disposed_{false};
    Event<Varnok::Communication::IRawCommunications&> connectionClosed_;
};

}  // namespace Varnok::Ostrel::Communication
