/*
 * Prepares a serial channel and adds wake-up and logging around it. The constructors either open a
 * port through OpenPort, which also pulses the control lines, or take over an existing channel.
 * Reads go to the inner channel and then through Received or ReceivedByte, which note the time and
 * log the data. Write compares that time with wakeupDelay_ and may call the wakeup sender before
 * passing the block on, so what was read decides whether the next write begins with a wake-up.
 */
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/ObjectExtensions.hpp"
#include "core/services/NoLog.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "transport/BlockLog.hpp"
#include "transport/NullWakeupSender.hpp"
#include "transport/RawSerialPortCommunications.hpp"
#include "transport/serial/SerialPort.hpp"

namespace Varnok::Ostrel::Communication {

using Varnok::Communication::EventToken;
using Varnok::Communication::IRawCommunications;
using Varnok::Communication::NullWakeupSender;
using Varnok::Communication::RedactedRange;
using Varnok::Communication::Serial::ISerialPort;
using Varnok::Communication::Serial::Parity;
using Varnok::Communication::Serial::SerialPort;
using Varnok::Communication::Serial::StopBits;

namespace {

// Puts a NoLog in place of a null log, so log_ can be used without a null check.
std::shared_ptr<Services::ILog> OrNoLog(std::shared_ptr<Services::ILog> log) {
    return log ? std::move(log) : std::make_shared<Services::NoLog>();
}

// Marked noreturn because OpenPort must not go on past the catch blocks that call it: the steps
// after them need an open port.
[[noreturn]] void ThrowInvalidSerialPort(const ISerialPort& port, const IOException& reason, Services::ILog& log) {
    log.Warn("The port {0} could not be opened: {1}", port.PortName(), std::string(reason.what()));
    throw Domain::Communication::ForwardErrorException(
        Model::CodedErrors::InvalidSerialPortNamed(port.PortName(), reason.what()));
}

}  // namespace

ConfiguredRawIRSerialCommunications::ConfiguredRawIRSerialCommunications(const CommConfiguration& config,
                                                                         Services::IClock& clock)
    : ConfiguredRawIRSerialCommunications(config.PortName.value_or(std::string()), config.BaudRate, config.Parity,
                                          config.DataBits, config.StopBits, false, nullptr, clock) {}

ConfiguredRawIRSerialCommunications::ConfiguredRawIRSerialCommunications(std::string portName, int32_t baudRate,
                                                                         Parity parity, int32_t dataBits,
                                                                         StopBits stopBits, Services::IClock& clock)
    : ConfiguredRawIRSerialCommunications(std::move(portName), baudRate, parity, dataBits, stopBits, false, nullptr,
                                          clock) {}

ConfiguredRawIRSerialCommunications::ConfiguredRawIRSerialCommunications(std::string portName, int32_t baudRate,
                                                                         Parity parity, int32_t dataBits,
                                                                         StopBits stopBits, bool clearOnWrite,
                                                                         std::shared_ptr<Services::ILog> log,
                                                                         Services::IClock& clock)
    : wakeupSender_(std::make_shared<NullWakeupSender>()), log_(OrNoLog(std::move(log))), clock_(&clock) {
    // Bad settings (an empty name, 9 data bits, a baud rate without a speed,
    // ...) are argument errors, raised before any attempt to open and passed
    // unchanged; only a port that will not open is "DI-140".
    auto port = std::make_shared<SerialPort>(std::move(portName), baudRate, parity, dataBits, stopBits, *clock_);
    // Without a handshake, RTS stays free for OpenPort to switch by hand. These settings are made
    // before OpenPort opens the port.
    port->SetHandshake(Varnok::Communication::Serial::Handshake::None);
    port->SetReadBufferSize(BufferSize);
    port->SetWriteBufferSize(BufferSize);
    port->SetReadTimeout(ReadTimeoutMilliseconds);
    port->SetWriteTimeout(WriteTimeoutMilliseconds);
    OpenPort(std::move(port), clearOnWrite);
}

ConfiguredRawIRSerialCommunications::ConfiguredRawIRSerialCommunications(std::shared_ptr<ISerialPort> serialPort,
                                                                         bool clearOnWrite,
                                                                         std::shared_ptr<Services::ILog> log,
                                                                         Services::IClock& clock)
    : wakeupSender_(std::make_shared<NullWakeupSender>()), log_(OrNoLog(std::move(log))), clock_(&clock) {
    // Checked before OpenPort, which dereferences the port to pulse its lines and to report
    // errors.
    if (!serialPort) throw ArgumentNullException("serialPort");
    OpenPort(std::move(serialPort), clearOnWrite);
}

ConfiguredRawIRSerialCommunications::ConfiguredRawIRSerialCommunications(
    std::shared_ptr<IRawCommunications> serialCommunications, std::shared_ptr<Services::ILog> log,
    Services::IClock& clock)
    : serialCommunications_(std::move(serialCommunications)),
      wakeupSender_(std::make_shared<NullWakeupSender>()),
      log_(OrNoLog(std::move(log))),
      clock_(&clock) {
    // The parameter has been moved from by now, so the member is the one to test.
    if (!serialCommunications_) throw ArgumentNullException("serialCommunications");
}

ConfiguredRawIRSerialCommunications::ConfiguredRawIRSerialCommunications(
    std::shared_ptr<IRawCommunications> serialCommunications)
    : ConfiguredRawIRSerialCommunications(std::move(serialCommunications), nullptr) {}

// Dispose may have run already; its flag then makes this call do nothing.
ConfiguredRawIRSerialCommunications::~ConfiguredRawIRSerialCommunications() { Dispose(); }

// Sets serialCommunications_ only after the port is open and the pulse is done. It is called from
// constructors, and a constructor that throws does not run the class's destructor, so each failure
// path here has to dispose the port or the inner channel itself before throwing.
void ConfiguredRawIRSerialCommunications::OpenPort(std::shared_ptr<ISerialPort> serialPort, bool clearOnWrite) {
    std::shared_ptr<RawSerialPortCommunications> inner;
    try {
        inner = std::make_shared<RawSerialPortCommunications>(serialPort, clearOnWrite, OpenAttempts, *clock_);
    } catch (const IOException& e) {
        ObjectExtensions::SafeDispose(serialPort);
        ThrowInvalidSerialPort(*serialPort, e, *log_);
    } catch (...) {
        ObjectExtensions::SafeDispose(serialPort);
        throw;
    }
    // Some heads draw their power from the control lines and need this pulse
    // to start up; RTS is always set before DTR.
    try {
        // The passes switch DTR on, off and on again with a 100 ms pause after each, so the pulse
        // sleeps 300 ms in total and ends with both lines on.
        for (const bool dtr : {true, false, true}) {
            serialPort->SetRtsEnable(true);
            serialPort->SetDtrEnable(dtr);
            clock_->Sleep(ControlLinePause);
        }
    } catch (const IOException& e) {
        // The inner channel now holds the port, so from here on a failure disposes that channel
        // instead of the port.
        ObjectExtensions::SafeDispose(inner);
        ThrowInvalidSerialPort(*serialPort, e, *log_);
    } catch (...) {
        ObjectExtensions::SafeDispose(inner);
        throw;
    }
    serialCommunications_ = std::move(inner);
}

std::string ConfiguredRawIRSerialCommunications::Address() const { return serialCommunications_->Address(); }

Varnok::Locker& ConfiguredRawIRSerialCommunications::Locker() { return serialCommunications_->Locker(); }

// True until the device has first been heard, and after that when it was last heard longer ago
// than wakeupDelay_. The limit itself is still in time: with a delay of 2000 and a mark of 5000, a
// stopwatch at 7000 gives 2000 and false, while 7001 gives 2001 and true. A reading below the
// mark, which makes the age negative, also asks for a wake-up.
bool ConfiguredRawIRSerialCommunications::NeedsWakeup() const {
    if (!stopwatch_) return true;
    const std::int64_t elapsed = stopwatch_->ElapsedMilliseconds() - lastKnownGoodOperation_;
    return elapsed < 0 || elapsed > wakeupDelay_;
}

// The first call starts the stopwatch and leaves the mark at 0, so 0 stands for the moment the
// device was first heard. Later calls move the mark to the current reading.
void ConfiguredRawIRSerialCommunications::UpdateLastKnowGoodOperation() {
    if (!stopwatch_) {
        stopwatch_ = Services::Stopwatch::StartNew(*clock_);
        return;
    }
    lastKnownGoodOperation_ = stopwatch_->ElapsedMilliseconds();
}

void ConfiguredRawIRSerialCommunications::SetWakeupSender(
    std::shared_ptr<Varnok::Communication::IWakeupSender> sender) {
    if (!sender) throw ArgumentNullException("value");
    wakeupSender_ = std::move(sender);
    // Silence now counts from the stopwatch's start: with 8000 ms on it and a delay of 3000, a
    // write that follows directly uses the new sender even if data came a moment ago.
    lastKnownGoodOperation_ = 0;
}

void ConfiguredRawIRSerialCommunications::DiscardInput() { serialCommunications_->DiscardInput(); }

void ConfiguredRawIRSerialCommunications::Write(std::span<const uint8_t> bytes,
                                                std::span<const RedactedRange> redacted) {
    // Logged ahead of the wake-up, so the block is passed to the log even when the wake-up or the
    // write then fails.
    log_->Debug(Varnok::Communication::BlockLog::Written(bytes, redacted));
    // The sender gets a second try when its first returns false. Success does not move the mark,
    // so the following write wakes again unless a read or RecordDeviceHeard has moved it in
    // between.
    if (NeedsWakeup()) {
        // The sender gets the inner channel: its burst must neither wake the
        // device again nor fill the block log.
        if (!wakeupSender_->Wakeup(*serialCommunications_) && !wakeupSender_->Wakeup(*serialCommunications_))
            throw ReplyException("Unable to wake up device");
    }
    serialCommunications_->Write(bytes, redacted);
}

int32_t ConfiguredRawIRSerialCommunications::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    return Received(buffer, offset, count, serialCommunications_->Read(buffer, offset, count));
}

int32_t ConfiguredRawIRSerialCommunications::ReadWithin(std::span<uint8_t> buffer, std::size_t offset,
                                                        std::size_t count, std::chrono::milliseconds wait) {
    return Received(buffer, offset, count, serialCommunications_->ReadWithin(buffer, offset, count, wait));
}

int32_t ConfiguredRawIRSerialCommunications::Received(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                                                      int32_t read) {
    // Tested before anything is noted, because with a larger count the subspan below could reach
    // past the caller's range.
    if (read > 0 && static_cast<std::size_t>(read) > count)
        throw InvalidOperationException("The channel reported more bytes than were asked for.");
    // Zero and negative results go back unchanged, without a log entry and without counting as a
    // sign of the device. With offset 4 and read 3, the logged bytes are buffer[4] to buffer[6].
    if (read > 0) {
        UpdateLastKnowGoodOperation();
        log_->Debug(Varnok::Communication::BlockLog::Read(buffer.subspan(offset, static_cast<std::size_t>(read))));
    }
    return read;
}

int32_t ConfiguredRawIRSerialCommunications::ReadByte() { return ReceivedByte(serialCommunications_->ReadByte()); }

int32_t ConfiguredRawIRSerialCommunications::ReadByteWithin(std::chrono::milliseconds wait) {
    const int32_t value = serialCommunications_->ReadByteWithin(wait);
    // Nothing within a bounded wait is no byte heard.
    return value < 0 ? value : ReceivedByte(value);
}

int32_t ConfiguredRawIRSerialCommunications::ReceivedByte(int32_t value) {
    UpdateLastKnowGoodOperation();
    log_->Debug(Varnok::Communication::BlockLog::ReadByte(value));
    return value;
}

EventToken ConfiguredRawIRSerialCommunications::AddDataReceived(Varnok::Communication::DataReceivedHandler handler) {
    return serialCommunications_->AddDataReceived(std::move(handler));
}

EventToken ConfiguredRawIRSerialCommunications::AddDataReceivedWithPauses(
    Varnok::Communication::DataReceivedHandler handler, std::chrono::milliseconds pause) {
    return serialCommunications_->AddDataReceivedWithPauses(std::move(handler), pause);
}

EventToken ConfiguredRawIRSerialCommunications::AddReplyReceived(Varnok::Communication::DataReceivedHandler handler) {
    return serialCommunications_->AddReplyReceived(std::move(handler));
}

// Tokens of data handlers were issued by the inner channel, so they go back to it;
// connection-closed tokens belong to this object's own event.
void ConfiguredRawIRSerialCommunications::RemoveDataReceived(EventToken token) {
    serialCommunications_->RemoveDataReceived(token);
}

EventToken ConfiguredRawIRSerialCommunications::AddConnectionClosed(
    Varnok::Communication::ConnectionClosedHandler handler) {
    if (!handler) throw ArgumentNullException("handler");
    return connectionClosed_.Add(std::move(handler));
}

void ConfiguredRawIRSerialCommunications::RemoveConnectionClosed(EventToken token) { connectionClosed_.Remove(token); }

void ConfiguredRawIRSerialCommunications::Dispose() {
    // The exchange lets just one caller through, even when two threads call at once.
    if (disposed_.exchange(true)) return;
    ObjectExtensions::SafeDispose(serialCommunications_);
}

}  // namespace Varnok::Ostrel::Communication
