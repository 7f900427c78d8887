#pragma once
// The developer fake-data mode: a canned answer file in the local folder,
// named after the method, stands in for the device.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/host/ShutdownSignal.hpp"
#include "core/services/Clock.hpp"

namespace Varnok::Ostrel::Modules {

class FakeData {
public:
    FakeData() = delete;

    // The answer text of the method's file, or none when no file matches.
    // "<method>.<anything>.json" is taken before "<method>.json" (names
    // compared without case). Waits "delay" milliseconds (cut short by
    // `shutdown`, which raises), then raises the file's "error" as an ApiException. A method name with a path separator
    // or ".." is refused (ArgumentException), and so is a file whose links
    // lead out of the folder (IOException); other faults of the file raise
    // FormatException, InvalidCastException or KeyNotFoundException.
    static std::optional<std::string> GetFakeData(std::string_view methodName, Services::IClock& clock,
                                                  const std::filesystem::path& folder, Host::ShutdownSignal& shutdown);

    // The answer file for the method, if any.
    static std::optional<std::filesystem::path> FindFile(std::string_view methodName,
                                                         const std::filesystem::path& folder);

    // Absent or null: none; a string: its text; anything else fails.
    static std::optional<std::string> GetStringValue(const nlohmann::ordered_json& parent, std::string_view property);
    // Absent: 0; a whole 32-bit number: its value; anything else fails.
    static std::int32_t GetIntValue(const nlohmann::ordered_json& parent, std::string_view property);

    // The answer text of a document's "data" member, numbers, objects and
    // arrays exactly as written in `text`.
    static std::string AnswerText(std::string_view text);
};

}  // namespace Varnok::Ostrel::Modules
