#pragma once
// A serial port over Linux termios: raw mode, no handshake, exclusive access.
// A reader thread moves arriving bytes into a queue that reads wait on (through
// the injected clock); a second thread raises the data-received notification,
// so a slow handler never holds up reads.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/Event.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/services/Clock.hpp"
#include "transport/serial/ISerialPort.hpp"

namespace Varnok::Communication::Serial {

class SerialPort final : public ISerialPort {
public:
    // Read and write time-out meaning "wait for ever".
    static constexpr int32_t InfiniteTimeout = -1;

    // Checks the settings (ArgumentException / ArgumentOutOfRangeException
    // naming the setting), including a baud rate the terminal driver has no
    // speed for and one and a half stop bits; the port is opened by Open().
    SerialPort(std::string portName, int32_t baudRate, Parity parity, int32_t dataBits, StopBits stopBits,
               Services::IClock& clock = Services::SystemClock::Instance());
    ~SerialPort() override;

    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    std::string PortName() const override { return portName_; }
    int32_t BaudRate() const { return baudRate_; }
    Parity GetParity() const { return parity_; }
    int32_t DataBits() const { return dataBits_; }
    StopBits GetStopBits() const { return stopBits_; }

    void SetHandshake(Handshake handshake);
    // The kernel sizes the tty queues itself; the sizes are kept for callers
    // that ask.
    int32_t ReadBufferSize() const { return readBufferSize_; }
    void SetReadBufferSize(int32_t size);
    int32_t WriteBufferSize() const { return writeBufferSize_; }
    void SetWriteBufferSize(int32_t size);
    int32_t ReadTimeout() const { return readTimeout_; }
    void SetReadTimeout(int32_t milliseconds);
    int32_t WriteTimeout() const { return writeTimeout_; }
    void SetWriteTimeout(int32_t milliseconds);
    bool DtrEnable() const;
    bool RtsEnable() const;
    // False after Open() on a port without modem lines (a pseudo-terminal).
    bool HasModemLines() const;

    void Open() override;
    bool IsOpen() const override;
    void Close() override;
    void Dispose() override { Close(); }

    int32_t ReadByte() override;
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    int32_t ReadByteWithin(std::chrono::milliseconds wait) override;
    int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                       std::chrono::milliseconds wait) override;
    void Write(std::span<const uint8_t> bytes) override;
    void DiscardInBuffer() override;
    void DiscardOutBuffer() override;
    int32_t BytesToRead() const override;
    void SetDtrEnable(bool enable) override;
    void SetRtsEnable(bool enable) override;
    DataReceivedToken AddDataReceived(std::function<void()> handler) override;
    void RemoveDataReceived(DataReceivedToken token) override;
    void SetQuietNotice(std::optional<std::chrono::milliseconds> pause) override;

private:
    // What the threads share; they hold it so that a handler that disposes the
    // port from the event thread does not pull the state from under them.
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;  // input arrived, space freed, or closing
        std::deque<uint8_t> input;
        bool open = false;
        bool hangup = false;
        bool eventPending = false;
        // Moves on at every close; a thread of an earlier opening then ends.
        std::uint64_t generation = 0;
        std::condition_variable eventCv;
        Event<> dataReceived;
        std::optional<Services::Milliseconds> quietNotice;
    };

    static void ReaderLoop(std::shared_ptr<Shared> shared, std::uint64_t generation, int fd, int stopFd);
    // The clock outlives the thread: Close joins it, except from a handler on
    // that thread, after which the thread ends without asking the clock again.
    static void EventLoop(std::shared_ptr<Shared> shared, std::uint64_t generation, Services::IClock* clock);
    void ConfigureTermios(int fd) const;
    void ApplyModemLine(int line, bool enable);
    // Waits for input under `lock`, up to the read time-out or a shorter
    // `wait`; false when that passed with none.
    bool WaitForInput(std::unique_lock<std::mutex>& lock, std::optional<Services::Milliseconds> wait = std::nullopt);
    // Whether a read that waits `wait` is bound by the read time-out instead.
    bool TimeoutBinds(Services::Milliseconds wait) const;
    // Moves what is queued, up to count, into the buffer.
    int32_t TakeInput(std::unique_lock<std::mutex>& lock, std::span<uint8_t> buffer, std::size_t offset,
                      std::size_t count);
    // After a wait that found no input: the reason as an error.
    [[noreturn]] void ThrowNoInput() const;
    Varnok::IO::FileDescriptor OpenFdOrThrow() const;

    std::string portName_;
    int32_t baudRate_;
    Parity parity_;
    int32_t dataBits_;
    StopBits stopBits_;
    int32_t readBufferSize_ = 4096;
    int32_t writeBufferSize_ = 2048;
    int32_t readTimeout_ = InfiniteTimeout;
    int32_t writeTimeout_ = InfiniteTimeout;
    Services::IClock* clock_;

    mutable std::mutex controlMutex_;  // fd, threads and modem lines
    Varnok::IO::FileDescriptor fd_;
    // Written to end the reader thread's wait.
    Varnok::IO::Pipe stopPipe_;
    bool dtr_ = false;
    bool rts_ = false;
    bool modemLines_ = true;
    std::shared_ptr<Shared> shared_;
    std::thread reader_;
    std::thread events_;
};

}  // namespace Varnok::Communication::Serial
