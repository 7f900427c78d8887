#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "TempFolder.hpp"
#include "core/Exceptions.hpp"
#include "core/io/AtomicFile.hpp"
#include "core/io/FileDescriptor.hpp"
#include "support/core/ManualClock.hpp"

using namespace Varnok;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The message of the IOException `action` throws, empty when it throws none.
    template <class F>
    static std::string Refusal(F&& action) {
        try {
            action();
        } catch (const IOException& e) {
            return e.what();
        }
        return "";
    }

    Testing::TempFolder folder;
    Testing::TempFolder outside;
};

// What is not a regular file of the folder is refused at once, for reading
// and for appending, and nothing is written through it or created for it.
TEST_F(AtomicFileTest, OnlyARegularFileOfThatNameIsOpened) {
    const fs::path target = outside.Write("target.txt", "outside");
    const fs::path at = folder.Path() / "name";
    const std::string p = at.string();
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"link", [&] { fs::create_symlink(target, at); }, "'" + p + "' is a link, which is not followed."},
        {"dangling link", [&] { fs::create_symlink(outside.Path() / "none", at); },
         "'" + p + "' is a link, which is not followed."},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, "'" + p + "' is not a regular file."},
        {"folder", [&] { fs::create_directory(at); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        for (const int flags : {O_RDONLY, O_WRONLY | O_CREAT | O_APPEND}) {
            const std::string refusal = Refusal([&] { IO::OpenRegular(at, flags); });
            if (!c.refusal.empty() && flags == O_RDONLY) {
                EXPECT_EQ(refusal, c.refusal);
            }
            EXPECT_NE(refusal, "");
        }
        EXPECT_EQ(Testing::TempFolder::Read(target), "outside");
        EXPECT_FALSE(fs::exists(outside.Path() / "none"));
        fs::remove_all(at);
    }
    // A FIFO with a reader opens for writing without waiting: refused all the same.
    ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    const IO::FileDescriptor reader(::open(at.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader);
    EXPECT_EQ(Refusal([&] { IO::OpenRegular(at, O_WRONLY | O_APPEND); }), "'" + p + "' is not a regular file.");
}

TEST_F(AtomicFileTest, AReadHoldsToItsLimit) {
    const fs::path file = folder.Write("f.txt", "12345");
    EXPECT_EQ(IO::ReadRegular(file, 5), "12345");
    EXPECT_EQ(IO::ReadRegular(file), "12345");
    EXPECT_EQ(Refusal([&] { IO::ReadRegular(file, 4); }),
              "'" + file.string() + "' is larger than 4 bytes, the most that is read of one file.");
    // A pipe tells no size beforehand: held to the limit as it is read.
    for (const std::size_t limit : {std::size_t{5}, std::size_t{4}}) {
        IO::Pipe pipe = IO::OpenPipe(O_CLOEXEC);
        ASSERT_TRUE(pipe.Read);
        IO::WriteAll(pipe.Write.Get(), "12345", "pipe");
        pipe.Write.Close("pipe");
        const std::string refusal = Refusal([&] { EXPECT_EQ(IO::ReadAll(pipe.Read.Get(), "pipe", limit), "12345"); });
        EXPECT_EQ(refusal, limit == 5 ? "" : "'pipe' is larger than 4 bytes, the most that is read of one file.");
    }
}

TEST_F(AtomicFileTest, AnInterruptedCallIsMadeAgainAndAnyOtherResultKept) {
    int calls = 0;
    const auto interruptedTwice = [&] {
        ++calls;
        errno = calls <= 2 ? EINTR : EIO;
        return calls <= 2 ? -1 : 7;
    };
    EXPECT_EQ(IO::RetryInterrupted(interruptedTwice), 7);
    EXPECT_EQ(calls, 3);
    calls = 0;
    // A failure other than an interruption is returned at once, errno kept.
    EXPECT_EQ(IO::RetryInterrupted([&] {
                  ++calls;
                  errno = EIO;
                  return -1;
              }),
              -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(calls, 1);
}

// An owner closes what it held when it takes another descriptor, and hands
// its descriptor over whole.
TEST_F(AtomicFileTest, AnOwnerClosesWhatItHeldWhenItTakesAnother) {
    IO::Pipe pipe = IO::OpenPipe(O_CLOEXEC);
    ASSERT_TRUE(pipe.Read && pipe.Write);
    const int first = pipe.Read.Get();
    IO::FileDescriptor other = IO::OpenFolder(folder.Path());
    const int second = other.Get();
    pipe.Read.Reset(other.Release());
    EXPECT_FALSE(other);
    EXPECT_EQ(::fcntl(first, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(pipe.Read.Get(), second);
    pipe.Read.Reset();
    EXPECT_FALSE(pipe.Read);
    EXPECT_EQ(::fcntl(second, F_GETFD), -1);
}

// A write that stops part way says why and how much got through; a socket
// whose peer has gone answers EPIPE, with no SIGPIPE to end the process.
TEST_F(AtomicFileTest, AWriteOfEveryByteReportsItsFailureAndWhatGotThrough) {
    IO::Pipe pipe = IO::OpenPipe(O_CLOEXEC | O_NONBLOCK);
    ASSERT_TRUE(pipe.Read);
    const int capacity = ::fcntl(pipe.Write.Get(), F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    // More than the pipe holds: a short write, then one that would block.
    const std::string bytes(static_cast<std::size_t>(capacity) * 2, 'b');
    std::size_t written = 0;
    EXPECT_EQ(IO::TryWriteAll(pipe.Write.Get(), bytes, &written), EAGAIN);
    EXPECT_EQ(written, static_cast<std::size_t>(capacity));
    EXPECT_EQ(Refusal([&] { IO::WriteAll(pipe.Write.Get(), "x", "full.pipe"); }),
              "Unable to write 'full.pipe': " + std::string(std::strerror(EAGAIN)));

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    IO::FileDescriptor mine(pair[0]);
    IO::FileDescriptor peer(pair[1]);
    const std::vector<std::uint8_t> some{1, 2, 3};
    EXPECT_EQ(IO::TrySendAll(mine.Get(), some), 0);
    std::uint8_t got[3] = {};
    EXPECT_EQ(::read(peer.Get(), got, sizeof got), 3);
    peer.Reset();
    EXPECT_EQ(IO::TrySendAll(mine.Get(), some), EPIPE);
}

// A name is created only while nothing has it, a link or a dangling link
// included; what has it is left as it was.
TEST_F(AtomicFileTest, ANewNameIsCreatedOnlyWhileFree) {
    const fs::path target = outside.Write("target.txt", "outside");
    folder.Write("taken.txt", "old");
    fs::create_symlink(target, folder.Path() / "link.txt");
    fs::create_symlink(outside.Path() / "none", folder.Path() / "dangling.txt");
    for (const char* taken : {"taken.txt", "link.txt", "dangling.txt"}) {
        SCOPED_TRACE(taken);
        EXPECT_FALSE(IO::CreateNew(folder.Path() / taken, O_WRONLY));
        const fs::path at = folder.Path() / taken;
        EXPECT_EQ(Refusal([&] { IO::TemporaryFile temporary(at); }),
                  "Unable to create '" + at.string() + "': " + std::strerror(EEXIST));
    }
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "taken.txt"), "old");
    EXPECT_EQ(Testing::TempFolder::Read(target), "outside");
    EXPECT_FALSE(fs::exists(outside.Path() / "none"));
    const fs::path missing = folder.Path() / "no folder" / "f.txt";
    EXPECT_NE(Refusal([&] { IO::CreateNew(missing, O_WRONLY); }), "");

    IO::FileDescriptor created = IO::CreateNew(folder.Path() / "new.txt", O_WRONLY);
    ASSERT_TRUE(created);
    IO::WriteAll(created.Get(), "new", "new.txt");
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "new.txt"), "new");
}

// A temporary of a name of the writer's own sweeps nothing of the folder and
// is gone unless it was put in place.
TEST_F(AtomicFileTest, ATemporaryOfAGivenNameIsTheWritersOwn) {
    folder.Write(".kept.txt.ostrel-abc123", "looks stale");
    {
        IO::TemporaryFile dropped(folder.Path() / "dropped.part");
        dropped.Write("dropped");
        EXPECT_EQ(Names(), (std::vector<std::string>{".kept.txt.ostrel-abc123", "dropped.part"}));
    }
    IO::TemporaryFile placed(folder.Path() / "placed.part");
    placed.Write("placed");
    placed.Flush();
    placed.Replace(folder.Path() / "placed.txt");
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "placed.txt"), "placed");
    EXPECT_EQ(Names(), (std::vector<std::string>{".kept.txt.ostrel-abc123", "placed.txt"}));
}

TEST_F(AtomicFileTest, AMessageShowsTheStartOfALongNameAndItsLength) {
    const std::string e = "\xC3\xA9";
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(200, 'a') + "... (201 bytes)"},
        {std::string(50'000'000, 'n'), std::string(200, 'n') + "... (50000000 bytes)"},
        // Never half a character.
        {std::string(199, 'a') + e + "b", std::string(199, 'a') + "... (202 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(IO::Shown(c.text), c.shown) << c.text.size();
}

TEST_F(AtomicFileTest, PlacingNeverReplacesAndLeavesNoTemporary) {
    folder.Write("taken.txt", "old");
    fs::create_symlink(outside.Path() / "none", folder.Path() / "dangling.txt");
    IO::TemporaryFile temporary(IO::OpenFolder(folder.Path()).Get(), folder.Path());
    temporary.Write("new");
    EXPECT_FALSE(temporary.PlaceWithoutReplacing(folder.Path() / "taken.txt"));
    EXPECT_FALSE(temporary.PlaceWithoutReplacing(folder.Path() / "dangling.txt"));
    // Until it is placed the content has no name a kill could leave behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"dangling.txt", "taken.txt"}));
    EXPECT_TRUE(temporary.PlaceWithoutReplacing(folder.Path() / "new.txt"));
    IO::FileDescriptor open = temporary.Release();
    IO::WriteAll(open.Get(), " and more", folder.Path() / "new.txt");
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "taken.txt"), "old");
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "new.txt"), "new and more");
    EXPECT_FALSE(fs::exists(outside.Path() / "none"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"dangling.txt", "new.txt", "taken.txt"}));
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissionsAndALinkIsReplacedNotWrittenThrough) {
    const fs::path file = folder.Write("f.txt", "old");
    // The permission bits only: never set-user-ID, set-group-ID or sticky.
    for (const auto& [before, after] : std::vector<std::pair<mode_t, mode_t>>{
             {0640, 0640}, {06777, 0777}, {04755, 0755}, {02644, 0644}, {01666, 0666}}) {
        SCOPED_TRACE(before);
        ASSERT_EQ(::chmod(file.c_str(), before), 0);
        IO::WriteAtomically(file, "new");
        EXPECT_EQ(Testing::TempFolder::Read(file), "new");
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, after);
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const fs::path target = outside.Write("target.txt", "outside");
    fs::permissions(target, fs::perms::owner_all | fs::perms::others_all);
    fs::create_symlink(target, folder.Path() / "link.txt");
    IO::WriteAtomically(folder.Path() / "link.txt", "new");
    EXPECT_EQ(Testing::TempFolder::Read(target), "outside");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.Path() / "link.txt")));
    EXPECT_EQ(fs::status(folder.Path() / "link.txt").permissions() & fs::perms::others_write, fs::perms::none);

    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(Refusal([&] { IO::WriteAtomically(file, "newer"); }),
              "Unable to replace '" + file.string() + "': the file is read-only.");
    EXPECT_EQ(Testing::TempFolder::Read(file), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"f.txt", "link.txt"}));
}

// Only the shape of this system's named temporaries, only regular files, and
// never while a write in the folder holds the folder's lock; whatever else
// has a temporary's look is a file someone asked for, and is kept.
TEST_F(AtomicFileTest, StaleTemporariesGoBeforeTheNextWriteButNotWhileAWriteHoldsTheFolder) {
    const std::vector<std::string> stale{".~ostrel-a1B2c3d4E5f6", ".~ostrel-ZZZZZZZZZZZZ"};
    const std::vector<std::string> kept{
        ".notes.txt.ostrel-a1B2c3", ".mine.ostrel-QQQQQQ",  ".~ostrel-a1B2c3d4E5f",  ".~ostrel-a1B2c3d4E5f6g",
        ".~ostrel-a1B2c3d4E5f\xE9", "~ostrel-a1B2c3d4E5f6", ".~ostrel-a1B2-3d4E5f6", "notes.txt"};
    std::vector<std::string> left = kept;
    left.insert(left.end(), {".~ostrel-dddddddddddd", ".~ostrel-llllllllllll", "other.txt"});
    std::sort(left.begin(), left.end());
    for (const auto& name : stale) folder.Write(name, "partial");
    for (const auto& name : kept) folder.Write(name, "user's");
    fs::create_directory(folder.Path() / ".~ostrel-dddddddddddd");
    fs::create_symlink(outside.Path(), folder.Path() / ".~ostrel-llllllllllll");
    {
        // Another writer's guard, as a write holds it while its temporary has a name.
        const IO::FileDescriptor other = IO::OpenFolder(folder.Path());
        ASSERT_EQ(::flock(other.Get(), LOCK_SH), 0);
        IO::RemoveStaleTemporaries(folder.Path());
        IO::WriteAtomically(folder.Path() / "other.txt", "x");
        for (const auto& name : stale) EXPECT_TRUE(fs::exists(folder.Path() / name)) << name;
    }
    IO::WriteAtomically(folder.Path() / "other.txt", "y");
    EXPECT_EQ(Names(), left);
    for (const auto& name : kept) EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / name), "user's") << name;
}

// A folder locked by someone else for as long as they like: the write waits
// a bounded time on its clock, then goes on without the guard.
TEST_F(AtomicFileTest, AWriteWaitsForALockedFolderOnlyABoundedTime) {
    Varnok::Testing::ManualClock clock;
    const IO::FileDescriptor holder = IO::OpenFolder(folder.Path());
    ASSERT_EQ(::flock(holder.Get(), LOCK_EX), 0);
    IO::WriteTerms terms;
    terms.Clock = &clock;
    terms.LockWait = Services::Milliseconds(3000);
    const auto start = clock.NowMilliseconds();
    auto write = std::async(std::launch::async, [&] { IO::WriteAtomically(folder.Path() / "f.txt", "new", terms); });
    // Generous: a sound write ends at once, a blocked one never does.
    const bool ended = write.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ::flock(holder.Get(), LOCK_UN);
    write.get();
    ASSERT_TRUE(ended);
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "f.txt"), "new");
    EXPECT_GE(clock.NowMilliseconds() - start, 3000);
    EXPECT_LT(clock.NowMilliseconds() - start, 3100);
    EXPECT_EQ(Names(), std::vector<std::string>{"f.txt"});
}

// A write whose placing is refused writes nothing and leaves nothing, and one
// whose placing runs does so inside the step it was given.
TEST_F(AtomicFileTest, ARefusedPlacingWritesNothing) {
    folder.Write("f.txt", "old");
    IO::WriteTerms refuse;
    refuse.Commit = [](const std::function<bool()>&, const fs::path&) -> bool {
        throw InvalidOperationException("stopping");
    };
    EXPECT_THROW(IO::WriteAtomically(folder.Path() / "f.txt", "new", refuse), InvalidOperationException);
    {
        IO::TemporaryFile temporary(IO::OpenFolder(folder.Path()).Get(), folder.Path(), 0644, refuse);
        temporary.Write("new");
        EXPECT_THROW(temporary.PlaceWithoutReplacing(folder.Path() / "g.txt"), InvalidOperationException);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "f.txt"), "old");

    std::vector<std::string> placedInside;
    IO::WriteTerms watch;
    watch.Commit = [&](const std::function<bool()>& place, const fs::path& target) {
        const bool placed = place();
        placedInside.push_back(target.filename().string() + (fs::exists(target) ? " there" : " missing"));
        return placed;
    };
    IO::WriteAtomically(folder.Path() / "f.txt", "new", watch);
    EXPECT_EQ(placedInside, std::vector<std::string>{"f.txt there"});
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "f.txt"), "new");
}

// Below an open folder, by the kernel's way and component by component: a
// link at any step, "..", or an absolute name never opens.
TEST_F(AtomicFileTest, ANameBeneathAFolderOpensOnlyWithoutALinkOnTheWay) {
    fs::create_directories(folder.Path() / "a" / "b");
    folder.Write("a/b/f.txt", "inside");
    outside.Write("f.txt", "outside");
    fs::create_symlink(outside.Path(), folder.Path() / "a" / "out");
    fs::create_symlink(folder.Path() / "a" / "b", folder.Path() / "a" / "in");
    fs::create_symlink(folder.Path() / "a" / "b" / "f.txt", folder.Path() / "a" / "b" / "g.txt");
    const IO::FileDescriptor root = IO::OpenFolder(folder.Path());
    const struct {
        std::string name;
        int error;  // 0: opens
    } cases[] = {
        {"a/b/f.txt", 0},         {"./a/b/f.txt", 0},
        {"a/out/f.txt", ELOOP},   {"a/in/f.txt", ELOOP},
        {"a/b/g.txt", ELOOP},     {"a/../a/b/f.txt", EXDEV},
        {"../f.txt", EXDEV},      {(outside.Path() / "f.txt").string(), EXDEV},
        {"a/none/f.txt", ENOENT}, {"a/b/f.txt/x", ENOTDIR},
    };
    using Open = IO::FileDescriptor (*)(int, const fs::path&, int, mode_t);
    for (const auto& [way, open] : {std::pair<const char*, Open>{"openat2", &IO::OpenBeneath},
                                    std::pair<const char*, Open>{"components", &IO::OpenBeneathByComponents}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way) + " " + c.name);
            errno = 0;
            IO::FileDescriptor fd = open(root.Get(), c.name, O_RDONLY, 0);
            if (c.error == 0) {
                ASSERT_TRUE(fd);
                EXPECT_EQ(IO::ReadAll(fd.Get(), c.name), "inside");
            } else {
                EXPECT_FALSE(fd);
                EXPECT_EQ(errno, c.error) << std::strerror(errno);
            }
        }
    }
}

}  // namespace
