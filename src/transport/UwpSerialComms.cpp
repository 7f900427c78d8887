#include "transport/UwpSerialComms.hpp"

#include "core/text/Ascii.hpp"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"

namespace Varnok::Communication::UWP {

namespace fs = std::filesystem;

namespace {

// "ttyS2" sorts before "ttyS10".
bool KernelNameLess(const std::string& a, const std::string& b) {
    const auto split = [](const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && Text::Ascii::IsDigit(name[digits - 1])) --digits;
        const std::string stem = name.substr(0, digits);
        const std::string number = name.substr(digits);
        return std::pair{stem, number};
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB) return stemA < stemB;
    if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
    return numberA < numberB;
}

// Whether the node opens as a serial device that nobody else holds.
bool CanOpen(const fs::path& node) {
    const IO::FileDescriptor fd(::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // EBUSY: held exclusively by another program; EACCES: refused.
    if (!fd) return false;
    if (::isatty(fd.Get()) == 0) return false;
    // Exclusive mode does not stop a privileged opener, so ask for it as well.
    int exclusive = 0;
    if (::ioctl(fd.Get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0) return false;
    // Some programs mark a port as theirs with an advisory lock instead.
    if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) return false;
    ::flock(fd.Get(), LOCK_UN);
    // The legacy UART driver registers its ports whether or not a chip is there.
    serial_struct info{};
    if (::ioctl(fd.Get(), TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN) return false;
    return true;
}

// Kernel name -> stable alias, e.g. "ttyUSB0" -> ".../serial/by-id/usb-FTDI_...".
std::map<std::string, fs::path> Aliases(const fs::path& devRoot) {
    std::map<std::string, fs::path> aliases;
    std::error_code ec;
    std::vector<fs::path> links;
    for (fs::directory_iterator it(devRoot / "serial" / "by-id", ec), end; !ec && it != end; it.increment(ec)) {
        links.push_back(it->path());
    }
    std::sort(links.begin(), links.end());
    for (const auto& link : links) {
        std::error_code linkError;
        const auto target = fs::read_symlink(link, linkError);
        if (linkError || target.filename().empty()) continue;
        aliases.emplace(target.filename().string(), link);
    }
    return aliases;
}

// The serial core reports a legacy UART slot without a chip as type 0.
bool IsEmptyUartSlot(const fs::path& ttyEntry) {
    std::ifstream in(ttyEntry / "type");
    int type = -1;
    return in && (in >> type) && type == 0;
}

std::vector<std::string> Enumerate(const fs::path& sysRoot, const fs::path& devRoot) {
    std::vector<std::string> ports;
    for (const auto& device : ListSerialDevices(sysRoot, devRoot)) {
        try {
            if (!CanOpen(device.Node)) continue;
            ports.push_back(device.Alias ? device.Alias->string() : device.Node.string());
        } catch (...) {
            // One unusable device must not hide the others.
        }
    }
    return ports;
}

}  // namespace

std::vector<SerialDeviceEntry> ListSerialDevices(const fs::path& sysRoot, const fs::path& devRoot) {
    std::vector<std::string> names;
    try {
        for (const auto& entry : fs::directory_iterator(sysRoot / "class" / "tty")) {
            // Virtual consoles and pseudo-terminals have no device behind them.
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(entry.path() / "device", ec))) continue;
            if (IsEmptyUartSlot(entry.path())) continue;
            names.push_back(entry.path().filename().string());
        }
    } catch (const fs::filesystem_error& e) {
        throw IOException(std::string("Unable to enumerate the serial devices: ") + e.what());
    }
    std::sort(names.begin(), names.end(), KernelNameLess);

    const auto aliases = Aliases(devRoot);
    std::vector<SerialDeviceEntry> devices;
    for (const auto& name : names) {
        const auto alias = aliases.find(name);
        devices.push_back(
            {name, devRoot / name, alias != aliases.end() ? std::optional<fs::path>(alias->second) : std::nullopt});
    }
    return devices;
}

UwpSerialComms::UwpSerialComms() : UwpSerialComms("/sys", "/dev") {}

UwpSerialComms::UwpSerialComms(fs::path sysRoot, fs::path devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

std::future<std::vector<std::string>> UwpSerialComms::GetUnusedComports() const {
    return std::async(std::launch::async,
                      [sysRoot = sysRoot_, devRoot = devRoot_] { return Enumerate(sysRoot, devRoot); });
}

}  // namespace Varnok::Communication::UWP
