#pragma once
// A pseudo-terminal for serial tests: the code under test opens the slave by
// name as it would a serial port; the test plays the device on the master.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/io/FileDescriptor.hpp"

namespace Varnok::Testing {

class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // "/dev/pts/N".
    const std::string& SlaveName() const { return slaveName_; }
    int MasterFd() const { return master_.Get(); }

    // Up to `count` bytes, waiting at most `timeoutMilliseconds` of real time
    // for them (a bound for a broken test, not a time the test relies on).
    std::vector<uint8_t> Read(std::size_t count, int timeoutMilliseconds = 2000);
    // What is there, up to `count` bytes, waiting at most `wait` for the first
    // of them (none: until they come): a paced line reads as the bytes come.
    // It returns early, empty, when woken or when a peer opens the slave. While
    // no peer has the slave open it sleeps until one does: it never spins.
    std::vector<uint8_t> ReadAvailable(std::size_t count, std::optional<std::chrono::microseconds> wait);
    // Ends the wait of a ReadAvailable on another thread, or the next one.
    void Wake();
    // Wakes a read as Wake does and ends a write's wait too, until Resume: a
    // device thread that is told to stop stops at once.
    void Stop();
    void Resume();
    // How often a read or a write has come back from waiting: a loop that
    // spins shows here.
    std::size_t Wakeups() const { return wakeups_.load(); }
    // With no peer on the slave the bytes are lost, as on a line with nobody on
    // it; a peer that does not read holds them at most `WriteWait` (or until
    // Stop), then what does not fit is lost, as a serial line's overrun.
    void Write(std::span<const uint8_t> bytes);
    void Write(std::initializer_list<uint8_t> bytes);
    // The slave side then sees the device hang up.
    void CloseMaster();

    // Another program holding the slave, in one of the two usual ways: the
    // terminal's exclusive mode (as our serial port does) or an advisory lock.
    void HoldExclusively();
    void HoldWithLock();

    static constexpr std::chrono::milliseconds WriteWait{5000};

private:
    int OpenHolder();
    // Waits for the master to be readable (or writable), a wake-up or a peer's
    // open, at most `timeout` (none: without limit); true when the master is ready.
    bool Wait(short events, const timespec* timeout);

    Varnok::IO::FileDescriptor master_;
    Varnok::IO::FileDescriptor wake_;
    Varnok::IO::FileDescriptor opened_;
    std::atomic<std::size_t> wakeups_{0};
    std::atomic<bool> stopping_{false};
    Varnok::IO::FileDescriptor holder_;
    std::string slaveName_;
};

}  // namespace Varnok::Testing
