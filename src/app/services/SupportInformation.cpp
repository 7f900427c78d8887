/*
 * Builds two compact JSON answers: one on the package, the system and its serial devices, the
 * other on what a store knows of the product. The kernel release is packed into one decimal
 * number, which the support answer splits again, so that answer relies on the platform interface
 * alone. Package version and kernel release go through the same parser, which stops quietly at the
 * first thing that is not a number. No state is kept between calls.
 */
#include "app/services/SupportInformation.hpp"

#include <sys/utsname.h>

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/modules/ComPortModule.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "settings/SettingsModel.hpp"

namespace Varnok::Ostrel::HostServices {

namespace {

using JsonValue = nlohmann::ordered_json;

// The leading dotted decimal numbers of a text, at most four.
std::vector<std::uint64_t> LeadingNumbers(std::string_view text) {
    std::vector<std::uint64_t> numbers;
    // A part must start with a digit, so "6.1.0-18-amd64" yields 6, 1, 0 and ends at the hyphen,
    // and "1.x" yields 1. Text without a leading digit gives an empty list, not an error.
    while (numbers.size() < 4 && !text.empty() && Text::Ascii::IsDigit(text.front())) {
        std::uint64_t value = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Too many digits for 64 bits: the part keeps what the packing keeps.
        if (error != std::errc()) value = 0xFFFF;
        numbers.push_back(value);
        text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
        while (!text.empty() && Text::Ascii::IsDigit(text.front())) text.remove_prefix(1);
        if (text.empty() || text.front() != '.') break;
        text.remove_prefix(1);
    }
    return numbers;
}

std::string VersionText(const PackageVersionParts& v) {
    return fmt::format("{}.{}.{}.{}", v.Major, v.Minor, v.Build, v.Revision);
}

}  // namespace

std::string LinuxPlatformInformation::PackageDisplayName() { return "ostrel"; }

PackageVersionParts LinuxPlatformInformation::PackageVersion() {
    const auto numbers = LeadingNumbers(Models::SettingsModel().version());
    PackageVersionParts parts;
    std::uint16_t* slots[] = {&parts.Major, &parts.Minor, &parts.Build, &parts.Revision};
    // LeadingNumbers returns at most four numbers, which keeps i inside slots. Missing parts stay
    // 0, and 70000 would become 4464, its low 16 bits.
    for (std::size_t i = 0; i < numbers.size(); ++i) *slots[i] = static_cast<std::uint16_t>(numbers[i] & 0xFFFF);
    return parts;
}

std::string LinuxPlatformInformation::InstalledLocation() { return installedLocation_.string(); }

std::string LinuxPlatformInformation::DeviceFamily() { return "Linux"; }

std::string LinuxPlatformInformation::DeviceFamilyVersion() {
    utsname name{};
    if (::uname(&name) != 0) throw IOException("The kernel release could not be read.");
    return PackedVersion(name.release);
}

std::string LinuxPlatformInformation::PackedVersion(const std::string& release) {
    const auto numbers = LeadingNumbers(release);
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < 4; ++i) packed = (packed << 16) | (i < numbers.size() ? numbers[i] & 0xFFFF : 0);
    return std::to_string(packed);
}

std::string SupportInformation::FourPartVersion(const std::string& decimal) {
    std::uint64_t v = 0;
    const auto [stop, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), v);
    // The comparison with stop refuses trailing characters: "12a" throws although 12 was read. A
    // sign, a leading space or a value beyond 64 bits fails as well.
    if (decimal.empty() || error != std::errc() || stop != decimal.data() + decimal.size())
        throw FormatException(fmt::format("The device family version '{}' is not a decimal number.", decimal));
    return fmt::format("{}.{}.{}.{}", v >> 48, (v >> 32) & 0xFFFF, (v >> 16) & 0xFFFF, v & 0xFFFF);
}

std::string SupportInformation::Json(IPlatformInformation& platform, Modules::ISerialDeviceEnumerator& devices) {
    // Worked out before the devices are enumerated, so an unusable version ends the call early.
    const std::string osVersion = FourPartVersion(platform.DeviceFamilyVersion());
    JsonValue list = JsonValue::array();
    for (const auto& device : devices.FindAll()) {
        std::optional<std::string> port;
        try {
            port = devices.PortName(device);
        } catch (const std::exception&) {
            // A device that cannot be probed is still listed.
        }
        // "Properties" holds JSON text inside a string, not a nested object, so a reader has to
        // parse it a second time. The port is null when probing failed or gave none.
        const JsonValue properties{{"PortName", port ? JsonValue(*port) : JsonValue(nullptr)}};
        list.push_back(
            JsonValue{{"Id", device.Id},
                      {"Name", device.Name},
                      {"Kind", 1},
                      {"EnclosureLocation", nullptr},
                      {"Properties", properties.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}});
    }
    const JsonValue answer{
        {"Package",
         {{"DisplayName", platform.PackageDisplayName()},
          {"Version", VersionText(platform.PackageVersion())},
          {"InstalledLocation", platform.InstalledLocation()}}},
        {"Os", {{"DeviceFamily", platform.DeviceFamily()}, {"Version", osVersion}, {"Devices", list}}}};
    // With the replace handler, invalid UTF-8 in a device name or path becomes the replacement
    // character; the default handler would throw and lose the whole answer.
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string StoreInformation::UpdatesJson(const std::optional<std::vector<std::string>>& updates,
                                          const std::optional<StoreProduct>& product) {
    // Without a product both links are the bare prefixes, while "productId" and "linkUri" are
    // null.
    const std::string id = product ? product->StoreId : std::string();
    const JsonValue answer{{"hasUpdates", updates && !updates->empty()},
                           {"productId", product ? JsonValue(product->StoreId) : JsonValue(nullptr)},
                           {"linkUri", product ? JsonValue(product->LinkUri) : JsonValue(nullptr)},
                           {"storeProtocolLink", StoreWebPrefix + id},
                           {"storeUrl", StoreProtocolPrefix + id}};
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Varnok::Ostrel::HostServices
