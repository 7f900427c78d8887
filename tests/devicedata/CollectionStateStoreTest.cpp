/*
 * Checks how collector state is kept in a file store: a zipped current database per user, dated
 * incoming copies, and a list of codes per utility. The tests save through the service and then
 * look at the files themselves, so key names, archive layout and line endings are all fixed here.
 * The fixed clock makes the names of incoming copies predictable. Ids become part of the keys,
 * which is why they are checked before use.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include "core/Exceptions.hpp"
#include "core/TempFolder.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "devicedata/local/DirectoryFileStore.hpp"
#include "devicedata/state/CollectionDeviceStateDataService.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using Devices::Services::FileStoreCollectionDeviceStateDataService;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct StateStoreTest : ::testing::Test {
    Testing::TempFolder folder;
    std::shared_ptr<Local::DirectoryFileStore> store = std::make_shared<Local::DirectoryFileStore>(folder.Path());
    // The lambda runs at once, so the bucket name is already set when `service` is built.
    // `service` must stay the last member, since it is made from the three before it.
    std::shared_ptr<Varnok::Services::InlineSettingsProvider> settings = [] {
        auto s = std::make_shared<Varnok::Services::InlineSettingsProvider>();
        s->Add("VNK.AWS.CollectorDatabaseBucket", "collector");
        return s;
    }();
    std::shared_ptr<Varnok::Services::FixedTimeProvider> time =
        std::make_shared<Varnok::Services::FixedTimeProvider>(Testing::Utc(2024, 5, 1, 8, 30));
    FileStoreCollectionDeviceStateDataService service{store, settings, time};
};

}  // namespace

TEST_F(StateStoreTest, CurrentIsAZipWithTheSingleEntryCurrentData) {
    // A user with nothing saved gives an empty result, not an exception.
    EXPECT_FALSE(service.LoadCurrent("u7"));
    IO::MemoryStream data(Bytes("collector database"));
    // The stream is left at its end on purpose: the save has to store the whole content, not just
    // what follows the current position.
    data.Seek(0, IO::SeekOrigin::End);
    service.SaveCurrent("u7", data);
    EXPECT_TRUE(service.DoesCurrentExist("u7"));
    EXPECT_EQ(service.GetCurrentMetaData("u7").count("Content-Length"), 1u);

    const auto path = folder.Path() / "collector" / "user-databases" / "u7" / "Current.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
    EXPECT_STREQ(zip_get_name(archive, 0, 0), "Current.data");
    zip_stat_t stat;
    zip_stat_index(archive, 0, 0, &stat);
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
    // Releases the read-only archive without writing anything back.
    zip_discard(archive);

    const auto loaded = service.LoadCurrent("u7");
    ASSERT_TRUE(loaded);
    // The entry is unpacked to a file whose name has 36 characters, the length of a hyphenated
    // UUID. The caller owns that file, so the test removes it.
    EXPECT_EQ(loaded->filename().string().size(), 36u);
    EXPECT_EQ(Testing::TempFolder::Read(*loaded), "collector database");
    std::filesystem::remove(*loaded);
    service.DeleteCurrent("u7");
    EXPECT_FALSE(service.DoesCurrentExist("u7"));
}

TEST_F(StateStoreTest, ArchiveWithoutTheEntryFails) {
    folder.Write("collector/user-databases/u1/Current.zip", "not a zip at all");
    EXPECT_THROW(service.LoadCurrent("u1"), IOException);
}

TEST_F(StateStoreTest, CodesAreJsonLinesEndedByCrLf) {
    EXPECT_TRUE(service.GetCodes("w1").empty());
    // A missing value is written as null and comes back as an empty optional.
    service.SaveCodes("w1", {{1, "A", "Reason"}, {2, std::nullopt, "Skip"}});
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "collector" / "utility-databases" / "w1" / "codes.json"),
              "{\"Id\":1,\"Value\":\"A\",\"Type\":\"Reason\"}\r\n{\"Id\":2,\"Value\":null,\"Type\":\"Skip\"}\r\n");
    const auto codes = service.GetCodes("w1");
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[1], (Model::Code{2, std::nullopt, "Skip"}));
    // Saving replaces the earlier content, so an empty list clears the codes.
    service.SaveCodes("w1", {});
    EXPECT_TRUE(service.GetCodes("w1").empty());
    // One bad line fails the whole read; the codes before it are not returned.
    folder.Write("collector/utility-databases/w2/codes.json", "{\"Id\":1}\r\n\r\n[1]\r\n");
    EXPECT_THROW(service.GetCodes("w2"), FormatException);
}

TEST_F(StateStoreTest, IncomingCopiesWithinOneTickAreBothKept) {
    // The clock stands still, so both copies get the same time. The second moves on by one tick of
    // 100 ns, from .0000000 to .0000001, instead of overwriting the first.
    IO::MemoryStream first(Bytes("one")), second(Bytes("two"));
    service.SaveIncomming("u7", first);
    service.SaveIncomming("u7", second);
    const auto keys = store->ListFilesAsync("collector", "user-databases/u7/").get();
    EXPECT_EQ(keys, (std::vector<std::string>{"user-databases/u7/2024-05-01T08:30:00.0000000Z.sdf",
                                              "user-databases/u7/2024-05-01T08:30:00.0000001Z.sdf"}));
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "collector" / keys[1]), "two");
}

TEST_F(StateStoreTest, IdsThatWouldChangeTheKeysFolderAreRefused) {
    IO::MemoryStream data(Bytes("x"));
    // The explicit length of 3 keeps the embedded null character; without it the string would end
    // after "a" and be an ordinary id.
    for (const std::string& id : std::vector<std::string>{"../u8", "a/b", "a\\b", "..", std::string("a\0b", 3), ""}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(service.SaveCurrent(id, data), ArgumentException);
        EXPECT_THROW(service.SaveIncomming(id, data), ArgumentException);
        EXPECT_THROW(service.GetCodes(id), ArgumentException);
        EXPECT_THROW(service.DoesCurrentExist(id), ArgumentException);
    }
    // Not even the bucket folder was made, so the ids were refused before any write.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "collector"));
}
