/*
 * Drives a file store that keeps objects as plain files and checks the same folder from outside
 * it. Each fixture test gets a temporary folder, a clock moved by hand and a store built on both.
 * Put and Get go through the store and wait on its futures, so errors surface at the call, while
 * folder.Write and TempFolder::Read touch the disk directly to imitate a crash or an outside
 * change. Keys map to paths under a bucket folder, with a metadata file beside the object.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Exceptions.hpp"
#include "core/TempFolder.hpp"
#include "core/io/MemoryStream.hpp"
#include "devicedata/local/DirectoryFileStore.hpp"
#include "devicedata/local/Guid.hpp"
#include "support/core/ManualClock.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using Local::DirectoryFileStore;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Waiting with get() keeps the local stream alive until the write is over and rethrows a failure
// here, which the EXPECT_THROW calls around Put rely on.
void Put(IFileStore& store, const std::string& key, std::string_view text, const Bucket& bucket = "b") {
    IO::MemoryStream stream(Bytes(text));
    store.WriteFileAsync(bucket, key, stream).get();
}

std::string Get(IFileStore& store, const std::string& key) {
    const auto bytes = store.GetFileAsync("b", key).get();
    return {bytes.begin(), bytes.end()};
}

// Fails after giving part of its content, as a source that goes away mid-write.
class BreakingStream final : public IO::MemoryStream {
public:
    using IO::MemoryStream::MemoryStream;
    using IO::MemoryStream::Read;
    // The first call hands out at most 3 bytes; the next finds the position above zero and throws.
    // For "new content" the writer gets "new" and then the exception.
    std::int32_t Read(std::span<std::uint8_t> buffer) override {
        if (Position() > 0) throw IOException("source gone");
        return IO::MemoryStream::Read(buffer.first(std::min<std::size_t>(buffer.size(), 3)));
    }
};

// Members are built in this order and destroyed in reverse, so the folder and the clock outlive
// the store.
struct DirectoryFileStoreTest : ::testing::Test {
    Testing::TempFolder folder;
    Testing::ManualClock clock;
    DirectoryFileStore store{folder.Path(), clock};
};

}  // namespace

TEST_F(DirectoryFileStoreTest, PutGetExistsDeleteAndMetadata) {
    EXPECT_FALSE(store.ExistsAsync("b", "a/one.txt").get());
    Put(store, "a/one.txt", "first");
    EXPECT_TRUE(store.ExistsAsync("b", "a/one.txt").get());
    EXPECT_EQ(Get(store, "a/one.txt"), "first");
    // Slashes in the key become folders, and the object's file holds the bare content without a
    // header.
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "b" / "a" / "one.txt"), "first");
    const auto meta = store.GetMetaDataAsync("b", "a/one.txt").get();
    EXPECT_EQ(meta.at("Content-Length"), "5");
    EXPECT_EQ(meta.at("ETag"), "8b04d5e3775d298e78455efc5ca404d5");  // MD5 of "first"
    IO::MemoryStream copy;
    store.GetFileAsync("b", "a/one.txt", copy).get();
    EXPECT_EQ(copy.ToArray(), Bytes("first"));

    const auto source = folder.Write("source.bin", "from a file");
    store.WriteFileAsync("b", "a/one.txt", source).get();
    EXPECT_EQ(Get(store, "a/one.txt"), "from a file");

    store.DeleteFileAsync("b", "a/one.txt").get();
    EXPECT_FALSE(store.ExistsAsync("b", "a/one.txt").get());
    EXPECT_THROW(store.GetFileAsync("b", "a/one.txt").get(), KeyNotFoundException);
    EXPECT_THROW(store.GetMetaDataAsync("b", "a/one.txt").get(), KeyNotFoundException);
    EXPECT_NO_THROW(store.DeleteFileAsync("b", "a/one.txt").get());
}

TEST_F(DirectoryFileStoreTest, ListsKeysByPrefixWithoutItsOwnFiles) {
    Put(store, "user-databases/7/Current.zip", "z");
    Put(store, "user-databases/7/x.sdf", "s");
    Put(store, "user-databases/8/Current.zip", "z");
    Put(store, "other.txt", "o");
    Put(store, "elsewhere.txt", "e", "c");
    folder.Write("b/user-databases/7/.x.sdf.ostrel-tmp-left-by-a-crash", "partial");
    EXPECT_EQ(store.ListFilesAsync("b", "user-databases/7/").get(),
              (std::vector<std::string>{"user-databases/7/Current.zip", "user-databases/7/x.sdf"}));
    // Bucket "b" has four keys: three under user-databases and other.txt. Metadata files, the
    // leftover temporary file and the key in bucket "c" do not count.
    EXPECT_EQ(store.ListFilesAsync("b", "").get().size(), 4u);
    EXPECT_TRUE(store.ListFilesAsync("empty", "").get().empty());
}

TEST_F(DirectoryFileStoreTest, FailedWriteLeavesTheOldObjectWhole) {
    Put(store, "k", "old content");
    BreakingStream source(Bytes("new content"));
    EXPECT_THROW(store.WriteFileAsync("b", "k", source).get(), IOException);
    EXPECT_EQ(Get(store, "k"), "old content");
    // Both texts have 11 characters, so the content read above tells old from new, and the length
    // rules out the 3 bytes that got through.
    EXPECT_EQ(store.GetMetaDataAsync("b", "k").get().at("Content-Length"), "11");
    // No temporary file is left behind, and one left by a crash is ignored.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path() / "b")) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);  // the object and its metadata
    folder.Write(std::string("b/.k") + std::string(DirectoryFileStore::TemporaryMark) + "crash", "new co");
    EXPECT_EQ(Get(store, "k"), "old content");
    EXPECT_EQ(store.ListFilesAsync("b", "").get(), std::vector<std::string>{"k"});
}

TEST_F(DirectoryFileStoreTest, RefusesKeysAndBucketsThatLeaveTheirFolder) {
    // A store one level down, so "../x" would land in a folder this test owns.
    DirectoryFileStore store{folder.Path() / "root", clock};
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "a".
    const std::string nul("a\0b", 3);
    // Among these, the absolute path matters because joining it with std::filesystem would replace
    // the whole base folder. The last two use names that the store keeps for its own metadata and
    // temporary files.
    for (const std::string& key : std::vector<std::string>{"../x", "a/../../x", "/etc/passwd", "a\\b", nul, "", "a//b",
                                                           "./a", "a/", "k.ostrel-meta", ".k.ostrel-tmp-1"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(store.GetFileAsync("b", key).get(), ArgumentException);
        EXPECT_THROW(Put(store, key, "x"), ArgumentException);
        EXPECT_THROW(store.ExistsAsync("b", key).get(), ArgumentException);
        EXPECT_THROW(store.DeleteFileAsync("b", key).get(), ArgumentException);
    }
    for (const std::string& bucket : std::vector<std::string>{"..", "a/b", "", "x\\y"})
        EXPECT_THROW(Put(store, "k", "x", bucket), ArgumentException);
    EXPECT_THROW(Put(store, "k", "x", std::nullopt), ArgumentNullException);
    EXPECT_FALSE(fs::exists(folder.Path() / "x"));
}

TEST_F(DirectoryFileStoreTest, CachedCopyServesWithinItsTimeoutOnTheClock) {
    Put(store, "list.csv", "one");
    const auto day = std::chrono::hours(24);
    auto text = [&](std::optional<Services::Milliseconds> timeout) {
        const auto bytes = store.GetFileAsync("b", "list.csv", timeout).get();
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text(day), "one");
    // Changed behind the store's back: the cached copy still answers within the time-out.
    folder.Write("b/list.csv", "two");
    clock.Advance(24 * 3600 * 1000);
    // The age now equals the time-out of 86,400,000 ms exactly and the copy still counts, so the
    // limit is inclusive.
    EXPECT_EQ(text(day), "one");
    EXPECT_EQ(text(std::nullopt), "two");
    folder.Write("b/list.csv", "three");
    clock.Advance(24 * 3600 * 1000 + 1);
    EXPECT_EQ(text(day), "three");
    // A write through the store is seen at once.
    Put(store, "list.csv", "four");
    EXPECT_EQ(text(day), "four");
}

TEST(Guid, StandardFormAndFresh) {
    const auto a = Local::NewGuidText();
    EXPECT_EQ(a.size(), 36u);
    EXPECT_EQ(a[8], '-');
    // Eight digits, a hyphen, four digits and a hyphen fill places 0 to 13, so place 14 holds the
    // version digit, 4 for random GUIDs.
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(a, Local::NewGuidText());
}

TEST_F(DirectoryFileStoreTest, MetadataLeftByACrashBetweenTheRenamesIsWorkedOutFromTheObject) {
    const auto metaFile = [&](const std::string& key) {
        return fs::path(folder.Path() / "b" / key).concat(DirectoryFileStore::MetadataSuffix);
    };
    Put(store, "k", "old content");
    const auto oldMeta = Testing::TempFolder::Read(metaFile("k"));
    Put(store, "k", "new");
    const std::map<std::string, std::string> expected{{"Content-Length", "3"},
                                                      {"ETag", "22af645d1859cb5ca6da0c484f1f37ea"}};  // MD5 of "new"
    EXPECT_EQ(store.GetMetaDataAsync("b", "k").get(), expected);
    // The object renamed, its metadata not yet.
    folder.Write("b/k" + std::string(DirectoryFileStore::MetadataSuffix), oldMeta);
    // The old metadata says 11 bytes while the object has 3, so the store has to notice the
    // mismatch and derive length and MD5 from the object.
    EXPECT_EQ(store.GetMetaDataAsync("b", "k").get(), expected);
    // Metadata renamed for an object file that never took the key's name.
    Put(store, "other", "other text");
    // "k" already has metadata, and copy_file would fail on an existing target without this
    // option.
    fs::copy_file(metaFile("other"), metaFile("k"), fs::copy_options::overwrite_existing);
    EXPECT_EQ(store.GetMetaDataAsync("b", "k").get(), expected);
    // Metadata of an older store, which named no object, is read as it is.
    folder.Write("b/k" + std::string(DirectoryFileStore::MetadataSuffix), R"({"Content-Length":"5","ETag":"abc"})");
    // Neither value fits the 3-byte object, so both can only come from the metadata file.
    EXPECT_EQ(store.GetMetaDataAsync("b", "k").get(),
              (std::map<std::string, std::string>{{"Content-Length", "5"}, {"ETag", "abc"}}));
}
