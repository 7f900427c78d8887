#pragma once
// Finds the firmware image for an endpoint in the package "Latest.fwpkg"
// beside the program. Entries are read into memory and never extracted; an
// entry's name only selects its parser (by its extension). Images are not
// authenticated here: the endpoint checks the CRC and digest the file carries.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/services/ILog.hpp"
#include "endpoint/common/EndpointType.hpp"
#include "endpoint/firmware/BootloaderFile.hpp"
#include "endpoint/firmware/BootloaderFileParsers.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"

namespace Varnok::Communication::Teskar::Firmware {

class BootloaderFileLoader {
public:
    static constexpr std::string_view PackageName = "Latest.fwpkg";

    // The parser of an entry kind ("gwbin", "fwbin"; lower case, no dot).
    using ParserSource = std::function<std::unique_ptr<IBootloaderFileParser>(std::string_view kind)>;

    // The parsers of the two kinds, the invalid parser for any other.
    static std::unique_ptr<IBootloaderFileParser> DefaultParsers(std::string_view kind);

    // `programFolder` holds the package; the log must outlive the loader.
    BootloaderFileLoader(ParserSource parsers, std::filesystem::path programFolder, Services::ILog& log);

    // A missing package gives no files; a damaged archive fails (I/O error);
    // an image that does not parse is skipped with a warning.
    void LoadPackage();
    const std::vector<std::shared_ptr<BootloaderFile>>& Files() const;

    std::shared_ptr<BootloaderFile> DetermineUpdate(std::uint32_t productCode);
    std::shared_ptr<BootloaderFile> DetermineUpdate(EndpointType endpointType,
                                                    const Zel::Model::FirmwareVersion& currentVersion);
    // The gwbin of that hardware and major version with the highest minor
    // version (the last on ties); files without a hardware type never match.
    // Fails (invalid operation) before the package is loaded.
    std::shared_ptr<BootloaderFile> FindLegacyFile(std::uint8_t majorVersion, HardwareType hardwareType) const;

private:
    void EnsureLoaded();

    ParserSource parsers_;
    std::filesystem::path programFolder_;
    Services::ILog& log_;
    std::optional<std::vector<std::shared_ptr<BootloaderFile>>> bootloaderFiles_;
};

}  // namespace Varnok::Communication::Teskar::Firmware
