#include "core/io/AtomicFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::IO {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Marker = ".ostrel-";
constexpr std::size_t RandomLetters = 6;
// A temporary's name holds at most this much of the file's name, so that a
// file whose name is near the longest a folder takes still gets one.
constexpr std::size_t NamePart = 200;

int Lock(int fd, int operation) {
    return RetryInterrupted([&] { return ::flock(fd, operation); });
}

void RemoveIn(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!IsTemporaryName(it->path().filename().native())) continue;
        if (it->symlink_status(typeError).type() != fs::file_type::regular || typeError) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
    const std::size_t tail = Marker.size() + RandomLetters;
    if (name.size() < 2 + tail || name.front() != '.') return false;
    if (name.substr(name.size() - tail, Marker.size()) != Marker) return false;
    for (const char c : name.substr(name.size() - RandomLetters)) {
        if (!Text::Ascii::IsLetterOrDigit(c)) return false;
    }
    return true;
}

void RemoveStaleTemporaries(const fs::path& folder) {
    FileDescriptor lock = OpenFolder(folder);
    // Every write holds the folder shared while its temporary exists.
    if (Lock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return;
    RemoveIn(folder.empty() ? fs::path(".") : folder);
}

TemporaryFile::TemporaryFile(const fs::path& folder, std::string_view name, mode_t mode)
    : folder_(folder.empty() ? fs::path(".") : folder), folderLock_(OpenFolder(folder_)) {
    if (Lock(folderLock_.Get(), LOCK_EX | LOCK_NB) == 0) RemoveIn(folder_);
    // Held until this temporary is gone or in place; a file system without
    // locks only loses the guard of the clean-up, which then skips.
    Lock(folderLock_.Get(), LOCK_SH);
    std::size_t cut = std::min(name.size(), NamePart);
    while (cut < name.size() && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    const std::string part(name.substr(0, cut));
    std::string temp = (folder_ / ("." + part + std::string(Marker) + std::string(RandomLetters, 'X'))).native();
    fd_ = FileDescriptor(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd_) ThrowFailure("create a temporary file in", folder_, errno);
    if (::fchmod(fd_.Get(), mode) != 0) {
        // No destructor runs for a constructor that throws.
        const int error = errno;
        ::unlink(temp.c_str());
        ThrowFailure("set the permissions of", temp, error);
    }
    path_ = temp;
}

TemporaryFile::TemporaryFile(fs::path path, mode_t mode)
    : folder_(path.parent_path()), fd_(CreateNew(path, O_RDWR, mode)) {
    if (!fd_) ThrowFailure("create", path, EEXIST);
    path_ = std::move(path);
}

TemporaryFile::~TemporaryFile() {
    if (!placed_ && !path_.empty()) ::unlink(path_.c_str());
}

void TemporaryFile::Write(std::string_view bytes) {
    flushed_ = false;
    WriteAll(fd_.Get(), bytes, path_);
}

void TemporaryFile::Flush() {
    if (flushed_) return;
    if (::fsync(fd_.Get()) != 0) ThrowFailure("flush", path_, errno);
    flushed_ = true;
}

void TemporaryFile::Placed(const fs::path& target) {
    placed_ = true;
    // The new name is durable only once the folder is.
    SyncFolder(target.parent_path());
    folderLock_ = FileDescriptor();
}

void TemporaryFile::Replace(const fs::path& target) {
    Flush();
    fd_.Close(path_);
    if (::rename(path_.c_str(), target.c_str()) != 0) ThrowFailure("replace", target, errno);
    Placed(target);
}

bool TemporaryFile::PlaceWithoutReplacing(const fs::path& target) {
    Flush();
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        Placed(target);
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) ThrowFailure("create", target, errno);
    // A file system that cannot rename without replacing: a hard link, which
    // never replaces either.
    if (::link(path_.c_str(), target.c_str()) != 0) {
        if (errno == EEXIST) return false;
        ThrowFailure("create", target, errno);
    }
    ::unlink(path_.c_str());
    Placed(target);
    return true;
}

FileDescriptor TemporaryFile::Release() { return std::move(fd_); }

void WriteAtomically(const fs::path& path, std::string_view text) {
    mode_t mode = 0644;
    struct stat existing {};
    // The file itself, never what a link of that name leads to.
    if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        // The rename would replace a read-only file all the same.
        if ((existing.st_mode & 0222) == 0) {
            throw IOException(fmt::format("Unable to replace '{}': the file is read-only.", Shown(path)));
        }
        mode = existing.st_mode & 07777;
    }
    TemporaryFile temporary(path.parent_path(), path.filename().native(), mode);
    temporary.Write(text);
    temporary.Replace(path);
}

}  // namespace Varnok::IO
