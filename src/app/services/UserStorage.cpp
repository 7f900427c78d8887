/*
 * Creates one new file in the picked download folder and appends to it, without replacing a file
 * already there. The folder is opened and compared with the device and inode kept for its token,
 * and the new file is then made through that open folder. A storage takes one Open or Create, then
 * any number of writes, until Dispose ends its use. Pending bytes gather in a buffer that a write
 * of texts empties into the file.
 */
#include "app/services/UserStorage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "app/services/NameVariant.hpp"
#include "app/services/Settings.hpp"
#include "core/Exceptions.hpp"
#include "core/io/AtomicFile.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/text/Ascii.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::HostServices {

namespace fs = std::filesystem;

namespace {

// An array without a terminating NUL, so std::begin and std::end span exactly the three bytes of
// the mark.
constexpr char ByteOrderMark[] = {'\xEF', '\xBB', '\xBF'};
// Enough variants for any folder a person keeps; past it the name is given up.
constexpr int MaxVariants = 10000;

// The first variant of `name`, "name", "name (2)" and on, that `take` gets
// hold of (it says whether it did).
template <class Take>
void TakeFirstFreeVariant(const std::string& name, Take&& take) {
    for (int n = 1; n <= MaxVariants; ++n) {
        // Trying a name and claiming it are one step here, with no earlier check whether it
        // exists. An exception from take ends the search at once; only false moves on to the next
        // variant.
        if (take(NameVariant(name, n))) return;
    }
    throw IOException(fmt::format("Unable to create '{}': every variant of the name is taken.", IO::Shown(name)));
}

}  // namespace

UserStorage::~UserStorage() { Dispose(); }

bool UserStorage::IsPlainName(std::string_view name) {
    // The name is joined to the folder's path, so a slash or ".." could lead out of the folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && !IO::IsTemporaryName(name);
}

void UserStorage::CheckPlainName(std::string_view name) {
    if (!IsPlainName(name)) throw ArgumentException("The file name must be a plain name in the download folder.");
}

// A blank token means that no folder was picked and gives none; a token whose folder cannot be
// used throws, so callers can tell the two apart.
std::optional<PickedFolder> UserStorage::OpenFolderOf(const std::optional<std::string>& token) {
    if (Text::Ascii::IsBlank(token)) return std::nullopt;
    const fs::path folder(*token);
    // Every call of the system would end the path at the NUL, in another folder than the token's.
    if (token->find('\0') != std::string::npos) {
        throw IOException("The download folder is not available: its stored path holds a NUL character.");
    }
    const auto unavailable = [&] {
        return IOException(fmt::format("The download folder '{}' is not available.", IO::Shown(*token)));
    };
    // A relative path would depend on the process's working directory.
    if (!folder.is_absolute()) throw unavailable();
    // A link picked as the folder is the user's choice: followed here, and
    // only here.
    IO::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    // The identity is read from the open descriptor, not from the path again, so the folder
    // checked is the very one handed to the caller even if the path is renamed meanwhile.
    if (!fd || ::fstat(fd.Get(), &info) != 0) throw unavailable();
    const Models::SettingsModel::FolderIdentity now{*token, static_cast<std::uint64_t>(info.st_dev),
                                                    static_cast<std::uint64_t>(info.st_ino)};
    std::optional<Models::SettingsModel::FolderIdentity> kept;
    {
        // The identity is copied out and the lock released at the end of this block, before the
        // settings are called again below.
        const auto values = Settings::Values();
        std::lock_guard lock(Settings::Lock());
        kept = values->downloadFolderIdentity;
    }
    // An identity kept for another token says nothing about this folder, so it is replaced, not
    // compared.
    if (!kept || kept->token != *token) {
        // A pick stored before identities were kept, or made elsewhere: this one is its folder.
        Settings::KeepDownloadFolderIdentity(now);
    } else if (kept->device != now.device || kept->inode != now.inode) {
        // Another folder (or a link to one) has taken the picked one's place.
        throw unavailable();
    }
    return PickedFolder{folder, std::move(fd)};
}

std::optional<fs::path> UserStorage::FolderOf(const std::optional<std::string>& token) {
    auto picked = OpenFolderOf(token);
    if (!picked) return std::nullopt;
    // Only the path outlives this call; a change of folder afterwards goes unnoticed. Work that
    // must stay in the checked folder uses the descriptor from OpenFolderOf.
    return picked->Path;
}

namespace {

std::optional<std::string> StoredTokenOf() {
    const auto values = Settings::Values();
    std::lock_guard lock(Settings::Lock());
    // Returned as a copy, so the lock is free again before OpenFolderOf takes it.
    return values->downloadFolderToken;
}

}  // namespace

std::optional<fs::path> UserStorage::GetFolder() { return FolderOf(StoredTokenOf()); }

std::optional<PickedFolder> UserStorage::OpenPickedFolder() { return OpenFolderOf(StoredTokenOf()); }

void UserStorage::Picked(const std::string& token, const fs::path& path) {
    struct stat info {};
    // A path that is no directory is ignored without an error, and nothing is kept for the token.
    // stat follows links, as the open in OpenFolderOf does, so both see the same inode for a
    // linked folder.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    Settings::KeepDownloadFolderIdentity(
        {token, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
}

PickedFolder UserStorage::FolderFor(const std::string& name) const {
    // One storage serves one file: a second Open or Create is refused while a file is held, and
    // after Dispose too.
    if (disposed_) throw ObjectDisposedException("UserStorage");
    if (fd_) throw InvalidOperationException("The storage is already open.");
    CheckPlainName(name);
    auto folder = OpenPickedFolder();
    if (!folder) {
        throw Domain::Communication::ForwardErrorException(Model::CodedErrors::DownloadDirectorySettingCorrupt());
    }
    return std::move(*folder);
}

UserStorage& UserStorage::Open(const std::string& name) {
    const PickedFolder folder = FolderFor(name);
    IO::RemoveStaleTemporaries(folder.Descriptor.Get());
    TakeFirstFreeVariant(name, [&](const std::string& candidate) {
        IO::FileDescriptor fd = IO::CreateNewIn(folder.Descriptor.Get(), candidate, O_RDWR, folder.Path / candidate);
        if (!fd) return false;
        Opened(std::move(fd), folder.Path, candidate);
        // The file is still empty at this point; the mark waits in the buffer for the first write
        // of texts. Assigning replaces whatever was buffered earlier, which keeps the mark first.
        buffer_.assign(std::begin(ByteOrderMark), std::end(ByteOrderMark));
        return true;
    });
    return *this;
}

UserStorage& UserStorage::Create(const std::string& name, const std::vector<std::string>& strs,
                                 const IO::WriteTerms& terms) {
    const PickedFolder folder = FolderFor(name);
    IO::TemporaryFile temporary(folder.Descriptor.Get(), folder.Path, 0644, terms);
    std::string bytes(std::begin(ByteOrderMark), std::end(ByteOrderMark));
    for (const auto& text : strs) bytes += text;
    temporary.Write(bytes);
    // The content is written once, before any name is tried. When a name is taken, the same
    // temporary is offered under the next variant.
    TakeFirstFreeVariant(name, [&](const std::string& candidate) {
        if (!temporary.PlaceWithoutReplacing(folder.Path / candidate)) return false;
        Opened(temporary.Release(), folder.Path, candidate);
        // The mark is already in the file, so unlike in Open none may wait in the buffer, or the
        // next Write would put a second one mid-file.
        buffer_.clear();
        return true;
    });
    return *this;
}

void UserStorage::Opened(IO::FileDescriptor fd, const fs::path& folder, const std::string& name) {
    fd_ = std::move(fd);
    // This is the variant actually taken, which may differ from the name asked for.
    name_ = name;
    path_ = folder / name;
}

UserStorage& UserStorage::Write(const std::vector<std::string>& strs) {
    if (disposed_) throw ObjectDisposedException("UserStorage");
    if (!fd_) throw InvalidOperationException("The storage is not open.");
    for (const auto& text : strs) buffer_.insert(buffer_.end(), text.begin(), text.end());
    std::size_t written = 0;
    try {
        // If 4 of 10 buffered bytes are written before a failure, those 4 are dropped and the
        // other 6 stay at the front for the next call.
        IO::WriteAll(fd_.Get(), std::string_view(buffer_.data(), buffer_.size()), path_, &written);
    } catch (const IOException&) {
        // What reached the file is not written twice by the next call.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(written));
        throw;
    }
    // Cleared before the flush: the bytes are in the file by now, so a failed flush must not leave
    // them to be written again.
    buffer_.clear();
    if (::fdatasync(fd_.Get()) != 0) IO::ThrowFailure("flush", path_, errno);
    return *this;
}

// Text and line feed go in one call, so they share a single flush to disk.
UserStorage& UserStorage::WriteLine(const std::string& str) { return Write(std::vector<std::string>{str, "\n"}); }

void UserStorage::Write(std::span<const std::uint8_t> bytes) {
    if (disposed_) throw ObjectDisposedException("UserStorage");
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Nothing is flushed here: bytes still buffered are discarded. A second call does nothing, which
// lets the destructor follow an explicit Dispose, and the name and path stay readable.
void UserStorage::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    fd_ = IO::FileDescriptor();
    buffer_.clear();
}

}  // namespace Varnok::Ostrel::HostServices
