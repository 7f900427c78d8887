#pragma once
// One new file in the download folder, written as UTF-8 with a byte-order
// mark. The download folder's token is the folder's absolute path.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/AtomicFile.hpp"
#include "core/io/FileDescriptor.hpp"

namespace Varnok::Ostrel::HostServices {

// The picked folder, open: every name under it is opened from Descriptor.
struct PickedFolder {
    std::filesystem::path Path;
    IO::FileDescriptor Descriptor;
};

class UserStorage {
public:
    UserStorage() = default;
    ~UserStorage();
    UserStorage(const UserStorage&) = delete;
    UserStorage& operator=(const UserStorage&) = delete;

    // Creates `name` in the download folder, or a free variant of it
    // ("name (2).ext", ...) when it is taken; an existing file is never
    // replaced or appended to. `name` must be a plain file name
    // (ArgumentException); no folder: the coded error "DI-137".
    UserStorage& Open(const std::string& name);
    // Opens as Open does, with the byte-order mark and `strs` already in the
    // file and on disk: the name appears only with the whole content, and a
    // write cut short leaves no file under it.
    // `terms` as the write of the file takes them (its Commit sees the name it is placed under).
    UserStorage& Create(const std::string& name, const std::vector<std::string>& strs,
                        const IO::WriteTerms& terms = {});
    // Appends the texts in order and makes them durable; the first write
    // puts the byte-order mark first.
    UserStorage& Write(const std::vector<std::string>& strs);
    UserStorage& WriteLine(const std::string& str);
    // Into the buffer only: it reaches the file with the next Write of texts.
    void Write(std::span<const std::uint8_t> bytes);
    void Dispose();

    // The created file's name; empty before Open.
    const std::string& Name() const { return name_; }
    // The created file's full path; empty before Open.
    const std::filesystem::path& Path() const { return path_; }

    // The folder of the stored token; none when no token is stored. A token
    // that names no folder, or no longer the folder it named when it was
    // picked (its device and inode, kept with the token), fails (IOException).
    static std::optional<std::filesystem::path> GetFolder();
    // The folder of `token`, as GetFolder.
    static std::optional<std::filesystem::path> FolderOf(const std::optional<std::string>& token);
    // The folder of the stored token, open, as GetFolder checks it.
    static std::optional<PickedFolder> OpenPickedFolder();
    static std::optional<PickedFolder> OpenFolderOf(const std::optional<std::string>& token);
    // Keeps the identity of the folder `path` names now with it as a new
    // pick of `token`; a token resolved without one takes it then.
    static void Picked(const std::string& token, const std::filesystem::path& path);

    // Whether `name` names an entry of a folder itself: not empty, no
    // separator, no NUL, not "." or "..", and not the shape of the system's
    // own temporaries (which a later write removes).
    static bool IsPlainName(std::string_view name);
    // ArgumentException unless IsPlainName.
    static void CheckPlainName(std::string_view name);

private:
    PickedFolder FolderFor(const std::string& name) const;
    // Holds `fd`, the file `name` of `folder` just created.
    void Opened(IO::FileDescriptor fd, const std::filesystem::path& folder, const std::string& name);

    IO::FileDescriptor fd_;
    std::string name_;
    std::filesystem::path path_;
    std::vector<char> buffer_;
    bool disposed_ = false;
};

}  // namespace Varnok::Ostrel::HostServices
