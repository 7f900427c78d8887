#pragma once
// Files that appear only whole. The content is written under a temporary
// name in the file's own folder, flushed, and then renamed over the old file
// or put in place under a name that is still free, and the folder flushed: a
// write killed at any moment leaves the old content or the new one, never a
// part. Temporaries that killed writes leave are removed before the next
// write in that folder; a folder lock keeps that from touching a temporary
// another write (in this process or another) is still filling.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "core/io/FileDescriptor.hpp"

namespace Varnok::IO {

class TemporaryFile {
public:
    // Removes the folder's stale temporaries, then creates a new empty
    // temporary for `name` in `folder`; IOException when it cannot.
    TemporaryFile(const std::filesystem::path& folder, std::string_view name, mode_t mode = 0644);
    // Creates the temporary as `path` itself, which must be free, for a writer
    // whose temporaries have names of its own; no folder is swept or locked.
    explicit TemporaryFile(std::filesystem::path path, mode_t mode = 0644);
    // Removes the temporary unless it was put in place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void Write(std::string_view bytes);
    // Makes the content written so far durable (placing it does this too).
    void Flush();
    // Flushes the content and renames it over `target` (in the same folder),
    // whatever is there; then flushes the folder.
    void Replace(const std::filesystem::path& target);
    // Flushes the content and puts it in place as `target` (in the same
    // folder) only while no entry has that name (a link or a dangling link
    // counts as one); false, and still a temporary, when the name is taken.
    bool PlaceWithoutReplacing(const std::filesystem::path& target);
    // The open file, for appending once it is in place.
    FileDescriptor Release();
    // The open file, until it is placed or released.
    int Descriptor() const { return fd_.Get(); }

    const std::filesystem::path& Path() const { return path_; }

private:
    void Placed(const std::filesystem::path& target);

    std::filesystem::path folder_;
    std::filesystem::path path_;
    FileDescriptor folderLock_;
    FileDescriptor fd_;
    bool flushed_ = false;
    bool placed_ = false;
};

// Whether `name` has the shape of this system's temporaries:
// ".<file name>.ostrel-<six letters or digits>".
bool IsTemporaryName(std::string_view name);
// Removes the regular files of `folder` that have that shape, unless a write
// there is under way (then the next write does it).
void RemoveStaleTemporaries(const std::filesystem::path& folder);

// Replaces `path` with `text` through a temporary as above, keeping the
// permissions of the file it replaces. A regular file without write
// permission is the user's to keep: refused (IOException) and left alone.
// A link of that name is replaced, never written through.
void WriteAtomically(const std::filesystem::path& path, std::string_view text);

}  // namespace Varnok::IO
