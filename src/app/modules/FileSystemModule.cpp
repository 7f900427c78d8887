#include "app/modules/FileSystemModule.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/MethodBinding.hpp"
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

fs::path RequireFolder() {
    auto folder = UserStorage::GetFolder();
    if (!folder) throw Varnok::Exception(FileSystemModule::NoFolder);
    return *folder;
}

[[noreturn]] void Refuse() { throw ArgumentException("The name must lead to a file inside the download folder."); }

bool IsWithin(const fs::path& path, const fs::path& folder) {
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

}  // namespace

FileSystemModule::FileSystemModule(ModuleServices& services) : services_(services) {}

fs::path FileSystemModule::Inside(const fs::path& folder, const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) Refuse();
    const fs::path relative(name);
    if (relative.is_absolute() || relative.has_root_name()) Refuse();
    for (const auto& part : relative) {
        if (part == "..") Refuse();
    }
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) throw IOException(fmt::format("The download folder '{}' is not available.", IO::Shown(folder)));
    const fs::path target = fs::weakly_canonical(root / relative, ec);
    if (ec || !IsWithin(target, root)) Refuse();
    return target;
}

void FileSystemModule::ReadFile(const std::optional<std::string>& name, Host::PromisePtr promise) {
    ProcessCommand(services_, std::string(), std::move(promise), [name](ReactPromise& p) {
        const fs::path path = Inside(RequireFolder(), name.value_or(std::string()));
        std::error_code ec;
        const auto status = fs::symlink_status(path, ec);
        if (status.type() == fs::file_type::not_found) throw Varnok::Exception("File does not exist");
        if (ec) throw IOException(fmt::format("Unable to read '{}': {}", IO::Shown(path), ec.message()));
        if (status.type() != fs::file_type::regular) throw Varnok::Exception("Not a file");
        std::string text = IO::ReadRegular(path, MaxReadBytes);
        if (std::string_view(text).starts_with(ByteOrderMark)) text.erase(0, ByteOrderMark.size());
        p.Resolve(text);
    });
}

void FileSystemModule::WriteFile(const std::optional<std::string>& name, const std::optional<std::string>& contents,
                                 Host::PromisePtr promise) {
    ProcessCommand(services_, std::string(), std::move(promise), [name, contents](ReactPromise& p) {
        const fs::path folder = RequireFolder();
        const std::string plain = name.value_or(std::string());
        UserStorage::CheckPlainName(plain);
        std::string bytes(ByteOrderMark);
        bytes += contents.value_or(std::string());
        // A failed or killed write leaves the old file whole.
        IO::WriteAtomically(folder / plain, bytes);
        p.Resolve("success");
    });
}

void FileSystemModule::GetFileList(Host::PromisePtr promise) {
    ProcessCommand(services_, std::string(), std::move(promise), [](ReactPromise& p) {
        const auto listing = HostServices::FolderListing::Of(RequireFolder());
        const HostServices::Json::Value answer{{"files", listing.files}, {"folders", listing.folders}};
        p.Resolve(HostServices::Json::Serialize(answer));
    });
}

void FileSystemModule::GetExternalStorageDirectory(Host::PromisePtr promise) {
    ProcessCommand(services_, std::string(), std::move(promise), [](ReactPromise& p) {
        const auto folder = UserStorage::GetFolder();
        p.Resolve(folder ? folder->string() : std::string("Folder not set"));
    });
}

std::shared_ptr<void> FileSystemModule::Create(Host::ModuleBuilder& builder, ModuleServices& services) {
    auto module = std::make_shared<FileSystemModule>(services);
    AddTableMethods(builder, "FileSystemModule", *module);
    return module;
}

}  // namespace Varnok::Ostrel::Modules
