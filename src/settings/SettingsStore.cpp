#include "settings/SettingsStore.hpp"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/AtomicFile.hpp"
#include "core/io/FileDescriptor.hpp"

namespace Varnok::Ostrel::Models {

namespace fs = std::filesystem;

namespace {

struct Configuration {
    std::mutex mutex;
    fs::path folder;
    SettingsStore::Diagnostics diagnostics;
};

Configuration& Config() {
    static Configuration config;
    return config;
}

// One thread drains the queue in order; started on the first write.
class Writer {
public:
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // With `done`, the write's outcome goes there instead of the report.
    void Enqueue(fs::path path, std::string text, std::optional<std::promise<void>> done = std::nullopt) {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(path), std::move(text), std::move(done)});
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        wake_.notify_all();
    }

    void Flush() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            Item item = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            try {
                SettingsStore::WriteAtomically(item.path, item.text);
                if (item.done) item.done->set_value();
            } catch (const std::exception& e) {
                if (item.done) {
                    item.done->set_exception(std::current_exception());
                } else {
                    SettingsStore::Report(e.what());
                }
            }
            lock.lock();
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    struct Item {
        fs::path path;
        std::string text;
        std::optional<std::promise<void>> done;
    };
    std::deque<Item> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Writer& TheWriter() {
    static Writer writer;
    return writer;
}

// A save killed while its temporary had a name leaves it behind; nothing
// else would ever remove it. Only that shape goes: no caller names a file so,
// where any other name may be someone else's file.
void RemoveStaleTemporaries(const fs::path& folder) {
    try {
        IO::RemoveStaleTemporaries(folder);
    } catch (const IOException&) {
        // An unreadable folder fails the first save, which says why.
    }
}

}  // namespace

void SettingsStore::Configure(fs::path localFolder, Diagnostics diagnostics) {
    // The folder is made by the first write (WriteAtomically): a run that writes nothing leaves nothing behind.
    if (!localFolder.empty()) RemoveStaleTemporaries(localFolder);
    std::lock_guard lock(Config().mutex);
    Config().folder = std::move(localFolder);
    Config().diagnostics = std::move(diagnostics);
}

fs::path SettingsStore::LocalFolder() {
    std::lock_guard lock(Config().mutex);
    return Config().folder.empty() ? fs::current_path() : Config().folder;
}

void SettingsStore::Report(std::string_view line) {
    Diagnostics diagnostics;
    {
        std::lock_guard lock(Config().mutex);
        diagnostics = Config().diagnostics;
    }
    if (diagnostics) {
        diagnostics(line);
    } else {
        std::cerr << line << '\n';
    }
}

void SettingsStore::Write(const std::string& fileName, std::string text) {
    TheWriter().Enqueue(LocalFolder() / fileName, std::move(text));
}

void SettingsStore::WriteAndWait(const std::string& fileName, std::string text) {
    std::promise<void> done;
    auto written = done.get_future();
    TheWriter().Enqueue(LocalFolder() / fileName, std::move(text), std::move(done));
    written.get();
}

void SettingsStore::Flush() { TheWriter().Flush(); }

void SettingsStore::WriteAtomically(const fs::path& path, std::string_view text) {
    if (path.has_parent_path()) {
        std::error_code ec;
        // A folder that cannot be made fails the write below, which says why.
        fs::create_directories(path.parent_path(), ec);
    }
    IO::WriteAtomically(path, text);
}

fs::path SettingsStore::KeepAside(const fs::path& path) {
    const IO::FileDescriptor folder = IO::OpenFolder(path.parent_path());
    const std::string name = path.filename().native();
    // A name is taken only where it is free, so another host keeping its own
    // file aside meanwhile never has it replaced.
    for (int i = 1; i <= MostKeptAside; ++i) {
        const std::string suffix = i == 1 ? std::string(".unreadable") : fmt::format(".unreadable.{}", i);
        const std::string asideName = name + suffix;
        if (IO::RenameWithoutReplacing(folder.Get(), name.c_str(), asideName.c_str()) == 0) {
            fs::path aside = path;
            aside += suffix;
            return aside;
        }
        if (errno != EEXIST) IO::ThrowFailure("keep aside", path, errno);
    }
    throw IOException(fmt::format("Unable to keep '{}' aside: '{}' to '{}' are all taken.", IO::Shown(path),
                                  IO::Shown(name + ".unreadable"),
                                  IO::Shown(fmt::format("{}.unreadable.{}", name, MostKeptAside))));
}

}  // namespace Varnok::Ostrel::Models
