#pragma once
// A pseudo-terminal for serial tests: the code under test opens the slave by
// name as it would a serial port; the test plays the device on the master.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Varnok::Testing {

class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // "/dev/pts/N".
    const std::string& SlaveName() const { return slaveName_; }
    int MasterFd() const { return master_; }

    // Up to `count` bytes, waiting at most `timeoutMilliseconds` of real time
    // for them (a bound for a broken test, not a time the test relies on).
    std::vector<uint8_t> Read(std::size_t count, int timeoutMilliseconds = 2000);
    // What is there, up to `count` bytes, waiting at most `wait` for the first
    // of them: a paced line reads as the bytes come.
    std::vector<uint8_t> ReadAvailable(std::size_t count, std::chrono::microseconds wait);
    void Write(std::span<const uint8_t> bytes);
    void Write(std::initializer_list<uint8_t> bytes);
    // The slave side then sees the device hang up.
    void CloseMaster();

    // Another program holding the slave, in one of the two usual ways: the
    // terminal's exclusive mode (as our serial port does) or an advisory lock.
    void HoldExclusively();
    void HoldWithLock();

private:
    int OpenHolder();

    int master_ = -1;
    int holder_ = -1;
    std::string slaveName_;
};

}  // namespace Varnok::Testing
