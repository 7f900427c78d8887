/*
 * Drives a Linux terminal device as a serial port with two threads per opening. ReaderLoop moves
 * bytes from the descriptor into the shared queue, where the read calls wait for them, and
 * EventLoop tells the listeners about them; writes go straight to the descriptor on the caller's
 * thread. controlMutex_ guards the descriptor and the threads, the mutex in Shared guards the
 * queue and its flags, and code that needs both takes controlMutex_ first. Close moves the
 * generation on, which is how both threads learn that their opening is over.
 */
#include "transport/serial/SerialPort.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"

namespace Varnok::Communication::Serial {

namespace {

// Bytes the reader thread keeps before it stops reading; beyond that the
// kernel's queue fills, as a UART would overrun with nobody reading.
constexpr std::size_t kMaxQueued = 64 * 1024;
// Longest real wait between checks of the write time-out on the clock.
constexpr int kWritePollMilliseconds = 10;

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// The terminals this process has open. TIOCEXCL does not stop a second
// opener with root's rights, so the process refuses itself a port it holds,
// whatever name leads to it.
class HeldDevices {
public:
    // False when the device is already in the set; the caller then owns no hold and must not
    // release one.
    static bool Hold(dev_t device) {
        std::lock_guard lock(Mutex());
        return Held().insert(device).second;
    }
    static void Release(dev_t device) {
        std::lock_guard lock(Mutex());
        Held().erase(device);
    }

private:
    // The mutex and the set are local statics, so they exist from their first use, whatever the
    // order in which other static objects are built.
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::set<dev_t>& Held() {
        static std::set<dev_t> held;
        return held;
    }
};

// Identifies the terminal by its device number, not its path, so a symbolic link and its target
// give the same value. Empty when the descriptor cannot be examined or is no character device.
std::optional<dev_t> DeviceOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return std::nullopt;
    return info.st_rdev;
}

// Maps a plain number to the termios constant, with B0 meaning "no such speed": 250000 is positive
// but has no case, so the constructor refuses it. B0 must not reach the driver, where it asks for
// a hang-up.
speed_t SpeedFor(int32_t baudRate) {
    switch (baudRate) {
        case 50: return B50;
        case 75: return B75;
        case 110: return B110;
        case 134: return B134;
        case 150: return B150;
        case 200: return B200;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 500000: return B500000;
        case 576000: return B576000;
        case 921600: return B921600;
        case 1000000: return B1000000;
        case 1152000: return B1152000;
        case 1500000: return B1500000;
        case 2000000: return B2000000;
        case 2500000: return B2500000;
        case 3000000: return B3000000;
        case 3500000: return B3500000;
        case 4000000: return B4000000;
        default: return B0;
    }
}

// Of the negative values only -1 passes. Zero is valid and makes a read take what is queued
// without waiting.
void CheckTimeout(int32_t milliseconds, const char* name) {
    if (milliseconds < 0 && milliseconds != SerialPort::InfiniteTimeout)
        throw ArgumentOutOfRangeException(name, "Timeout must be greater than or equal to zero, or -1 for infinite.");
}

}  // namespace

SerialPort::SerialPort(std::string portName, int32_t baudRate, Parity parity, int32_t dataBits, StopBits stopBits,
                       Services::IClock& clock)
    : portName_(std::move(portName)),
      baudRate_(baudRate),
      parity_(parity),
      dataBits_(dataBits),
      stopBits_(stopBits),
      clock_(&clock),
      shared_(std::make_shared<Shared>()) {
    if (portName_.empty()) throw ArgumentException("The PortName cannot be empty.", "PortName");
    // The name goes to open() as a C string, which would end at an embedded null character and so
    // name a different file.
    if (portName_.find('\0') != std::string::npos) throw ArgumentException("Invalid port name.", "PortName");
    if (baudRate_ <= 0) throw ArgumentOutOfRangeException("BaudRate", "Positive number required.");
    if (static_cast<int32_t>(parity_) < 0 || static_cast<int32_t>(parity_) > 4)
        throw ArgumentOutOfRangeException("Parity", "Enum value was out of legal range.");
    if (dataBits_ < 5 || dataBits_ > 8)
        throw ArgumentOutOfRangeException("DataBits", "Argument must be between 5 and 8.");
    // StopBits::None is 0 and fails here. OnePointFive is 3 and passes this range test, to be
    // refused by its own check further down.
    if (static_cast<int32_t>(stopBits_) < 1 || static_cast<int32_t>(stopBits_) > 3)
        throw ArgumentOutOfRangeException("StopBits", "Enum value was out of legal range.");
    // Settings the terminal driver cannot take are refused here, not by every
    // attempt to open the port, where they would pass for a port in use.
    if (SpeedFor(baudRate_) == B0)
        throw ArgumentOutOfRangeException("BaudRate",
                                          "The baud rate " + std::to_string(baudRate_) + " is not supported.");
    if (stopBits_ == StopBits::OnePointFive)
        throw ArgumentOutOfRangeException("StopBits", "One and a half stop bits are not supported.");
}

SerialPort::~SerialPort() { Close(); }

void SerialPort::SetHandshake(Handshake handshake) {
    if (handshake != Handshake::None)
        throw ArgumentOutOfRangeException("Handshake", "Enum value was out of legal range.");
}

void SerialPort::SetReadBufferSize(int32_t size) {
    if (size <= 0) throw ArgumentOutOfRangeException("ReadBufferSize", "Positive number required.");
    readBufferSize_ = size;
}

void SerialPort::SetWriteBufferSize(int32_t size) {
    if (size <= 0) throw ArgumentOutOfRangeException("WriteBufferSize", "Positive number required.");
    writeBufferSize_ = size;
}

void SerialPort::SetReadTimeout(int32_t milliseconds) {
    CheckTimeout(milliseconds, "ReadTimeout");
    readTimeout_ = milliseconds;
}

void SerialPort::SetWriteTimeout(int32_t milliseconds) {
    CheckTimeout(milliseconds, "WriteTimeout");
    writeTimeout_ = milliseconds;
}

bool SerialPort::DtrEnable() const {
    std::lock_guard<std::mutex> guard(controlMutex_);
    // This is the value last set, not the state of the line; on a port without modem lines it
    // still changes.
    return dtr_;
}

bool SerialPort::RtsEnable() const {
    std::lock_guard<std::mutex> guard(controlMutex_);
    return rts_;
}

bool SerialPort::HasModemLines() const {
    std::lock_guard<std::mutex> guard(controlMutex_);
    return modemLines_;
}

IO::FileDescriptor SerialPort::OpenFdOrThrow() const {
    // O_NONBLOCK keeps open() from waiting for a carrier and later keeps read() from stalling
    // while ReaderLoop holds the shared mutex. O_NOCTTY stops the port from becoming the
    // controlling terminal, and O_CLOEXEC keeps it out of programs started by this process.
    IO::FileDescriptor fd(::open(portName_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd) return fd;
    // Copied at once, because building the messages below may change errno.
    const int error = errno;
    switch (error) {
        case EACCES:
        case EPERM: throw Exception("Access to the port '" + portName_ + "' is denied.");
        case ENOENT:
        case ENODEV:
        case ENXIO: throw IOException("The port '" + portName_ + "' does not exist.");
        case EBUSY: throw IOException("The port '" + portName_ + "' is in use.");
        default: throw IOException("The port '" + portName_ + "' could not be opened: " + ErrnoText(error));
    }
}

void SerialPort::ConfigureTermios(int fd) const {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) throw IOException("'" + portName_ + "' is not a serial port.");
    ::cfmakeraw(&settings);
    // CLOCAL ignores the modem status lines, so a missing carrier does not block or end the
    // connection; CREAD turns the receiver on.
    settings.c_cflag |= CLOCAL | CREAD;
    // The fields are cleared before the switches below add bits to them. CSIZE is a field of
    // several bits, so adding CS7 to a CS8 left in place would still read as CS8.
    settings.c_cflag &= ~(CRTSCTS | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    switch (dataBits_) {
        case 5: settings.c_cflag |= CS5; break;
        case 6: settings.c_cflag |= CS6; break;
        case 7: settings.c_cflag |= CS7; break;
        default: settings.c_cflag |= CS8; break;
    }
    switch (parity_) {
        case Parity::None: break;
        case Parity::Odd: settings.c_cflag |= PARENB | PARODD; break;
        case Parity::Even: settings.c_cflag |= PARENB; break;
        // With CMSPAR the parity bit is constant, and PARODD then picks its value: set for mark
        // (1), clear for space (0).
        case Parity::Mark: settings.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case Parity::Space: settings.c_cflag |= PARENB | CMSPAR; break;
    }
    if (stopBits_ == StopBits::Two) settings.c_cflag |= CSTOPB;
    const speed_t speed = SpeedFor(baudRate_);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    // With at least one byte demanded, a non-blocking read of an empty queue fails with EAGAIN.
    // With VMIN at 0 it could return 0, which ReaderLoop takes for a device that has gone away.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
        throw IOException("The port '" + portName_ + "' rejected its settings: " + ErrnoText(errno));
}

// Everything that can refuse the port is done on local variables first, then the descriptor is
// stored, the shared state reset and the threads started. The control lock is held throughout, so
// two callers cannot both open it.
void SerialPort::Open() {
    std::lock_guard<std::mutex> guard(controlMutex_);
    if (fd_) throw InvalidOperationException("The port is already open.");
    IO::FileDescriptor fd = OpenFdOrThrow();
    IO::Pipe stop;
    std::optional<dev_t> held;
    try {
        if (!::isatty(fd.Get())) throw IOException("'" + portName_ + "' is not a serial port.");
        if (const auto device = DeviceOf(fd.Get())) {
            if (!HeldDevices::Hold(*device)) throw IOException("The port '" + portName_ + "' is in use.");
            // Set only after Hold has succeeded. When another port owns the device, held stays
            // empty and the handler below leaves that port's hold alone.
            held = device;
        }
        // A second opener fails with EBUSY while we hold the port.
        if (::ioctl(fd.Get(), TIOCEXCL) != 0)
            throw IOException("The port '" + portName_ + "' could not be reserved: " + ErrnoText(errno));
        ConfigureTermios(fd.Get());
        stop = IO::OpenPipe(O_CLOEXEC | O_NONBLOCK);
        if (!stop.Read) throw IOException("No pipe for the port's reader thread.");
        // The descriptor has to be in place before the next lines, since ApplyModemLine does
        // nothing without one. They bring the line states chosen while the port was closed to the
        // device.
        fd_ = std::move(fd);
        modemLines_ = true;
        ApplyModemLine(TIOCM_DTR, dtr_);
        ApplyModemLine(TIOCM_RTS, rts_);
    } catch (...) {
        // Left closed, so that another attempt can open it afresh.
        if (held) HeldDevices::Release(*held);
        stop = IO::Pipe();
        fd_.Reset();
        throw;
    }
    stopPipe_ = std::move(stop);

    std::uint64_t generation;
    {
        // The reset comes before the threads start, so they find no bytes, hang-up or pending
        // event from an earlier opening. The generation is only read here; Close is what advances
        // it.
        std::lock_guard<std::mutex> state(shared_->mutex);
        shared_->input.clear();
        shared_->hangup = false;
        shared_->eventPending = false;
        shared_->open = true;
        generation = shared_->generation;
    }
    reader_ = std::thread(&SerialPort::ReaderLoop, shared_, generation, fd_.Get(), stopPipe_.Read.Get());
    events_ = std::thread(&SerialPort::EventLoop, shared_, generation, clock_);
}

bool SerialPort::IsOpen() const {
    std::lock_guard<std::mutex> guard(controlMutex_);
    return static_cast<bool>(fd_);
}

// Takes the threads and descriptors out of the object under the control lock, then ends them
// outside it. A second call finds no descriptor and returns at once.
void SerialPort::Close() {
    std::thread reader;
    std::thread events;
    IO::FileDescriptor fd;
    IO::Pipe stopPipe;
    {
        std::lock_guard<std::mutex> guard(controlMutex_);
        if (!fd_) return;
        {
            // Both changes are made under the shared mutex, so a waiting read or thread cannot
            // miss them between testing its condition and going to sleep. Reads that wake up see
            // open as false and report a closed port.
            std::lock_guard<std::mutex> state(shared_->mutex);
            shared_->open = false;
            ++shared_->generation;
            shared_->input.clear();
        }
        shared_->cv.notify_all();
        shared_->eventCv.notify_all();
        const char stop = 1;
        // The reader may be asleep in poll() without a time limit, where the condition variable
        // cannot reach it; one byte in the pipe wakes it.
        [[maybe_unused]] const auto ignored = ::write(stopPipe_.Write.Get(), &stop, 1);
        reader = std::move(reader_);
        events = std::move(events_);
        fd = std::move(fd_);
        stopPipe = std::move(stopPipe_);
    }
    // The threads are awaited without the control lock: a data-received
    // handler that still writes to the port must find it closed, not wait for
    // this call to end.
    if (reader.joinable()) reader.join();
    // A handler that closes the port runs on the event thread; that thread
    // ends by itself once the handler returns.
    if (events.joinable()) {
        if (events.get_id() == std::this_thread::get_id())
            events.detach();
        else
            events.join();
    }
    // The device number is read from the descriptor, so this must precede the reset. The
    // descriptors are closed only after the reader has been joined, because it uses their bare
    // numbers, which the system could hand to another file.
    if (const auto device = DeviceOf(fd.Get())) HeldDevices::Release(*device);
    fd.Reset();
    stopPipe.Read.Reset();
    stopPipe.Write.Reset();
}

// Waits for room in the queue, then for bytes or a stop signal, and queues what it reads. Room is
// tested before the read, so the queue can pass the limit by less than one chunk: 65535 queued
// bytes plus a full chunk of 4096 make 69631.
void SerialPort::ReaderLoop(std::shared_ptr<Shared> shared, std::uint64_t generation, int fd, int stopFd) {
    uint8_t chunk[4096];
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->cv.wait(lock,
                            [&] { return shared->input.size() < kMaxQueued || shared->generation != generation; });
            if (shared->generation != generation) return;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (Varnok::IO::RetryInterrupted([&] { return ::poll(fds, 2, -1); }) < 0) break;
        // Tested before the port's own events, so closing wins over bytes that are still arriving.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) != 0) {
            ssize_t n;
            int error;
            {
                // Read and queued in one step, so that a discard of the input
                // finds these bytes either still in the kernel or queued.
                std::lock_guard<std::mutex> lock(shared->mutex);
                // The port may have been closed between poll() and this lock; without the test,
                // bytes would land in a queue that Close has just emptied.
                if (shared->generation != generation) return;
                n = ::read(fd, chunk, sizeof chunk);
                // Copied before unlocking and any later call can change errno.
                error = errno;
                if (n > 0) {
                    shared->input.insert(shared->input.end(), chunk, chunk + n);
                    shared->eventPending = true;
                }
            }
            if (n > 0) {
                shared->cv.notify_all();
                shared->eventCv.notify_all();
                continue;
            }
            // A discard may have emptied the kernel's queue after poll() reported bytes. That is
            // no failure, so the loop waits again.
            if (n < 0 && (error == EAGAIN || Varnok::IO::Interrupted(error))) continue;
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
            continue;
        }
        // End of file or a read error: the device has gone away.
        break;
    }
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Only the current opening is marked. Bytes queued before the hang-up stay readable, and
        // reads fail once they are used up.
        if (shared->generation == generation) shared->hangup = true;
    }
    shared->cv.notify_all();
}

// Calls the listeners once for whatever has arrived since the last call, not once per byte or
// chunk. When a quiet notice is set, it also waits for the pause after a delivery and calls them
// one more time.
void SerialPort::EventLoop(std::shared_ptr<Shared> shared, std::uint64_t generation, Services::IClock* clock) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    const auto woken = [&] { return shared->eventPending || shared->generation != generation; };
    // When the handlers last returned from bytes, while a quiet notice is owed.
    std::optional<Services::Milliseconds> lastDelivery;
    for (;;) {
        if (lastDelivery && shared->quietNotice) {
            // Measured from the handlers' return, so a listener that noted the
            // bytes' arrival in them finds the pause passed.
            const auto due = *lastDelivery + *shared->quietNotice + Services::Milliseconds(1);
            const auto now = clock->Now();
            if (now < due) clock->WaitFor(lock, shared->eventCv, due - now, woken);
        } else {
            shared->eventCv.wait(lock, woken);
        }
        if (shared->generation != generation) return;
        const bool bytes = shared->eventPending;
        // A wake-up with neither new bytes nor a completed pause calls nobody and goes back to
        // waiting.
        if (!bytes && !(lastDelivery && shared->quietNotice && clock->Now() > *lastDelivery + *shared->quietNotice))
            continue;
        // Cleared before the handlers run, so bytes that arrive meanwhile set it again and lead to
        // another call.
        shared->eventPending = false;
        // Handlers usually read from the port, and reading takes this mutex; holding it during the
        // call would deadlock them.
        lock.unlock();
        try {
            shared->dataReceived.Invoke();
        } catch (...) {
            // A failing handler must not end the notifications for the others.
        }
        lock.lock();
        if (shared->generation != generation) return;
        // Only a delivery of bytes starts the pause. After the quiet call it is reset, so silence
        // is reported once and not again until more bytes come.
        if (bytes)
            lastDelivery = clock->Now();
        else
            lastDelivery.reset();
    }
}

// With a read time-out of 500, a wait of 500 or 800 is bound by it and ends in an exception, while
// a wait of 200 ends in an empty result. An infinite time-out never binds.
bool SerialPort::TimeoutBinds(Services::Milliseconds wait) const {
    return readTimeout_ != InfiniteTimeout && wait >= Services::Milliseconds(readTimeout_);
}

// The caller holds the lock. A wait below zero is raised to zero, and zero skips waiting, so only
// what is already queued counts. The result depends on the queue alone: bytes left after a hang-up
// still give true, while a hang-up or close with an empty queue gives false.
bool SerialPort::WaitForInput(std::unique_lock<std::mutex>& lock, std::optional<Services::Milliseconds> wait) {
    const auto ready = [this] { return !shared_->input.empty() || shared_->hangup || !shared_->open; };
    Services::Milliseconds timeout(readTimeout_ != InfiniteTimeout ? readTimeout_ : -1);
    if (wait && !TimeoutBinds(*wait)) timeout = std::max(*wait, Services::Milliseconds(0));
    if (!ready() && timeout != Services::Milliseconds(0)) clock_->WaitFor(lock, shared_->cv, timeout, ready);
    return !shared_->input.empty();
}

// Needs the shared mutex held. The order matters: a closed port is reported as closed even if the
// device had also vanished, and a time-out is left only when neither applies.
void SerialPort::ThrowNoInput() const {
    if (!shared_->open) throw InvalidOperationException("The port is closed.");
    if (shared_->hangup) throw IOException("The port '" + portName_ + "' is no longer available.");
    throw TimeoutException();
}

// Expects the lock held and the range already checked. It returns without waiting for more, so a
// request for 10 bytes with 3 queued gives 3. It releases the lock itself, then wakes the reader
// thread, which may be paused on a full queue.
int32_t SerialPort::TakeInput(std::unique_lock<std::mutex>& lock, std::span<uint8_t> buffer, std::size_t offset,
                              std::size_t count) {
    const std::size_t n = std::min({count, shared_->input.size(), static_cast<std::size_t>(INT32_MAX)});
    std::copy_n(shared_->input.begin(), n, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    shared_->input.erase(shared_->input.begin(), shared_->input.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();
    shared_->cv.notify_all();
    return static_cast<int32_t>(n);
}

int32_t SerialPort::ReadByte() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (!shared_->open) throw InvalidOperationException("The port is closed.");
    if (!WaitForInput(lock)) ThrowNoInput();
    uint8_t value = 0;
    TakeInput(lock, std::span<uint8_t>(&value, 1), 0, 1);
    return value;
}

int32_t SerialPort::ReadByteWithin(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (!shared_->open) throw InvalidOperationException("The port is closed.");
    if (!WaitForInput(lock, wait)) {
        // An empty result is allowed only when the shorter wait ran out on a working port. The
        // value -1 cannot be mistaken for data, since bytes are returned as 0 to 255.
        if (TimeoutBinds(wait) || !shared_->open || shared_->hangup) ThrowNoInput();
        return -1;
    }
    uint8_t value = 0;
    TakeInput(lock, std::span<uint8_t>(&value, 1), 0, 1);
    return value;
}

int32_t SerialPort::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    // Written as a subtraction because offset + count could overflow. For a buffer of 10 and an
    // offset of 8 only 2 bytes remain, so a count of 3 is refused.
    if (offset > buffer.size() || count > buffer.size() - offset)
        throw ArgumentException("Offset and count exceed the buffer.", "count");
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (!shared_->open) throw InvalidOperationException("The port is closed.");
    // Comes after the open test, so an empty read on a closed port still throws, but before the
    // wait, so on an open port it never blocks.
    if (count == 0) return 0;
    if (!WaitForInput(lock)) ThrowNoInput();
    return TakeInput(lock, buffer, offset, count);
}

int32_t SerialPort::ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                               std::chrono::milliseconds wait) {
    if (offset > buffer.size() || count > buffer.size() - offset)
        throw ArgumentException("Offset and count exceed the buffer.", "count");
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (!shared_->open) throw InvalidOperationException("The port is closed.");
    if (count == 0) return 0;
    if (!WaitForInput(lock, wait)) {
        if (TimeoutBinds(wait) || !shared_->open || shared_->hangup) ThrowNoInput();
        return 0;
    }
    return TakeInput(lock, buffer, offset, count);
}

// Holds the control lock until the bytes have drained, so the bytes of two callers do not mix and
// Close cannot take the descriptor away halfway.
void SerialPort::Write(std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(controlMutex_);
    if (!fd_) throw InvalidOperationException("The port is closed.");
    const std::int64_t started = clock_->NowMilliseconds();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = Varnok::IO::RetryInterrupted(
            [&] { return ::write(fd_.Get(), bytes.data() + written, bytes.size() - written); });
        // The driver may accept only part: if 40 of 100 bytes are taken, the next attempt starts
        // at byte 40 with 60 left.
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN) throw IOException("Writing to '" + portName_ + "' failed: " + ErrnoText(errno));
        // Measured from the start of the call, so partial progress does not extend it. It is
        // tested only when the driver takes nothing.
        if (writeTimeout_ != InfiniteTimeout && clock_->NowMilliseconds() - started >= writeTimeout_)
            throw TimeoutException("The write timed out.");
        pollfd out{fd_.Get(), POLLOUT, 0};
        ::poll(&out, 1, kWritePollMilliseconds);
    }
    // Reply time-outs start once the bytes have left, not when they were queued.
    if (Varnok::IO::RetryInterrupted([&] { return ::tcdrain(fd_.Get()); }) != 0)
        throw IOException("Writing to '" + portName_ + "' failed: " + ErrnoText(errno));
}

void SerialPort::DiscardInBuffer() {
    std::lock_guard<std::mutex> guard(controlMutex_);
    if (!fd_) throw InvalidOperationException("The port is closed.");
    {
        // The kernel's queue and our own are emptied under one lock; otherwise the reader could
        // move old bytes from the first to the second between the two steps.
        std::lock_guard<std::mutex> state(shared_->mutex);
        ::tcflush(fd_.Get(), TCIFLUSH);
        shared_->input.clear();
    }
    // The reader may be paused on a full queue and has to learn that there is room again.
    shared_->cv.notify_all();
}

void SerialPort::DiscardOutBuffer() {
    std::lock_guard<std::mutex> guard(controlMutex_);
    if (!fd_) throw InvalidOperationException("The port is closed.");
    ::tcflush(fd_.Get(), TCOFLUSH);
}

int32_t SerialPort::BytesToRead() const {
    std::lock_guard<std::mutex> state(shared_->mutex);
    if (!shared_->open) throw InvalidOperationException("The port is closed.");
    // Counts the bytes the reader has queued, not those still in the kernel. The queue's limit
    // keeps the number well within 32 bits.
    return static_cast<int32_t>(shared_->input.size());
}

// The caller holds the control lock. Without an open descriptor this returns quietly, and Open
// applies the remembered setting later.
void SerialPort::ApplyModemLine(int line, bool enable) {
    if (!fd_ || !modemLines_) return;
    int bits = line;
    if (::ioctl(fd_.Get(), enable ? TIOCMBIS : TIOCMBIC, &bits) == 0) return;
    // A pseudo-terminal or a bare UART has no modem lines: nothing to set.
    if (errno == ENOTTY || errno == EINVAL) {
        // Ends further attempts for this opening; the next Open sets it back and tries again.
        modemLines_ = false;
        return;
    }
    throw IOException("Setting the modem lines of '" + portName_ + "' failed: " + ErrnoText(errno));
}

void SerialPort::SetDtrEnable(bool enable) {
    std::lock_guard<std::mutex> guard(controlMutex_);
    ApplyModemLine(TIOCM_DTR, enable);
    // Stored after the call, so the remembered value stays as it was when setting the line throws.
    dtr_ = enable;
}

void SerialPort::SetRtsEnable(bool enable) {
    std::lock_guard<std::mutex> guard(controlMutex_);
    ApplyModemLine(TIOCM_RTS, enable);
    rts_ = enable;
}

// The handler list lives in the shared state and Close does not clear it, so a registration
// carries over to the next opening.
DataReceivedToken SerialPort::AddDataReceived(std::function<void()> handler) {
    if (!handler) throw ArgumentNullException("handler");
    return shared_->dataReceived.Add(std::move(handler));
}

void SerialPort::RemoveDataReceived(DataReceivedToken token) { shared_->dataReceived.Remove(token); }

void SerialPort::SetQuietNotice(std::optional<std::chrono::milliseconds> pause) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->quietNotice = pause;
    }
    shared_->eventCv.notify_all();
}

}  // namespace Varnok::Communication::Serial
