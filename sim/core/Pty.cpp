#include "sim/core/Pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

namespace Varnok::Testing {

namespace {
[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }
}  // namespace

Pty::Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) Fail("posix_openpt");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        Fail("pty slave");
    }
    slaveName_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
    if (holder_ >= 0) ::close(holder_);
    CloseMaster();
}

std::vector<uint8_t> Pty::Read(std::size_t count, int timeoutMilliseconds) {
    std::vector<uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (bytes.size() < count && master_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd in{master_, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(left)) <= 0) continue;
        uint8_t chunk[512];
        const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // EIO while no slave is open: wait for it.
            ::poll(nullptr, 0, 1);
        }
    }
    return bytes;
}

std::vector<uint8_t> Pty::ReadAvailable(std::size_t count, std::chrono::microseconds wait) {
    std::vector<uint8_t> bytes;
    if (master_ < 0 || count == 0) return bytes;
    const auto micros = std::max<std::int64_t>(wait.count(), 0);
    const timespec timeout{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
    pollfd in{master_, POLLIN, 0};
    if (::ppoll(&in, 1, &timeout, nullptr) <= 0) return bytes;
    bytes.resize(count);
    const ssize_t n = ::read(master_, bytes.data(), count);
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // EIO while no slave is open: nothing can come before the wait is over.
        ::ppoll(nullptr, 0, &timeout, nullptr);
    }
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

void Pty::Write(std::span<const uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            Fail("pty write");
        } else {
            pollfd out{master_, POLLOUT, 0};
            ::poll(&out, 1, 100);
        }
    }
}

void Pty::Write(std::initializer_list<uint8_t> bytes) { Write(std::span<const uint8_t>(bytes.begin(), bytes.size())); }

void Pty::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

int Pty::OpenHolder() {
    if (holder_ >= 0) throw std::logic_error("the pty is already held");
    holder_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (holder_ < 0) Fail("pty holder");
    return holder_;
}

void Pty::HoldExclusively() {
    if (::ioctl(OpenHolder(), TIOCEXCL) != 0) Fail("TIOCEXCL");
}

void Pty::HoldWithLock() {
    if (::flock(OpenHolder(), LOCK_EX | LOCK_NB) != 0) Fail("flock");
}

}  // namespace Varnok::Testing
