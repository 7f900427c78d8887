#pragma once
// One owner of a file descriptor, and the POSIX steps every file writer of
// the system shares: retrying an interrupted call, writing a whole buffer,
// reading a whole file, opening a name without following a link or waiting
// on it, creating a name that is still free, flushing a folder, and naming a
// path in a message.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace Varnok::IO {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Hands the descriptor over; this owner is empty after.
    int Release() noexcept;
    // Closes the descriptor held, if any, and holds `fd` instead. A failing
    // close is not reported: for what was only read, or a socket or a pipe
    // whose end is given up.
    void Reset(int fd = -1) noexcept;
    // Closes now; IOException naming `path` when the close reports a failure
    // (on some file systems the last write error shows only there).
    void Close(const std::filesystem::path& path);

private:
    int fd_ = -1;
};

// Text as a message names it: a name can be megabytes long and its start is
// enough, so at most the first 200 bytes (never half a UTF-8 character) and
// the whole length.
std::string Shown(std::string_view text);
std::string Shown(const std::filesystem::path& path);
inline std::string Shown(const std::string& text) { return Shown(std::string_view(text)); }

// IOException "Unable to <what> '<path>': <the error's text>".
[[noreturn]] void ThrowFailure(std::string_view what, const std::filesystem::path& path, int error);

// Whether a failed call was only interrupted by a signal (its errno, or `error`).
inline bool Interrupted(int error) { return error == EINTR; }
inline bool Interrupted() { return Interrupted(errno); }

// Runs `call` (a system call returning -1 and errno on failure) again for as
// long as a signal interrupts it; its last result, errno as that left it.
template <class Call>
auto RetryInterrupted(Call&& call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || !Interrupted()) return result;
    }
}

// Both ends of a new pipe, opened with `flags` (O_CLOEXEC, O_NONBLOCK);
// both empty on failure, errno set.
struct Pipe {
    FileDescriptor Read;
    FileDescriptor Write;
};
Pipe OpenPipe(int flags);

// Writes every byte, resuming after interruptions and short writes: 0 once
// all are written, else the errno of the write that failed. With `written`,
// it holds the bytes that reached the file, also when the write fails.
int TryWriteAll(int fd, std::span<const std::uint8_t> bytes, std::size_t* written = nullptr) noexcept;
int TryWriteAll(int fd, std::string_view bytes, std::size_t* written = nullptr) noexcept;
// As TryWriteAll to a connected socket, whose peer that has gone is an
// EPIPE, never a SIGPIPE.
int TrySendAll(int socket, std::span<const std::uint8_t> bytes) noexcept;

// TryWriteAll, IOException naming `path`.
void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path, std::size_t* written = nullptr);

// Reads at most `size` bytes into `buffer`, resuming after interruptions;
// 0 at the end of the file. IOException naming `path`.
std::size_t ReadSome(int fd, char* buffer, std::size_t size, const std::filesystem::path& path);

// Opens `path` with `flags` (O_CREAT with `mode`) without following a link
// at its last component and without waiting on a FIFO or a device; a link
// or anything but a regular file is refused with an IOException that says
// so, before a byte is read or written.
FileDescriptor OpenRegular(const std::filesystem::path& path, int flags, mode_t mode = 0644);

// Creates `path` with `flags` and `mode` only while no entry has that name (a
// link, even a dangling one, counts as one): an empty owner when the name is
// taken, an IOException for any other failure.
FileDescriptor CreateNew(const std::filesystem::path& path, int flags, mode_t mode = 0644);

// Everything left to read from `fd` (the file `path` in messages); more than
// `limit` bytes is refused (IOException), a regular file's before a byte of it
// is read into memory.
std::string ReadAll(int fd, const std::filesystem::path& path,
                    std::size_t limit = std::numeric_limits<std::size_t>::max());

// The whole content of the regular file `path`, opened as OpenRegular does and
// read as ReadAll does.
std::string ReadRegular(const std::filesystem::path& path, std::size_t limit = std::numeric_limits<std::size_t>::max());

// The folder (the working one when empty), open for reading its entries.
FileDescriptor OpenFolder(const std::filesystem::path& folder);

// Opens `relative` beneath the open folder `folder` with `flags` (O_CREAT
// with `mode`) as ::openat does, except that no component may be a link,
// "..", or absolute: what is opened is inside the folder whatever is renamed
// meanwhile. Empty on failure, errno set: ELOOP when a component is a link,
// EXDEV for a name that leaves the folder.
FileDescriptor OpenBeneath(int folder, const std::filesystem::path& relative, int flags, mode_t mode = 0644);
// The same, one component at a time without following a link: what
// OpenBeneath does on kernels without openat2.
FileDescriptor OpenBeneathByComponents(int folder, const std::filesystem::path& relative, int flags,
                                       mode_t mode = 0644);
// OpenRegular beneath `folder` (OpenBeneath), messages naming `shown`.
FileDescriptor OpenRegularBeneath(int folder, const std::filesystem::path& relative, int flags,
                                  const std::filesystem::path& shown, mode_t mode = 0644);
// CreateNew of the entry `name` of the open folder `folder`, messages naming `shown`.
FileDescriptor CreateNewIn(int folder, const std::string& name, int flags, const std::filesystem::path& shown,
                           mode_t mode = 0644);

// Renames the entry `from` of the open folder `folder` to `to` only while no
// entry has that name (a link, even a dangling one, counts as one); on a file
// system that cannot, by a hard link and the removal of the old name, which
// never replaces either. 0, or -1 with errno set (EEXIST: the name is taken).
int RenameWithoutReplacing(int folder, const char* from, const char* to);

// Makes the folder's entries (a file created or renamed there) durable.
void SyncFolder(int folder, const std::filesystem::path& shown);

}  // namespace Varnok::IO
