#include "core/io/AtomicFile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::IO {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Prefix = ".~ostrel-";
constexpr std::size_t RandomLetters = 12;
constexpr Services::Milliseconds LockPoll{20};
constexpr int NameTries = 100;

int Lock(int fd, int operation) {
    return RetryInterrupted([&] { return ::flock(fd, operation); });
}

std::string NewTemporaryName() {
    static constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, Letters.size() - 1);
    std::string name(Prefix);
    for (std::size_t i = 0; i < RandomLetters; ++i) name += Letters[pick(random)];
    return name;
}

// A descriptor of its own for the folder: a lock belongs to one opening.
FileDescriptor Reopen(int folder, const fs::path& shown) {
    FileDescriptor fd(RetryInterrupted([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!fd) ThrowFailure("open the folder", shown, errno);
    return fd;
}

void RemoveIn(int folder) {
    FileDescriptor listing(RetryInterrupted([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!listing) return;
    DIR* dir = ::fdopendir(listing.Get());
    if (dir == nullptr) return;
    listing.Release();
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Gives the open unnamed file `fd` the name `name` in `folder`; errno as
// linkat leaves it (EEXIST: the name is taken, never replaced).
int LinkContent(int fd, int folder, const char* name) {
    const std::string content = fmt::format("/proc/self/fd/{}", fd);
    if (::linkat(AT_FDCWD, content.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    // Without /proc: by the descriptor itself, which needs a privilege.
    if (errno != ENOENT) return -1;
    return ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
}

void Sweep(int folder) {
    // Every write holds the folder shared while it has a named temporary.
    if (Lock(folder, LOCK_EX | LOCK_NB) != 0) return;
    RemoveIn(folder);
    Lock(folder, LOCK_UN);
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
    if (name.size() != Prefix.size() + RandomLetters || !name.starts_with(Prefix)) return false;
    for (const char c : name.substr(Prefix.size())) {
        if (!Text::Ascii::IsLetterOrDigit(c)) return false;
    }
    return true;
}

void RemoveStaleTemporaries(const fs::path& folder) {
    const FileDescriptor fd = OpenFolder(folder);
    Sweep(fd.Get());
}

void RemoveStaleTemporaries(int folder) { Sweep(Reopen(folder, ".").Get()); }

TemporaryFile::TemporaryFile(int folder, fs::path shown, mode_t mode, WriteTerms terms)
    : folder_(Reopen(folder, shown)), shown_(std::move(shown)), terms_(std::move(terms)) {
    Create(mode);
}

TemporaryFile::TemporaryFile(fs::path path, mode_t mode) : folder_(OpenFolder(path.parent_path())) {
    shown_ = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    fd_ = CreateNewIn(folder_.Get(), path.filename().native(), O_RDWR, path, mode);
    if (!fd_) ThrowFailure("create", path, EEXIST);
    name_ = path.filename().native();
    path_ = std::move(path);
}

void TemporaryFile::Create(mode_t mode) {
    Sweep(folder_.Get());
    fd_ = FileDescriptor(
        RetryInterrupted([&] { return ::openat(folder_.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); }));
    if (!fd_) {
        const int error = errno;
        // Only a file system without unnamed files gets a named temporary.
        if (error != EOPNOTSUPP && error != EISDIR) {
            ThrowFailure("create a temporary file in", shown_, error);
        }
        Guard();
        for (int i = 0; i < NameTries && !fd_; ++i) {
            const std::string name = NewTemporaryName();
            fd_ = CreateNewIn(folder_.Get(), name, O_RDWR, Shown(name), mode);
            if (fd_) {
                name_ = name;
                path_ = Shown(name);
            }
        }
        if (!fd_) ThrowFailure("create a temporary file in", shown_, EEXIST);
    }
    // The mode asked for, not what the umask leaves of it.
    if (::fchmod(fd_.Get(), mode) != 0) ThrowFailure("set the permissions of a temporary file in", shown_, errno);
}

TemporaryFile::~TemporaryFile() {
    if (!placed_ && !name_.empty()) ::unlinkat(folder_.Get(), name_.c_str(), 0);
}

void TemporaryFile::Guard() {
    if (guarded_) return;
    Services::IClock& clock = terms_.Clock != nullptr ? *terms_.Clock : Services::SystemClock::Instance();
    const auto start = clock.Now();
    for (;;) {
        if (Lock(folder_.Get(), LOCK_SH | LOCK_NB) == 0) {
            guarded_ = true;
            return;
        }
        // A file system without locks only loses the guard of the clean-up.
        if (errno != EWOULDBLOCK) return;
        if (clock.Now() - start >= terms_.LockWait) return;
        clock.Sleep(LockPoll);
    }
}

void TemporaryFile::Name() {
    if (!name_.empty()) return;
    Guard();
    for (int i = 0; i < NameTries; ++i) {
        const std::string name = NewTemporaryName();
        if (LinkContent(fd_.Get(), folder_.Get(), name.c_str()) == 0) {
            name_ = name;
            path_ = Shown(name);
            return;
        }
        if (errno != EEXIST) ThrowFailure("create a temporary file in", shown_, errno);
    }
    ThrowFailure("create a temporary file in", shown_, EEXIST);
}

void TemporaryFile::Write(std::string_view bytes) {
    flushed_ = false;
    WriteAll(fd_.Get(), bytes, path_.empty() ? shown_ : path_);
}

void TemporaryFile::Flush() {
    if (flushed_) return;
    if (::fsync(fd_.Get()) != 0) ThrowFailure("flush a temporary file in", shown_, errno);
    flushed_ = true;
}

bool TemporaryFile::Commit(const fs::path& target, const std::function<bool()>& place) {
    return terms_.Commit ? terms_.Commit(place, target) : place();
}

void TemporaryFile::Placed() {
    placed_ = true;
    // The new name is durable only once the folder is.
    SyncFolder(folder_.Get(), shown_);
    if (guarded_) Lock(folder_.Get(), LOCK_UN);
    guarded_ = false;
}

void TemporaryFile::Replace(const fs::path& target) {
    Flush();
    // Renaming over a file needs a name to rename from.
    Name();
    fd_.Close(path_);
    const std::string name = target.filename().native();
    const fs::path shown = Shown(name);
    Commit(shown, [&] {
        if (::renameat(folder_.Get(), name_.c_str(), folder_.Get(), name.c_str()) != 0) {
            ThrowFailure("replace", shown, errno);
        }
        Placed();
        return true;
    });
}

bool TemporaryFile::PlaceWithoutReplacing(const fs::path& target) {
    Flush();
    const std::string name = target.filename().native();
    const fs::path shown = Shown(name);
    return Commit(shown, [&] {
        // Neither replaces: unnamed content gets its first name by a link.
        const int placed = name_.empty() ? LinkContent(fd_.Get(), folder_.Get(), name.c_str())
                                         : RenameWithoutReplacing(folder_.Get(), name_.c_str(), name.c_str());
        if (placed != 0) {
            if (errno == EEXIST) return false;
            ThrowFailure("create", shown, errno);
        }
        name_ = name;
        path_ = shown;
        Placed();
        return true;
    });
}

FileDescriptor TemporaryFile::Release() { return std::move(fd_); }

void WriteAtomically(int folder, const fs::path& shown, const std::string& name, std::string_view text,
                     const WriteTerms& terms) {
    const fs::path path = shown / name;
    mode_t mode = 0644;
    struct stat existing {};
    // The file itself, never what a link of that name leads to.
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode)) {
        // The rename would replace a read-only file all the same.
        if ((existing.st_mode & 0222) == 0) {
            throw IOException(fmt::format("Unable to replace '{}': the file is read-only.", IO::Shown(path)));
        }
        // The permissions only: a new file of this process never becomes
        // set-user-ID, set-group-ID or sticky because the old one was.
        mode = existing.st_mode & 0777;
    }
    TemporaryFile temporary(folder, shown, mode, terms);
    temporary.Write(text);
    temporary.Replace(name);
}

void WriteAtomically(const fs::path& path, std::string_view text, const WriteTerms& terms) {
    const FileDescriptor folder = OpenFolder(path.parent_path());
    WriteAtomically(folder.Get(), path.parent_path().empty() ? fs::path(".") : path.parent_path(),
                    path.filename().native(), text, terms);
}

}  // namespace Varnok::IO
