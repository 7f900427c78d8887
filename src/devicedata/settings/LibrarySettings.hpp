/*
 * Names the library's settings as compile-time text, keys and defaults alike, so a numeric default
 * such as "51200" is still text and needs parsing before use.
 */
#pragma once
// Every setting key the device-data library reads, with its default.
#include <string_view>

namespace Varnok::Devices::LibrarySettings {

inline constexpr std::string_view ReadQueueMaximumBytes = "VNK.AWS.ReadQueue.MaximunBytes";
inline constexpr std::string_view ReadQueueMaximumBytesDefault = "51200";
inline constexpr std::string_view ReadQueue = "VNK.AWS.ReadQueue";
inline constexpr std::string_view CommonBucket = "VNK.AWS.CommonBucket";
inline constexpr std::string_view CommonBucketDefault = "vnk-rdh-common";
// No default is declared for this key: FileBucket hands on what the settings give, and an absent
// value reaches the file store as an absent bucket.
inline constexpr std::string_view CollectorDatabaseBucket = "VNK.AWS.CollectorDatabaseBucket";
inline constexpr std::string_view YearsPriorToAccept = "VNK.DeviceFlowCalculator.YearsPriorToAccept";
inline constexpr std::string_view YearsPriorToAcceptDefault = "3";
inline constexpr std::string_view DisableTimeFitting = "VNK.DeviceFlowCalculator.DisableTimeFitting";

}  // namespace Varnok::Devices::LibrarySettings
