#pragma once
// Files that appear only whole. The content is written to a file without a
// name in the target's own folder (O_TMPFILE), flushed, and then given its
// name or renamed over the old file, and the folder flushed: a write killed
// at any moment leaves the old content or the new one, never a part, and a
// killed write leaves nothing behind to clean up. Only where a name is needed
// (on file systems without unnamed files, and for the instant between naming
// the content and renaming it over the old file) does the temporary get a
// name, of a shape no caller may give a file (IsTemporaryName); such names
// are removed before a later write in that folder, and a folder lock keeps
// that from touching a temporary another write is still using.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/io/FileDescriptor.hpp"
#include "core/services/Clock.hpp"

namespace Varnok::IO {

// How a write waits, and what it asks before its content appears.
struct WriteTerms {
    static constexpr Services::Milliseconds DefaultLockWait{3000};

    // The clock of the wait for the folder lock; none: the system clock.
    Services::IClock* Clock = nullptr;
    // The longest wait for the folder lock. Past it the write goes on without
    // the lock's guard (as on a file system without locks): at worst a
    // concurrent clean-up removes its named temporary and the write fails.
    Services::Milliseconds LockWait = DefaultLockWait;
    // Runs `place`, the step that makes the content appear as `target` (it
    // says whether it did), and returns its result; it may refuse by
    // throwing, and nothing is written then. None: `place` runs as it is.
    std::function<bool(const std::function<bool()>& place, const std::filesystem::path& target)> Commit;
};

class TemporaryFile {
public:
    // Removes the stale temporaries of the open folder `folder` (which messages
    // name `shown`), then creates a new empty temporary there; IOException
    // when it cannot.
    TemporaryFile(int folder, std::filesystem::path shown, mode_t mode = 0644, WriteTerms terms = {});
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
    // Flushes the content and renames it over the entry of the folder named
    // as `target`'s file name, whatever is there; then flushes the folder.
    void Replace(const std::filesystem::path& target);
    // Flushes the content and puts it in place as the entry named as
    // `target`'s file name only while no entry has that name (a link or a
    // dangling link counts as one); false, and still a temporary, when the
    // name is taken.
    bool PlaceWithoutReplacing(const std::filesystem::path& target);
    // The open file, for appending once it is in place.
    FileDescriptor Release();
    // The open file, until it is placed or released.
    int Descriptor() const { return fd_.Get(); }

    // The temporary's path while it has a name; empty while it has none.
    const std::filesystem::path& Path() const { return path_; }

private:
    void Create(mode_t mode);
    // Takes the folder lock shared, waiting at most the terms' time.
    void Guard();
    // Gives the unnamed content a name of the temporaries' shape.
    void Name();
    bool Commit(const std::filesystem::path& target, const std::function<bool()>& place);
    void Placed();
    std::filesystem::path Shown(const std::string& name) const { return shown_ / name; }

    FileDescriptor folder_;
    std::filesystem::path shown_;
    std::filesystem::path path_;
    std::string name_;
    FileDescriptor fd_;
    WriteTerms terms_;
    bool guarded_ = false;
    bool flushed_ = false;
    bool placed_ = false;
};

// Whether `name` has the shape of this system's named temporaries:
// ".~ostrel-<twelve letters or digits>". No caller gives a file such a name.
bool IsTemporaryName(std::string_view name);
// Removes the regular files of `folder` that have that shape, unless a write
// there is under way (then the next write does it).
void RemoveStaleTemporaries(const std::filesystem::path& folder);
void RemoveStaleTemporaries(int folder);

// Replaces `path` with `text` through a temporary as above, keeping the
// permission bits of the file it replaces. A regular file without write
// permission is the user's to keep: refused (IOException) and left alone.
// A link of that name is replaced, never written through.
void WriteAtomically(const std::filesystem::path& path, std::string_view text, const WriteTerms& terms = {});
// The same for the entry `name` of the open folder `folder` (`shown` in messages).
void WriteAtomically(int folder, const std::filesystem::path& shown, const std::string& name, std::string_view text,
                     const WriteTerms& terms = {});

}  // namespace Varnok::IO
