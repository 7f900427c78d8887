#include "app/host/HostRequests.hpp"

#include <exception>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"

namespace Varnok::Ostrel::Host {

namespace fs = std::filesystem;

void PickFolder(IHostRequests* requests, PickerStart start,
                std::function<void(std::optional<fs::path>, std::exception_ptr)> picked) {
    if (requests == nullptr) {
        picked(std::nullopt, nullptr);
        return;
    }
    nlohmann::ordered_json members{{"start", start == PickerStart::Downloads ? "downloads" : "computer"}};
    requests->Request("pickFolder", members, [picked = std::move(picked)](const auto& response) {
        if (!response || !response->is_object()) {
            picked(std::nullopt, nullptr);
            return;
        }
        const auto path = response->find("path");
        if (path == response->end() || !path->is_string()) {
            picked(std::nullopt, nullptr);
            return;
        }
        const auto text = path->template get<std::string>();
        // The system's calls would see only the part before a NUL: no folder
        // is named by such a text, as when nothing was picked.
        if (text.find('\0') != std::string::npos) {
            picked(std::nullopt, nullptr);
            return;
        }
        const fs::path folder(text);
        if (!folder.is_absolute()) {
            picked(std::nullopt, std::make_exception_ptr(IOException(fmt::format(
                                     "The chosen folder '{}' is not an absolute path.", IO::Shown(folder)))));
            return;
        }
        // The token is the path itself: one folder, one spelling. The folder
        // checked is the one stored ("a/link/.." is "a" here, not the system's).
        fs::path normal = folder.lexically_normal();
        if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
        std::error_code ec;
        if (!fs::is_directory(normal, ec)) {
            picked(std::nullopt, std::make_exception_ptr(IOException(
                                     fmt::format("The chosen folder '{}' is not a folder.", IO::Shown(folder)))));
            return;
        }
        picked(normal, nullptr);
    });
}

std::optional<std::string> FailureText(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("The folder could not be chosen.");
    }
}

std::exception_ptr RaiseAgain(const std::optional<std::string>& text) {
    return text ? std::make_exception_ptr(IOException(*text)) : nullptr;
}

}  // namespace Varnok::Ostrel::Host
