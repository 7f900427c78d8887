#pragma once
// Lists the serial ports of this machine that can be opened right now.
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace Varnok::Communication::UWP {

class UwpSerialComms {
public:
    // Enumerates the machine's own /sys and /dev.
    UwpSerialComms();
    // Enumerates the trees under other roots (they stand in for /sys and /dev).
    UwpSerialComms(std::filesystem::path sysRoot, std::filesystem::path devRoot);

    // Completes with the names of the serial devices that are backed by real
    // hardware and not held by another program, in the kernel's device-name
    // order. A device with a stable alias in /dev/serial/by-id is named by
    // that alias, any other by its /dev node. A failure to enumerate at all
    // completes the future with an IOException.
    std::future<std::vector<std::string>> GetUnusedComports() const;

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path devRoot_;
};

}  // namespace Varnok::Communication::UWP
