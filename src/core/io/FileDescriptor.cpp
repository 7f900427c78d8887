#include "core/io/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::IO {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ShownBytes = 200;

[[noreturn]] void NotRegular(const fs::path& path) {
    throw IOException(fmt::format("'{}' is not a regular file.", Shown(path)));
}

}  // namespace

void ThrowFailure(std::string_view what, const fs::path& path, int error) {
    throw IOException(fmt::format("Unable to {} '{}': {}", what, Shown(path), std::strerror(error)));
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::Release() noexcept { return std::exchange(fd_, -1); }

void FileDescriptor::Close(const fs::path& path) {
    const int fd = Release();
    // Linux releases the descriptor even when close fails: never retried.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) ThrowFailure("close", path, errno);
}

std::string Shown(std::string_view text) {
    if (text.size() <= ShownBytes) return std::string(text);
    std::size_t cut = ShownBytes;
    // Back to the start of a character: the message must stay UTF-8.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("{}... ({} bytes)", text.substr(0, cut), text.size());
}

std::string Shown(const fs::path& path) { return Shown(std::string_view(path.native())); }

void WriteAll(int fd, std::string_view bytes, const fs::path& path, std::size_t* written) {
    if (written != nullptr) *written = 0;
    while (!bytes.empty()) {
        const ssize_t n = RetryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n < 0) ThrowFailure("write", path, errno);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        if (written != nullptr) *written += static_cast<std::size_t>(n);
    }
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size, const fs::path& path) {
    const ssize_t n = RetryInterrupted([&] { return ::read(fd, buffer, size); });
    if (n < 0) ThrowFailure("read", path, errno);
    return static_cast<std::size_t>(n);
}

FileDescriptor OpenRegular(const fs::path& path, int flags, mode_t mode) {
    FileDescriptor fd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!fd) {
        const int error = errno;
        // ELOOP: the name is a link. ENXIO: a FIFO without a reader or a
        // device without its driver, opened for writing.
        if (error == ELOOP) throw IOException(fmt::format("'{}' is a link, which is not followed.", Shown(path)));
        if (error == ENXIO) NotRegular(path);
        ThrowFailure("open", path, error);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) ThrowFailure("look up", path, errno);
    if (!S_ISREG(info.st_mode)) NotRegular(path);
    return fd;
}

FileDescriptor CreateNew(const fs::path& path, int flags, mode_t mode) {
    // O_EXCL never follows a link: a link of that name counts as taken.
    FileDescriptor fd(::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd && errno != EEXIST) ThrowFailure("create", path, errno);
    return fd;
}

std::string ReadAll(int fd, const fs::path& path, std::size_t limit) {
    const auto tooLarge = [&] {
        throw IOException(
            fmt::format("'{}' is larger than {} bytes, the most that is read of one file.", Shown(path), limit));
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) ThrowFailure("look up", path, errno);
    std::string text;
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::uintmax_t>(info.st_size) > limit) tooLarge();
        text.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[1 << 16];
    for (std::size_t n; (n = ReadSome(fd, chunk, sizeof chunk, path)) != 0;) {
        // A file that grows while it is read is held to the same limit.
        if (n > limit - text.size()) tooLarge();
        text.append(chunk, n);
    }
    return text;
}

std::string ReadRegular(const fs::path& path, std::size_t limit) {
    FileDescriptor fd = OpenRegular(path, O_RDONLY);
    std::string text = ReadAll(fd.Get(), path, limit);
    fd.Close(path);
    return text;
}

FileDescriptor OpenFolder(const fs::path& folder) {
    const fs::path at = folder.empty() ? fs::path(".") : folder;
    FileDescriptor fd(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) ThrowFailure("open the folder", at, errno);
    return fd;
}

void SyncFolder(const fs::path& folder) {
    const FileDescriptor fd = OpenFolder(folder);
    if (::fsync(fd.Get()) != 0) ThrowFailure("flush the folder", folder.empty() ? fs::path(".") : folder, errno);
}

}  // namespace Varnok::IO
