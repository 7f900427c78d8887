#include "sim/core/Pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace Varnok::Testing {

namespace {
[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void Drain(int fd) {
    if (fd < 0) return;
    std::uint8_t sink[512];
    while (::read(fd, sink, sizeof sink) > 0) {
    }
}

timespec Timespec(std::chrono::nanoseconds wait) {
    const auto nanos = std::max<std::int64_t>(wait.count(), 0);
    return timespec{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
}
}  // namespace

Pty::Pty() {
    // A constructor that fails closes what it opened with its members.
    master_.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_) Fail("posix_openpt");
    const int master = master_.Get();
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
        Fail("pty slave");
    slaveName_ = name;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    wake_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) Fail("eventfd");
    // The master cannot tell when a peer opens the slave; the slave's own open events can.
    opened_.Reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (opened_ && ::inotify_add_watch(opened_.Get(), slaveName_.c_str(), IN_OPEN) < 0) opened_.Reset();
}

Pty::~Pty() {
    holder_.Reset();
    CloseMaster();
    opened_.Reset();
}

void Pty::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake_.Get(), &one, sizeof one);
}

void Pty::Stop() {
    stopping_ = true;
    Wake();
}

void Pty::Resume() { stopping_ = false; }

bool Pty::Wait(short events, const timespec* timeout) {
    if (!master_) return false;
    // Opens before this wait are past: only a later one ends a hang-up.
    Drain(opened_.Get());
    pollfd fds[2]{{master_.Get(), events, 0}, {wake_.Get(), POLLIN, 0}};
    const int ready = ::ppoll(fds, 2, timeout, nullptr);
    ++wakeups_;
    if (ready <= 0) return false;
    if ((fds[1].revents & POLLIN) != 0) {
        Drain(wake_.Get());
        return false;
    }
    if ((fds[0].revents & events) != 0) return true;
    if ((fds[0].revents & POLLHUP) == 0) return false;
    // No peer on the slave: the master would report the hang-up at once, over
    // and over. Sleep until a peer opens the slave, a wake-up or the time-out.
    pollfd idle[2]{{opened_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
    // Without open events (no inotify) a peer is looked for now and then.
    const timespec now_and_then{0, 20000000};
    ::ppoll(opened_ ? idle : idle + 1, opened_ ? 2 : 1,
            opened_ || (timeout != nullptr && timeout->tv_sec == 0 && timeout->tv_nsec < now_and_then.tv_nsec)
                ? timeout
                : &now_and_then,
            nullptr);
    ++wakeups_;
    if ((idle[1].revents & POLLIN) != 0) Drain(wake_.Get());
    return false;
}

std::vector<uint8_t> Pty::Read(std::size_t count, int timeoutMilliseconds) {
    std::vector<uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (bytes.size() < count && master_) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds(0)) break;
        const auto more = ReadAvailable(count - bytes.size(), std::chrono::ceil<std::chrono::microseconds>(left));
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
}

std::vector<uint8_t> Pty::ReadAvailable(std::size_t count, std::optional<std::chrono::microseconds> wait) {
    std::vector<uint8_t> bytes;
    if (!master_ || count == 0) return bytes;
    const auto timeout = wait ? std::optional(Timespec(*wait)) : std::nullopt;
    if (!Wait(POLLIN, timeout ? &*timeout : nullptr)) return bytes;
    bytes.resize(count);
    const ssize_t n = ::read(master_.Get(), bytes.data(), count);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

void Pty::Write(std::span<const uint8_t> bytes) {
    // A wake-up meant for the reader that arrives while writing is handed on after.
    bool handOn = false;
    std::size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + WriteWait;
    while (written < bytes.size() && !stopping_) {
        const ssize_t n = ::write(master_.Get(), bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) Fail("pty write");
        // Full: the peer has not read what it was sent, or there is no peer.
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds(0)) break;
        pollfd fds[2]{{master_.Get(), POLLOUT, 0}, {wake_.Get(), POLLIN, 0}};
        const auto timeout = Timespec(left);
        ::ppoll(fds, 2, &timeout, nullptr);
        ++wakeups_;
        if ((fds[1].revents & POLLIN) != 0) {
            Drain(wake_.Get());
            handOn = true;
        }
        if ((fds[0].revents & POLLOUT) == 0 && (fds[0].revents & POLLHUP) != 0) break;
    }
    if (handOn) Wake();
}

void Pty::Write(std::initializer_list<uint8_t> bytes) { Write(std::span<const uint8_t>(bytes.begin(), bytes.size())); }

void Pty::CloseMaster() { master_.Reset(); }

int Pty::OpenHolder() {
    if (holder_) throw std::logic_error("the pty is already held");
    holder_.Reset(::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!holder_) Fail("pty holder");
    return holder_.Get();
}

void Pty::HoldExclusively() {
    if (::ioctl(OpenHolder(), TIOCEXCL) != 0) Fail("TIOCEXCL");
}

void Pty::HoldWithLock() {
    if (::flock(OpenHolder(), LOCK_EX | LOCK_NB) != 0) Fail("flock");
}

}  // namespace Varnok::Testing
