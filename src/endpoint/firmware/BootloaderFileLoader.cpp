/*
 * Loads the firmware package into a list of parsed images and picks the one that suits an
 * endpoint. LoadPackage walks the zip entries, asks the parser source for a parser by extension,
 * reads the entry whole and keeps what the parser returns. Both DetermineUpdate overloads load the
 * package on first use, then search that list either by product code or by hardware and major
 * version. The images are shared with the callers, including the position of their Data stream,
 * and a null result means that no image fits.
 */
#include "endpoint/firmware/BootloaderFileLoader.hpp"

#include <map>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <zip.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Communication::Teskar::Firmware {

namespace {

using ZipArchive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// Takes the extension after the last dot of the last path part, in lower case because parser kinds
// are compared exactly: "v1.2/Image.GWBIN" gives "gwbin". Cutting the folders off first keeps a
// dot in a folder name from counting, so "v1.2/readme" gives an empty kind.
std::string KindOf(std::string_view entryName) {
    const auto slash = entryName.find_last_of("/\\");
    const auto base = slash == std::string_view::npos ? entryName : entryName.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    std::string kind;
    if (dot == std::string_view::npos) return kind;
    for (const char c : base.substr(dot + 1)) kind.push_back(Text::Ascii::ToLower(c));
    return kind;
}

std::vector<std::uint8_t> ReadEntry(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known here because it fixes the buffer length and the end of the read loop.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw IOException(fmt::format("Firmware package entry {} cannot be read", index));
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!entry) throw IOException(fmt::format("Firmware package entry {} cannot be opened", index));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size));
    zip_uint64_t total = 0;
    // zip_fread may return fewer bytes than asked for, so reading goes on until the announced size
    // is reached. An early end leaves the loop and is caught by the check of the total below.
    while (total < stat.size) {
        const auto read = zip_fread(entry.get(), bytes.data() + total, stat.size - total);
        if (read < 0) throw IOException(fmt::format("Firmware package entry {} is damaged", index));
        if (read == 0) break;
        total += static_cast<zip_uint64_t>(read);
    }
    if (total != stat.size) throw IOException(fmt::format("Firmware package entry {} is damaged", index));
    return bytes;
}

// Endpoint type to the hardware of its legacy images; other types have none.
const std::map<std::int32_t, HardwareType>& LegacyFileSelectors() {
    using H = HardwareType;
    // Types 9 and 12 are absent, so a lookup for them finds nothing and DetermineUpdate returns
    // null.
    static const std::map<std::int32_t, HardwareType> table{
        {0, H::QXN},         {1, H::Encoder},  {2, H::Gas},        {3, H::Encoder},    {4, H::Encoder},
        {5, H::GasRemote},   {6, H::Encoder},  {7, H::ReedSwitch}, {8, H::Encoder},    {10, H::QXN},
        {11, H::Encoder},    {13, H::Encoder}, {14, H::Encoder},   {15, H::GasRemote}, {16, H::Encoder},
        {17, H::ReedSwitch}, {18, H::Encoder},
    };
    return table;
}

}  // namespace

std::unique_ptr<IBootloaderFileParser> BootloaderFileLoader::DefaultParsers(std::string_view kind) {
    if (kind == "gwbin") return std::make_unique<GwbinBootloaderFileParser>();
    if (kind == "fwbin") return std::make_unique<FwbinBootloaderFileParser>();
    return std::make_unique<InvalidBootloaderFileParser>();
}

// An empty parser source is replaced by DefaultParsers, so LoadPackage can call parsers_ without a
// check.
BootloaderFileLoader::BootloaderFileLoader(ParserSource parsers, std::filesystem::path programFolder,
                                           Services::ILog& log)
    : parsers_(parsers ? std::move(parsers) : ParserSource(&DefaultParsers)),
      programFolder_(std::move(programFolder)),
      log_(log) {}

void BootloaderFileLoader::LoadPackage() {
    // Images gather in a local list and reach bootloaderFiles_ only at the end, so a load that
    // throws leaves the earlier state untouched. If nothing was loaded before, the next
    // EnsureLoaded tries again.
    std::vector<std::shared_ptr<BootloaderFile>> files;
    const auto package = programFolder_ / std::string(PackageName);
    std::error_code missing;
    // The error_code overload does not throw, so a path that cannot be examined counts as missing.
    // The stored list is then empty but set, which keeps EnsureLoaded from looking again.
    if (!std::filesystem::is_regular_file(package, missing)) {
        bootloaderFiles_ = std::move(files);
        return;
    }
    int error = 0;
    ZipArchive archive(zip_open(package.string().c_str(), ZIP_RDONLY, &error), &zip_discard);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        // The error text belongs to `details`, so it is copied into the message before
        // zip_error_fini releases it.
        const std::string message =
            fmt::format("The firmware package cannot be opened: {}", zip_error_strerror(&details));
        zip_error_fini(&details);
        throw IOException(message);
    }
    const auto count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), 0);
        const std::string entryName = name ? name : "";
        const auto parser = parsers_(KindOf(entryName));
        if (!parser) continue;
        // Reading stays outside the try block: a damaged entry ends the whole load, whereas an
        // image that fails to parse costs only itself.
        const auto bytes = ReadEntry(archive.get(), static_cast<zip_uint64_t>(index));
        try {
            if (auto file = parser->Parse(bytes)) files.push_back(std::move(file));
        } catch (const Exception& e) {
            log_.Warn(fmt::format("Skipping firmware image \"{}\": {}", entryName, e.what()));
        }
    }
    bootloaderFiles_ = std::move(files);
}

// The reference is to the loader's own list, and a later LoadPackage replaces its elements.
const std::vector<std::shared_ptr<BootloaderFile>>& BootloaderFileLoader::Files() const {
    if (!bootloaderFiles_) throw InvalidOperationException("The firmware package has not been loaded");
    return *bootloaderFiles_;
}

void BootloaderFileLoader::EnsureLoaded() {
    if (!bootloaderFiles_) LoadPackage();
}

std::shared_ptr<BootloaderFile> BootloaderFileLoader::DetermineUpdate(std::uint32_t productCode) {
    EnsureLoaded();
    // These codes carry a legacy image's major version in the second byte and its hardware in the
    // low four bits: 0x102 is major version 1 with HardwareType 2, Gas. The last digit stops at 4,
    // so WMBus is not reachable this way.
    if ((productCode >= 0x100 && productCode <= 0x104) || (productCode >= 0x200 && productCode <= 0x204))
        return FindLegacyFile(static_cast<std::uint8_t>(productCode >> 8),
                              static_cast<HardwareType>(productCode & 0xF));
    std::shared_ptr<BootloaderFile> best;
    for (const auto& file : Files()) {
        // The type test must come first: gwbin images have no "ProductCode", and Get would throw
        // for them.
        if (file->Type != BootloaderFileType::Fwbin || file->Get<std::uint32_t>("ProductCode") != productCode) continue;
        // With >= the later package entry wins when revisions are equal.
        if (!best || file->Revision >= best->Revision) best = file;
    }
    return best;
}

std::shared_ptr<BootloaderFile> BootloaderFileLoader::DetermineUpdate(
    EndpointType endpointType, const Zel::Model::FirmwareVersion& currentVersion) {
    EnsureLoaded();
    const auto type = static_cast<std::int32_t>(currentVersion.Type);
    // Type 2 with version 2.12 or 2.13 is treated like type 0, so the endpoint type picks its
    // hardware. Any other non-zero type gets a WMBus image of its own major version.
    const bool zelRadio =
        type == 2 && currentVersion.Major == 2 && (currentVersion.Minor == 12 || currentVersion.Minor == 13);
    if (type != 0 && !zelRadio) return FindLegacyFile(currentVersion.Major, HardwareType::WMBus);
    const auto& selectors = LegacyFileSelectors();
    const auto found = selectors.find(static_cast<std::int32_t>(endpointType));
    if (found == selectors.end()) return nullptr;
    return FindLegacyFile(currentVersion.Major, found->second);
}

std::shared_ptr<BootloaderFile> BootloaderFileLoader::FindLegacyFile(std::uint8_t majorVersion,
                                                                     HardwareType hardwareType) const {
    std::shared_ptr<BootloaderFile> best;
    for (const auto& file : Files()) {
        // The gwbin parser sets "HardwareType" only when the header text names one, while it
        // always sets both version keys, so this is the only key tested before Get.
        if (file->Type != BootloaderFileType::Gwbin || !file->Contains("HardwareType")) continue;
        if (file->Get<HardwareType>("HardwareType") != hardwareType ||
            file->Get<std::uint8_t>("MajorVersion") != majorVersion)
            continue;
        if (!best || file->Get<std::uint8_t>("MinorVersion") >= best->Get<std::uint8_t>("MinorVersion")) best = file;
    }
    return best;
}

}  // namespace Varnok::Communication::Teskar::Firmware
