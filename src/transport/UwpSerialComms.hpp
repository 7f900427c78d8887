#pragma once
// Lists the serial ports of this machine that can be opened right now.
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace Varnok::Communication::UWP {

// A serial device the kernel lists with hardware behind it, found without opening it.
struct SerialDeviceEntry {
    std::string KernelName;                      // "ttyUSB0"
    std::filesystem::path Node;                  // devRoot / KernelName
    std::optional<std::filesystem::path> Alias;  // its stable link in devRoot/serial/by-id
};

// The devices under sysRoot/class/tty that have a device behind them (not
// consoles, pseudo-terminals or empty legacy UART slots), in the kernel's
// device-name order. IOException when the folder cannot be read at all.
std::vector<SerialDeviceEntry> ListSerialDevices(const std::filesystem::path& sysRoot,
                                                 const std::filesystem::path& devRoot);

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
