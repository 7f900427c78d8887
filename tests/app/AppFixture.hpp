/*
 * Isolates the settings of a test in a temporary folder and records how promises settle. SetUp
 * points the process-wide store and services at the folder; TearDown flushes pending writes,
 * detaches the store and then deletes the folder, in that order. Both helpers hand out callbacks
 * that hold a pointer to themselves, so they must outlive what calls them.
 */
#pragma once
// A fresh local folder for each test, with the settings service pointed at it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/modules/ReactError.hpp"
#include "app/modules/ReactPromise.hpp"
#include "app/services/Settings.hpp"
#include "settings/SettingsStore.hpp"

namespace Varnok::Ostrel::Testing {

class LocalFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ostrel-app-XXXXXX";
        // mkdtemp fills in the X characters in place, so the pattern has to be a writable array.
        folder = ::mkdtemp(pattern);
        Models::SettingsModel::SetPackageVersionSource([] {
            return Models::SettingsModel::PackageVersion{2, 3, 4, 5};
        });
        Models::SettingsStore::Configure(folder, [this](std::string_view line) {
            std::lock_guard lock(mutex);
            diagnostics.emplace_back(line);
        });
        HostServices::Settings::Refresh();
        HostServices::Settings::SetPortOverride(std::nullopt);
    }
    void TearDown() override {
        // Flushing comes first, while the folder and the diagnostics list that the callback writes
        // to still exist.
        Models::SettingsStore::Flush();
        HostServices::Settings::Refresh();
        Models::SettingsStore::Configure({});
        Models::SettingsModel::SetPackageVersionSource(nullptr);
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing.
        std::filesystem::remove_all(folder, ec);
    }

    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified; sorting makes the names comparable with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
    std::mutex mutex;
    std::vector<std::string> diagnostics;
};

// A promise that records how it settled.
struct Outcome {
    std::mutex mutex;
    std::optional<std::string> resolved;
    std::optional<Modules::ReactError> rejected;
    std::atomic<int> settles{0};

    std::shared_ptr<Modules::ReactPromise> Promise() {
        return std::make_shared<Modules::ReactPromise>(
            [this](const std::string& v) {
                std::lock_guard lock(mutex);
                resolved = v;
                // Counted after the value is stored, so a thread that sees the count rise finds
                // the value in place.
                ++settles;
            },
            [this](const Modules::ReactError& e) {
                std::lock_guard lock(mutex);
                rejected = e;
                ++settles;
            });
    }
};

}  // namespace Varnok::Ostrel::Testing
