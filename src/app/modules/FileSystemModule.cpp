/*
 * Reads, writes and lists files in the folder the user picked, with the work of each call passed
 * to ProcessCommand and its result given through the promise. Reading, writing and listing open
 * the folder anew through RequireFolder and work from its descriptor, so one call stays with one
 * folder even if the path is renamed meanwhile. Reading accepts nested relative paths, while
 * writing takes a plain name only. The byte-order mark that WriteFile puts in front is removed
 * again by ReadFile.
 */
#include "app/modules/FileSystemModule.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/services/FolderListing.hpp"
#include "app/services/Json.hpp"
#include "app/services/UserStorage.hpp"
#include "core/Exceptions.hpp"
#include "core/io/AtomicFile.hpp"
#include "core/io/FileDescriptor.hpp"

namespace Varnok::Ostrel::Modules {

namespace fs = std::filesystem;
using HostServices::UserStorage;

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Throws the NoFolder message when no folder can be opened. The caller must keep the result for as
// long as it uses the descriptor inside it.
HostServices::PickedFolder RequireFolder() {
    auto folder = UserStorage::OpenPickedFolder();
    if (!folder) throw Varnok::Exception(FileSystemModule::NoFolder);
    return std::move(*folder);
}

[[noreturn]] void Refuse() { throw ArgumentException("The name must lead to a file inside the download folder."); }

// `name` as a path that can only lead below a folder: relative, no "..",
// no NUL; refused otherwise.
fs::path Relative(const std::string& name) {
    // A NUL would cut the name short once it is passed on as a C string, so the file opened would
    // not be the one checked.
    if (name.empty() || name.find('\0') != std::string::npos) Refuse();
    const fs::path relative(name);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) Refuse();
    for (const auto& part : relative) {
        // Whole components are compared: "a/../b" is refused, while "a..b" is an ordinary name.
        if (part == "..") Refuse();
    }
    return relative;
}

}  // namespace

FileSystemModule::FileSystemModule(ModuleServices& services) : services_(services) {}

void FileSystemModule::ReadFile(const std::optional<std::string>& name, Host::PromisePtr promise) {
    ProcessCommand(services_, std::string(), std::move(promise), [name](ReactPromise& p) {
        const fs::path relative = Relative(name.value_or(std::string()));
        const auto folder = RequireFolder();
        const fs::path path = folder.Path / relative;
        // Opened from the folder with no link followed on the way: what is
        // checked and read below is what was opened, wherever names move.
        IO::FileDescriptor fd = IO::OpenBeneath(folder.Descriptor.Get(), relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (!fd) {
            // Copied at once, because later calls may overwrite errno.
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) throw Varnok::Exception("File does not exist");
            if (error == ELOOP || error == EXDEV) Refuse();
            IO::ThrowFailure("read", path, error);
        }
        struct stat info {};
        if (::fstat(fd.Get(), &info) != 0) IO::ThrowFailure("read", path, errno);
        // The non-blocking open returns at once even for a FIFO without a writer, and this test
        // then turns it away before anything is read.
        if (!S_ISREG(info.st_mode)) throw Varnok::Exception("Not a file");
        std::string text = IO::ReadAll(fd.Get(), path, MaxReadBytes);
        // Exactly one mark is removed, matching the one WriteFile adds, so contents that begin
        // with a mark of their own come back unchanged.
        if (std::string_view(text).starts_with(ByteOrderMark)) text.erase(0, ByteOrderMark.size());
        p.Resolve(text);
    });
}

void FileSystemModule::WriteFile(const std::optional<std::string>& name, const std::optional<std::string>& contents,
                                 Host::PromisePtr promise) {
    ProcessCommand(services_, std::string(), std::move(promise), [this, name, contents](ReactPromise& p) {
        // The folder is required before the name is checked, so with neither in order the missing
        // folder is reported; ReadFile does it the other way round.
        const auto folder = RequireFolder();
        const std::string plain = name.value_or(std::string());
        UserStorage::CheckPlainName(plain);
        // Absent contents still write a file, which then holds just the three bytes of the mark.
        std::string bytes(ByteOrderMark);
        bytes += contents.value_or(std::string());
        // A failed or killed write leaves the old file whole.
        IO::WriteAtomically(folder.Descriptor.Get(), folder.Path, plain, bytes,
                            FileWriteTerms(services_, [&p](const fs::path&) { p.Resolve("success"); }));
    });
}

void FileSystemModule::GetFileList(Host::PromisePtr promise) {
    ProcessCommand(services_, std::string(), std::move(promise), [](ReactPromise& p) {
        const auto folder = RequireFolder();
        const auto listing = HostServices::FolderListing::Of(folder.Descriptor.Get(), folder.Path);
        const HostServices::Json::Value answer{{"files", listing.files}, {"folders", listing.folders}};
        p.Resolve(HostServices::Json::Serialize(answer));
    });
}

void FileSystemModule::GetExternalStorageDirectory(Host::PromisePtr promise) {
    ProcessCommand(services_, std::string(), std::move(promise), [](ReactPromise& p) {
        // A missing folder is an ordinary answer here and not a rejection.
        const auto folder = UserStorage::GetFolder();
        p.Resolve(folder ? folder->string() : std::string("Folder not set"));
    });
}

}  // namespace Varnok::Ostrel::Modules
