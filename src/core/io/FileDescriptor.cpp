/*
 * Opens, reads, writes and renames files on Linux through descriptors that close themselves.
 * Failures are reported in two ways: some functions return an empty owner, an error number or -1,
 * with the reason in errno or the result, and the others throw an IOException that names a
 * shortened path. The openers of regular files check the descriptor they hold, not the name.
 * OpenBeneath lets the kernel confine a path to a folder and falls back to walking it component by
 * component. All whole-buffer writes and sends share one loop.
 */
#include "core/io/FileDescriptor.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::IO {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ShownBytes = 200;

[[noreturn]] void NotRegular(const fs::path& path) {
    throw IOException(fmt::format("'{}' is not a regular file.", Shown(path)));
}

[[noreturn]] void OpenFailure(const fs::path& path, int error) {
    // ELOOP: a component is a link. EXDEV: the name leaves the folder.
    if (error == ELOOP) throw IOException(fmt::format("'{}' is a link, which is not followed.", Shown(path)));
    if (error == EXDEV) throw IOException(fmt::format("'{}' is not inside its folder.", Shown(path)));
    ThrowFailure("open", path, error);
}

// Whether `relative` can only name something beneath a folder: relative,
// no "..", not empty.
bool StaysBeneath(const fs::path& relative) {
    // Any ".." is refused, even where it would stay inside, as in "a/../b".
    if (relative.empty() || relative.has_root_directory() || relative.has_root_name()) return false;
    for (const auto& part : relative) {
        if (part == "..") return false;
    }
    return true;
}

// `write(data, size)` (a call as ::write) until every byte is taken.
template <class Write>
int WriteEvery(std::span<const std::uint8_t> bytes, std::size_t* written, Write&& write) noexcept {
    if (written != nullptr) *written = 0;
    while (!bytes.empty()) {
        // Each call offers only what is left: if 4 of 10 bytes are taken, the next call gets the 6
        // from offset 4 on.
        const ssize_t n = RetryInterrupted([&] { return write(bytes.data(), bytes.size()); });
        if (n < 0) return errno;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        if (written != nullptr) *written += static_cast<std::size_t>(n);
    }
    return 0;
}

FileDescriptor Failed(int error) {
    errno = error;
    return FileDescriptor();
}

}  // namespace

void ThrowFailure(std::string_view what, const fs::path& path, int error) {
    throw IOException(fmt::format("Unable to {} '{}': {}", what, Shown(path), std::strerror(error)));
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so only one owner ever closes the descriptor.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

int FileDescriptor::Release() noexcept { return std::exchange(fd_, -1); }

void FileDescriptor::Reset(int fd) noexcept {
    // The new descriptor is stored before the old one is closed. It must not be the one already
    // held, which would be closed and yet kept.
    if (const int held = std::exchange(fd_, fd); held >= 0) ::close(held);
}

void FileDescriptor::Close(const fs::path& path) {
    // Released first, so that the destructor does not close the same number again when this
    // throws; by then it could belong to another file.
    const int fd = Release();
    // Linux releases the descriptor even when close fails: never retried.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) ThrowFailure("close", path, errno);
}

std::string Shown(std::string_view text) {
    if (text.size() <= ShownBytes) return std::string(text);
    // The text is longer than the cut, so reading the byte at the cut is in range. If a two-byte
    // character fills bytes 199 and 200, byte 200 is a continuation byte, the cut moves to 199 and
    // the character is left out whole.
    std::size_t cut = ShownBytes;
    // Back to the start of a character: the message must stay UTF-8.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("{}... ({} bytes)", text.substr(0, cut), text.size());
}

std::string Shown(const fs::path& path) { return Shown(std::string_view(path.native())); }

Pipe OpenPipe(int flags) {
    int ends[2];
    // On failure both owners are empty and errno is still that of pipe2.
    if (::pipe2(ends, flags) != 0) return {};
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

int TryWriteAll(int fd, std::span<const std::uint8_t> bytes, std::size_t* written) noexcept {
    return WriteEvery(bytes, written,
                      [fd](const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); });
}

int TryWriteAll(int fd, std::string_view bytes, std::size_t* written) noexcept {
    return TryWriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), written);
}

int TrySendAll(int socket, std::span<const std::uint8_t> bytes) noexcept {
    return WriteEvery(bytes, nullptr, [socket](const std::uint8_t* data, std::size_t size) {
        return ::send(socket, data, size, MSG_NOSIGNAL);
    });
}

void WriteAll(int fd, std::string_view bytes, const fs::path& path, std::size_t* written) {
    // The count in `written` is set before the throw, so a caller that catches it still knows how
    // much got through.
    if (const int error = TryWriteAll(fd, bytes, written); error != 0) ThrowFailure("write", path, error);
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size, const fs::path& path) {
    const ssize_t n = RetryInterrupted([&] { return ::read(fd, buffer, size); });
    if (n < 0) ThrowFailure("read", path, errno);
    return static_cast<std::size_t>(n);
}

FileDescriptor OpenRegular(const fs::path& path, int flags, mode_t mode) {
    // O_NONBLOCK keeps the open from waiting for the other end of a FIFO; reads and writes of a
    // regular file are not affected by it. O_NOFOLLOW guards the last component only, so links in
    // the folders before it are still followed.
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
    // Asks about the open descriptor rather than the path, so the file checked is the file
    // returned even if the name is replaced in between.
    if (::fstat(fd.Get(), &info) != 0) ThrowFailure("look up", path, errno);
    if (!S_ISREG(info.st_mode)) NotRegular(path);
    return fd;
}

FileDescriptor CreateNew(const fs::path& path, int flags, mode_t mode) {
    // O_EXCL never follows a link: a link of that name counts as taken.
    FileDescriptor fd(::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    // A taken name is an expected outcome and comes back as an empty owner; the caller has to test
    // for it.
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
    // Only a regular file's size is meaningful here. It serves as an early refusal and a
    // reservation, not as the amount to read: files under /proc report 0 and still have content,
    // so the loop runs until a read returns nothing.
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::uintmax_t>(info.st_size) > limit) tooLarge();
        text.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[1 << 16];
    // The text never grows past the limit, so the subtraction cannot wrap, whereas adding n to the
    // size could overflow with the default limit. With a limit of 100000 and 65536 bytes read, a
    // chunk of more than 34464 is refused.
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
    // Closed explicitly so that a failure is reported; if ReadAll throws, the destructor closes
    // the file instead.
    fd.Close(path);
    return text;
}

FileDescriptor OpenFolder(const fs::path& folder) {
    // An empty path would make open fail, so it is replaced by the current folder. The folder
    // itself may be a link, since O_NOFOLLOW is not given.
    const fs::path at = folder.empty() ? fs::path(".") : folder;
    FileDescriptor fd(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) ThrowFailure("open the folder", at, errno);
    return fd;
}

FileDescriptor OpenBeneathByComponents(int folder, const fs::path& relative, int flags, mode_t mode) {
    // EXDEV is also what the kernel reports for a path leaving the folder, so callers see one
    // error for both routes.
    if (!StaysBeneath(relative)) return Failed(EXDEV);
    std::vector<std::string> parts;
    // Empty parts and "." name no step of their own: "a/./b/" gives "a" and "b".
    for (const auto& part : relative) {
        if (!part.empty() && part != ".") parts.push_back(part.native());
    }
    // A path of "." alone opens the folder itself.
    if (parts.empty()) parts.emplace_back(".");
    FileDescriptor at;
    int current = folder;
    // For "a/b/c" this opens a under the folder and b under a; c is left to the final call with
    // the caller's flags. The previous folder is closed only once the next is open, and the
    // caller's own descriptor is never closed.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        FileDescriptor next(RetryInterrupted(
            [&] { return ::openat(current, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
        if (!next) {
            // Saved because the fstatat below may overwrite errno.
            const int error = errno;
            struct stat info {};
            // O_PATH opens a link itself and O_DIRECTORY then refuses it: say it is a link.
            if (error == ENOTDIR && ::fstatat(current, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode)) {
                return Failed(ELOOP);
            }
            return Failed(error);
        }
        at = std::move(next);
        current = at.Get();
    }
    return FileDescriptor(RetryInterrupted(
        [&] { return ::openat(current, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); }));
}

FileDescriptor OpenBeneath(int folder, const fs::path& relative, int flags, mode_t mode) {
    // The kernel would accept a ".." that stays inside; refusing it here keeps both routes alike.
    if (!StaysBeneath(relative)) return Failed(EXDEV);
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    // openat2 refuses a mode without a file to create.
    // (O_TMPFILE holds the bits of O_DIRECTORY.)
    how.mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    // O_NOFOLLOW covers only the last component; these flags refuse links in every component and
    // any path that leads out of the folder.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd =
        RetryInterrupted([&] { return ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how); });
    if (fd >= 0) return FileDescriptor(static_cast<int>(fd));
    // Only a kernel without the call leads to the walk. Any other error is final and stays in
    // errno for the caller.
    if (errno != ENOSYS) return FileDescriptor();
    return OpenBeneathByComponents(folder, relative, flags, mode);
}

FileDescriptor OpenRegularBeneath(int folder, const fs::path& relative, int flags, const fs::path& shown, mode_t mode) {
    // Nonblocking for the same reason as in OpenRegular: a FIFO in the folder must not stall the
    // open.
    FileDescriptor fd = OpenBeneath(folder, relative, flags | O_NONBLOCK, mode);
    if (!fd) {
        const int error = errno;
        if (error == ENXIO) NotRegular(shown);
        OpenFailure(shown, error);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) ThrowFailure("look up", shown, errno);
    if (!S_ISREG(info.st_mode)) NotRegular(shown);
    return fd;
}

FileDescriptor CreateNewIn(int folder, const std::string& name, int flags, const fs::path& shown, mode_t mode) {
    // The name must be a single entry, because openat would walk through a slash into another
    // folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        throw IOException(fmt::format("'{}' is not a plain file name.", Shown(shown)));
    }
    FileDescriptor fd(RetryInterrupted(
        [&] { return ::openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); }));
    if (!fd && errno != EEXIST) ThrowFailure("create", shown, errno);
    return fd;
}

int RenameWithoutReplacing(int folder, const char* from, const char* to) {
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
    // EINVAL is the answer of a file system that does not support the flag, ENOSYS that of a
    // kernel without the call. Other errors, EEXIST among them, go to the caller unchanged.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // linkat fails with EEXIST when the new name is taken, which keeps the promise not to replace.
    // The old name goes only after the new one exists, so the file is never without a name.
    if (::linkat(folder, from, folder, to, 0) != 0) return -1;
    ::unlinkat(folder, from, 0);
    return 0;
}

void SyncFolder(int folder, const fs::path& shown) {
    // Covers the folder's entries, not the contents of its files, which need their own fsync. The
    // descriptor must be a readable one, as from OpenFolder; an O_PATH descriptor is refused.
    if (::fsync(folder) != 0) ThrowFailure("flush the folder", shown, errno);
}

}  // namespace Varnok::IO
