#pragma once
// The collection state of users and utilities in the object store: each
// user's current collector database (zipped), every incoming copy under its
// upload time, and each utility's codes as JSON lines. Blocking calls.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/io/Stream.hpp"
#include "core/ioc/TypeKey.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/ITimeProvider.hpp"
#include "devicedata/settings/IFileStore.hpp"

namespace Varnok::Devices::Model {

struct Code {
    std::int32_t Id = 0;
    std::optional<std::string> Value;
    std::optional<std::string> Type;
    bool operator==(const Code&) const = default;
};

}  // namespace Varnok::Devices::Model

namespace Varnok::Devices {

class ICollectionDeviceStateDataService {
public:
    virtual ~ICollectionDeviceStateDataService() = default;
    virtual void DeleteCurrent(const std::string& userId) = 0;
    virtual bool DoesCurrentExist(const std::string& userId) = 0;
    virtual std::map<std::string, std::string> GetCurrentMetaData(const std::string& userId) = 0;
    // A new file in the temporary folder that the caller owns; none when there is no current database.
    virtual std::optional<std::filesystem::path> LoadCurrent(const std::string& userId) = 0;
    virtual void SaveCurrent(const std::string& userId, IO::Stream& data) = 0;
    virtual void SaveIncomming(const std::string& userId, IO::Stream& data) = 0;
    virtual void SaveCodes(const std::string& utilityId, const std::vector<Model::Code>& codes) = 0;
    // An empty line gives an absent element.
    virtual std::vector<std::optional<Model::Code>> GetCodes(const std::string& utilityId) = 0;
};

namespace Services {

class FileStoreCollectionDeviceStateDataService final : public ICollectionDeviceStateDataService {
public:
    FileStoreCollectionDeviceStateDataService(std::shared_ptr<IFileStore> fileStore,
                                              std::shared_ptr<Varnok::Services::ISettingsProvider> settings);
    // As above, the upload times taken from `time`.
    FileStoreCollectionDeviceStateDataService(std::shared_ptr<IFileStore> fileStore,
                                              std::shared_ptr<Varnok::Services::ISettingsProvider> settings,
                                              std::shared_ptr<Varnok::Services::ITimeProvider> time);
    static constexpr auto IocConstructors = IocContainer::Constructors(
        IocContainer::Ctor<IFileStore, Varnok::Services::ISettingsProvider>{{"fileStore", "settings"}});

    std::optional<std::string> FileBucket() const;
    // Both refuse an id that would change the key's folder (ArgumentException).
    static std::string GetCurrentLocation(const std::string& userId);
    static std::string GetCodeLocation(const std::string& utilityId);

    void DeleteCurrent(const std::string& userId) override;
    bool DoesCurrentExist(const std::string& userId) override;
    std::map<std::string, std::string> GetCurrentMetaData(const std::string& userId) override;
    std::optional<std::filesystem::path> LoadCurrent(const std::string& userId) override;
    void SaveCurrent(const std::string& userId, IO::Stream& data) override;
    void SaveIncomming(const std::string& userId, IO::Stream& data) override;
    void SaveCodes(const std::string& utilityId, const std::vector<Model::Code>& codes) override;
    std::vector<std::optional<Model::Code>> GetCodes(const std::string& utilityId) override;

private:
    std::shared_ptr<IFileStore> fileStore_;
    std::shared_ptr<Varnok::Services::ISettingsProvider> settings_;
    std::shared_ptr<Varnok::Services::ITimeProvider> time_;
    std::mutex incomingMutex_;
    std::map<std::string, std::int64_t> lastIncoming_;
};

}  // namespace Services
}  // namespace Varnok::Devices
