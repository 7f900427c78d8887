#pragma once
// What support staff ask for (the package, the system, the serial devices
// present) and what the application store knows of the product. This build
// runs outside any store: no updates, no product.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnok::Ostrel::Modules {
class ISerialDeviceEnumerator;
}

namespace Varnok::Ostrel::HostServices {

struct PackageVersionParts {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;
};

class IPlatformInformation {
public:
    virtual ~IPlatformInformation() = default;
    virtual std::string PackageDisplayName() = 0;
    virtual PackageVersionParts PackageVersion() = 0;
    // The full path of the installation folder.
    virtual std::string InstalledLocation() = 0;
    virtual std::string DeviceFamily() = 0;
    // The device family's version as the platform gives it: a decimal text of
    // four 16-bit parts, the most significant first.
    virtual std::string DeviceFamilyVersion() = 0;
};

// This process on Linux: the package is "ostrel" at the version the host
// was built as, installed in the given folder; the family "Linux" at the
// kernel release's leading numbers.
class LinuxPlatformInformation final : public IPlatformInformation {
public:
    explicit LinuxPlatformInformation(std::filesystem::path installedLocation)
        : installedLocation_(std::move(installedLocation)) {}

    std::string PackageDisplayName() override;
    PackageVersionParts PackageVersion() override;
    std::string InstalledLocation() override;
    std::string DeviceFamily() override;
    std::string DeviceFamilyVersion() override;

    // "6.1.0-18-amd64" gives 6, 1, 0, 0 packed as one 64-bit decimal text;
    // missing parts are 0, parts beyond 16 bits keep their low bits.
    static std::string PackedVersion(const std::string& release);

private:
    std::filesystem::path installedLocation_;
};

class SupportInformation {
public:
    SupportInformation() = delete;

    // "{0}.{1}.{2}.{3}" of the four 16-bit parts of a decimal 64-bit text;
    // FormatException when it is not one.
    static std::string FourPartVersion(const std::string& decimal);
    // The getSupportInfo answer, compact: "Package" and "Os" with the
    // enabled serial devices.
    static std::string Json(IPlatformInformation& platform, Modules::ISerialDeviceEnumerator& devices);
};

struct StoreProduct {
    std::string StoreId;
    std::string LinkUri;
    // The store's own description of the product, JSON text; none when it has none.
    std::optional<std::string> ExtendedJsonData;
};

class IStoreContext {
public:
    virtual ~IStoreContext() = default;
    // The pending updates of the application and its optional packages;
    // none when the store gives no list.
    virtual std::optional<std::vector<std::string>> GetAppAndOptionalStorePackageUpdates() = 0;
    // The running application's product; none when the store does not know it.
    virtual std::optional<StoreProduct> GetStoreProduct() = 0;
};

// No store behind this installation.
class NoStoreContext final : public IStoreContext {
public:
    std::optional<std::vector<std::string>> GetAppAndOptionalStorePackageUpdates() override { return std::nullopt; }
    std::optional<StoreProduct> GetStoreProduct() override { return std::nullopt; }
};

class StoreInformation {
public:
    static constexpr const char* StoreWebPrefix = "https://www.microsoft.com/store/apps/";
    static constexpr const char* StoreProtocolPrefix = "ms-windows-store://pdp/?productid=";

    StoreInformation() = delete;

    // The checkForUpdates answer: "hasUpdates", "productId", "linkUri",
    // "storeProtocolLink" (the web page), "storeUrl" (the store's own link).
    static std::string UpdatesJson(const std::optional<std::vector<std::string>>& updates,
                                   const std::optional<StoreProduct>& product);
};

}  // namespace Varnok::Ostrel::HostServices
