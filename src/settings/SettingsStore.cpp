#include "settings/SettingsStore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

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

    void Enqueue(fs::path path, std::string text) {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(path), std::move(text));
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
            auto [path, text] = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            try {
                SettingsStore::WriteAtomically(path, text);
            } catch (const std::exception& e) {
                SettingsStore::Report(e.what());
            }
            lock.lock();
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::pair<fs::path, std::string>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Writer& TheWriter() {
    static Writer writer;
    return writer;
}

[[noreturn]] void Fail(std::string_view what, const fs::path& path, int error) {
    throw IOException(fmt::format("Unable to {} '{}': {}", what, path.string(), std::strerror(error)));
}

}  // namespace

void SettingsStore::Configure(fs::path localFolder, Diagnostics diagnostics) {
    std::error_code ec;
    fs::create_directories(localFolder, ec);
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

void SettingsStore::Flush() { TheWriter().Flush(); }

void SettingsStore::WriteAtomically(const fs::path& path, std::string_view text) {
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) Fail("create a file beside", path, errno);
    const auto abandon = [&](std::string_view what, int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        Fail(what, path, error);
    };
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("write", errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) abandon("flush", errno);
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        Fail("close", path, errno);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        Fail("replace", path, error);
    }
}

fs::path SettingsStore::KeepAside(const fs::path& path) {
    for (int i = 1;; ++i) {
        fs::path aside = path;
        aside += i == 1 ? std::string(".unreadable") : fmt::format(".unreadable.{}", i);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        fs::rename(path, aside, ec);
        if (ec) Fail("keep aside", path, ec.value());
        return aside;
    }
}

}  // namespace Varnok::Ostrel::Models
