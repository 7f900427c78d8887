/*
 * Answers whether a serial number is on one of two lists fetched from the file store. Each
 * question first runs Load, which fetches and parses the file once, then looks the number up under
 * the list's own mutex. The lists share no lock, so a slow load of one does not hold up the other.
 * A failed load is logged and leaves whatever was parsed, so later questions simply find fewer
 * numbers.
 */
#include "devicedata/behaviour/BehaviorDeviatorLookup.hpp"

#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "devicedata/settings/LibrarySettings.hpp"

namespace Varnok::Devices {

BehaviorDeviatorLookup::BehaviorDeviatorLookup(std::shared_ptr<IFileStore> fileStore,
                                               std::shared_ptr<Services::ILog> log,
                                               std::shared_ptr<Services::ISettingsProvider> settings)
    : fileStore_(std::move(fileStore)), log_(std::move(log)), settings_(std::move(settings)) {
    // Checks the members, since the parameters have been moved from.
    if (!fileStore_) throw ArgumentNullException("fileStore");
    if (!log_) throw ArgumentNullException("log");
    if (!settings_) throw ArgumentNullException("settings");
}

void BehaviorDeviatorLookup::Load(List& list) {
    // Questions asked while the list loads wait for it, and the load runs once.
    std::lock_guard<std::mutex> guard(list.Mutex);
    if (list.Data) return;
    // Set before the fetch so that a failure still counts as tried. It also lets Contains
    // dereference Data without a check.
    list.Data.emplace();
    const auto bucket = settings_->Get(LibrarySettings::CommonBucket, LibrarySettings::CommonBucketDefault);
    try {
        const auto bytes = fileStore_->GetFileAsync(bucket, std::string(list.Key), std::chrono::hours(24)).get();
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Without this a leading UTF-8 byte order mark would become part of the first serial
        // number, which would then never match.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        // Lines end at "\n", "\r" or "\r\n", as a text reader splits them.
        std::int32_t number = 0;
        // "A\r\nB\n" gives A=0 and B=1, with no entry for the end of the file. Blank lines inside
        // still use up a number, and a repeated line keeps its last one.
        while (!text.empty()) {
            const auto end = text.find_first_of("\r\n");
            const auto line = text.substr(0, end);
            (*list.Data)[std::string(line)] = number++;
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
        }
    } catch (const std::exception& e) {
        log_->Error(fmt::format("File {} could not be loaded from S3 bucket {}", list.Key, bucket), e);
    }
}

bool BehaviorDeviatorLookup::Contains(List& list, const std::optional<std::string>& serialNumber) {
    // Load takes the same non-recursive mutex, so it must return before the lock below is taken.
    Load(list);
    if (!serialNumber || serialNumber->empty()) return false;
    std::lock_guard<std::mutex> guard(list.Mutex);
    return list.Data->contains(*serialNumber);
}

void BehaviorDeviatorLookup::LoadKavloData() { Load(kavlo_); }
void BehaviorDeviatorLookup::LoadDrisselLCDData() { Load(drissel_); }

bool BehaviorDeviatorLookup::KavloIgnoreSensorError(const std::optional<std::string>& encoderSerialNumber) {
    return Contains(kavlo_, encoderSerialNumber);
}

bool BehaviorDeviatorLookup::DrisselLCDSupportsAdditionalIndicators(
    const std::optional<std::string>& encoderSerialNumber) {
    return Contains(drissel_, encoderSerialNumber);
}

// Returns a copy made under the lock, so the caller can walk it without holding the mutex.
std::optional<BehaviorDeviatorLookup::SerialMap> BehaviorDeviatorLookup::KavloData() const {
    std::lock_guard<std::mutex> guard(kavlo_.Mutex);
    return kavlo_.Data;
}

std::optional<BehaviorDeviatorLookup::SerialMap> BehaviorDeviatorLookup::DrisselLCDData() const {
    std::lock_guard<std::mutex> guard(drissel_.Mutex);
    return drissel_.Data;
}

}  // namespace Varnok::Devices
