/*
 * Tests the writing of a head's network.cfg, from parsing a firmware version and checking
 * Device_Info.txt up to whole writeConfiguration calls. A plain folder stands for the drive. Write
 * sets the picker's answer, calls the module, waits until the UI thread and the pool are quiet and
 * returns the recorded outcome; the tests then read the folder back to see what was changed. The
 * last test sends the same call through the bridge as JSON lines, where the picker's answer is a
 * line of its own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "HostedModules.hpp"
#include "app/host/HostRequests.hpp"
#include "app/modules/IrCommunicationDeviceModule.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/services/ThreadPool.hpp"
#include "errors/ForwardErrorException.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

using namespace Varnok::Ostrel;
using Modules::HeadFirmwareVersion;
using Modules::IrCommunicationDeviceModule;
namespace fs = std::filesystem;

namespace {

// Relative to the test's folder, as WriteFile and ReadFile take it; the `drive` member is the full
// path of the same place.
const std::string Drive = "drive";
// Differs from what any accepted call here writes, so finding it again shows that a refused call
// left the file alone.
const std::string OldConfig = "RAT=old\nCatMBand=\nNBIoTBand=\nRegion=\n";
// Compared as text, so the line breaks and the two-space indent are part of the expected answer.
const std::string Success = "{\n  \"Status\": null\n}";

// The front end's picker: answers every request with `chosen` (none: cancelled).
struct Picker final : Host::IHostRequests {
    std::optional<std::filesystem::path> chosen;
    std::vector<std::string> requests;
    // Runs `answer` before it returns, so the module gets the folder while still inside its own
    // call to Request; the bridge answers only when a later line comes in.
    void Request(std::string_view kind, const nlohmann::ordered_json& members, Answer answer) override {
        requests.push_back(std::string(kind) + " " + members.dump());
        // The id is fixed because no one matches it here. A cancelled pick is a response whose
        // path is null, not an empty response as at a shutdown.
        nlohmann::ordered_json response{{"type", "hostResponse"}, {"id", "h1"}};
        response["path"] = chosen ? nlohmann::ordered_json(chosen->string()) : nlohmann::ordered_json(nullptr);
        answer(response);
    }
};

class IrCommunicationDeviceModuleTest : public Testing::LocalFolderTest {
protected:
    void SetUp() override {
        LocalFolderTest::SetUp();
        // `services` is built with the fixture, before the folder exists, so its path can only be
        // filled in here.
        services.LocalFolder = folder;
        drive = folder / Drive;
        fs::create_directory(drive);
    }
    void TearDown() override {
        // One test takes the write permission off the drive, and an ordinary user cannot delete
        // files from such a folder. Giving it back here also covers a test that stopped halfway.
        fs::permissions(drive, fs::perms::owner_all, fs::perm_options::add);
        LocalFolderTest::TearDown();
    }

    void Info(const std::string& text) const { WriteFile(Drive + "/Device_Info.txt", text); }

    // The code the check raises, empty when it passes.
    std::string CheckCode() const {
        // Only ForwardErrorException is turned into a code; another exception leaves the helper
        // and fails the test. "no code" keeps an error without a code from looking like a pass.
        try {
            IrCommunicationDeviceModule::CheckFirmwareVersion(drive);
            return "";
        } catch (const Domain::Communication::ForwardErrorException& e) {
            return e.Error.Code.value_or("no code");
        }
    }

    // Calls writeConfiguration with `json`; the picker answers `chosen`.
    Testing::Outcome& Write(const std::optional<std::string>& json, std::optional<fs::path> chosen) {
        // A deque keeps references to its elements valid when it grows at the end, so outcomes
        // handed out by earlier calls can still be read after the next Write.
        auto& outcome = outcomes.emplace_back();
        picker.chosen = std::move(chosen);
        // Local to this call, so the waits below must come before the return: work still running
        // would otherwise outlive the module.
        IrCommunicationDeviceModule module(services);
        module.WriteConfiguration(json, outcome.Promise());
        // Work passes between the two: the UI thread posts to the pool and the pool back. A single
        // wait on each could return before a step that the pool posts to the UI thread.
        for (int i = 0; i < 2; ++i) {
            ui.WaitIdle();
            pool.WaitIdle();
        }
        return outcome;
    }

    std::vector<std::string> DriveFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(drive)) names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order, and the tests compare whole lists. Names that
        // start with a dot are included, so a leftover temporary shows up.
        std::sort(names.begin(), names.end());
        return names;
    }

    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{2};
    Varnok::Services::ThreadPool ui{1};
    Picker picker;
    // The picker sits where HostedModulesTest has its bridge, so the module's requests end in
    // Picker::Request without any lines of JSON.
    Modules::ModuleServices services{pool, clock, log, {}, &picker, &ui};
    fs::path drive;
    std::deque<Testing::Outcome> outcomes;
};

TEST(HeadFirmwareVersionTest, ComparesPartByPartWithMissingPartsLowest) {
    // value() throws on a text that does not parse, so a comparison cannot pass on two empty
    // results.
    const auto v = [](const char* text) { return HeadFirmwareVersion::Parse(text).value(); };
    // A part left out ranks below a zero: 1.5 is lower than 1.5.0, and 1.5.0 lower than 1.5.0.0.
    EXPECT_LT(v("1.5"), v("1.5.0"));
    EXPECT_LT(v("1.5.0"), v("1.5.0.0"));
    // Parts compare as numbers. As text, 1.10 would come before 1.5.0.
    EXPECT_LT(v("1.5.0"), v("1.10"));
    EXPECT_LT(v("1.4.9"), v("1.5.0"));
    EXPECT_EQ(v("01.5.0"), v("1.5.0"));
    // Accepted are two to four parts of digits only, without signs or blanks. The last text is one
    // above the largest signed 32-bit number, which the check after the loop accepts.
    for (const char* bad : {"", "1", "1.", ".5", "1..5", "1.5.0.0.0", "1.a", "-1.5", "+1.5", "1.5 ", "1.2147483648"}) {
        EXPECT_FALSE(HeadFirmwareVersion::Parse(bad)) << bad;
    }
    EXPECT_TRUE(HeadFirmwareVersion::Parse("2147483647.0"));
}

// The rows fit a line cut at each single space, with the version as its third word. "Version]X
// 1.6.0" therefore passes, while two spaces give an empty third word and a tab gives none. The
// label must open its line, in this exact case, and the first such line decides: 1.4.9 followed by
// 1.6.0 is refused. CR, LF and CRLF all end a line, and a UTF-8 byte order mark at the start is
// skipped. 1.5 is refused where 1.5.0 passes, because a part left out ranks lowest.
TEST_F(IrCommunicationDeviceModuleTest, FirmwareLineDecidesTheCheck) {
    const struct {
        const char* file;
        const char* code;
    } cases[] = {
        {"[Firmware Version] 1.5.0", ""},
        {"[Firmware Version] 1.10", ""},
        {"[Firmware Version] 1.5.0.0\n", ""},
        {"Model X\n[Firmware Version] 1.6.0\nSerial 7\n", ""},
        {"Model X\r[Firmware Version] 1.6.0\r", ""},
        {"Model X\r\n\r\n[Firmware Version] 1.6.0\r\n", ""},
        {"\xEF\xBB\xBF[Firmware Version] 1.6.0\n", ""},
        {"[Firmware Version]X 1.6.0", ""},
        {"[Firmware Version] 1.6.0 (build 7)", ""},
        {"[Firmware Version] 1.4.9", "DI-145"},
        {"[Firmware Version] 1.5", "DI-145"},
        {"[Firmware Version]  1.5.0", "DI-145"},
        {"[Firmware Version]\n1.6.0\n", "DI-145"},
        {"[Firmware Version] 1.4.9\n[Firmware Version] 1.6.0\n", "DI-145"},
        {" [Firmware Version] 1.6.0", "DI-145"},
        {"[firmware version] 1.6.0", "DI-145"},
        {"[Firmware Version] v1.6.0", "DI-145"},
        {"[Firmware Version]\t1.6.0", "DI-145"},
        {"", "DI-145"},
    };
    for (const auto& c : cases) {
        Info(c.file);
        EXPECT_EQ(CheckCode(), c.code) << c.file;
    }
    // Only the start of each line and the version word are kept: a long file passes.
    Info(std::string(100000, 'x') + "\n[Firmware Version] 1.6.0 " + std::string(100000, 'y'));
    EXPECT_EQ(CheckCode(), "");
    // Leading zeros are allowed, so cutting this word short would leave a good 1.6.0. An overlong
    // version has to count as unreadable instead.
    Info("[Firmware Version] 1.6." + std::string(100000, '0'));
    EXPECT_EQ(CheckCode(), "DI-145");
}

TEST_F(IrCommunicationDeviceModuleTest, ADriveWithoutTheInformationFileIsNoHead) {
    EXPECT_EQ(CheckCode(), "DI-144");
    // A folder of the right name exists but is no regular file, so it gets the same code as no
    // file at all.
    fs::create_directory(drive / "Device_Info.txt");
    EXPECT_EQ(CheckCode(), "DI-144");
    fs::remove(drive / "Device_Info.txt");
    // Only a regular file of the drive itself: not one a link leads to, and
    // not a FIFO that would hold the check (here one with a writer, so that
    // reading it would not wait but find a good line).
    WriteFile("elsewhere.txt", "[Firmware Version] 1.6.0\n");
    fs::create_symlink(folder / "elsewhere.txt", drive / "Device_Info.txt");
    EXPECT_EQ(CheckCode(), "DI-144");
    fs::remove(drive / "Device_Info.txt");
    ASSERT_EQ(::mkfifo((drive / "Device_Info.txt").c_str(), 0644), 0);
    // The reader has to be opened first: opening a FIFO for writing with O_NONBLOCK fails while no
    // one has it open for reading. O_NONBLOCK here keeps this open from waiting for a writer.
    const Varnok::IO::FileDescriptor reader(::open((drive / "Device_Info.txt").c_str(), O_RDONLY | O_NONBLOCK));
    Varnok::IO::FileDescriptor writer(::open((drive / "Device_Info.txt").c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_TRUE(writer);
    ASSERT_EQ(::write(writer.Get(), "[Firmware Version] 1.6.0\n", 25), 25);
    // The 25 bytes stay in the pipe as long as `reader` is open. With the writer closed, a read
    // would get them and then the end of the file.
    writer.Reset();
    EXPECT_EQ(CheckCode(), "DI-144");
}

// A write killed between naming its temporary and the rename leaves it; the
// next write on that drive removes it, and nothing of the head's or the
// user's that has a name a caller could give.
TEST_F(IrCommunicationDeviceModuleTest, TheNextWriteRemovesOnlyTheTemporaryOfAKilledOne) {
    Info("[Firmware Version] 1.6.0\n");
    // The one name that has to go. The three dot files after it have to stay: two of them also
    // hold ".ostrel-" and a suffix, but none begins with ".~ostrel-".
    WriteFile(Drive + "/.~ostrel-Ab12Cd34Ef56", "RAT=half");
    WriteFile(Drive + "/.backup.cfg.ostrel-ABC123", "the head's");
    WriteFile(Drive + "/.network.cfg.ostrel-Ab12Cd", "an earlier copy");
    WriteFile(Drive + "/.notes.txt", "the user's");
    EXPECT_EQ(Write(R"({"RAT":"CatM","CatMBand":"2,4","NBIoTBand":"20","RegionCode":"EU"})", drive).resolved, Success);
    // Sorted by byte value: the dot comes before capitals, and capitals before small letters.
    EXPECT_EQ(DriveFiles(), (std::vector<std::string>{".backup.cfg.ostrel-ABC123", ".network.cfg.ostrel-Ab12Cd",
                                                      ".notes.txt", "Device_Info.txt", "network.cfg"}));
    EXPECT_EQ(ReadFile(Drive + "/.backup.cfg.ostrel-ABC123"), "the head's");
}

TEST_F(IrCommunicationDeviceModuleTest, WritesTheFourLinesExactlyAndAnswersTheSameText) {
    Info("[Firmware Version] 1.6.0\n");
    WriteFile(Drive + "/network.cfg", "RAT=a much longer old configuration\n\n\n\n\n");
    // The Region line takes its value from RegionCode. "Region" and "Other" in the JSON are
    // accepted and written nowhere.
    const struct {
        const char* json;
        const char* file;
    } cases[] = {
        {R"({"RAT":"CatM","CatMBand":"2,4","NBIoTBand":"20","RegionCode":"EU","Region":"Europe"})",
         "RAT=CatM\nCatMBand=2,4\nNBIoTBand=20\nRegion=EU\n"},
        // Values as received: blanks, quotes, '=' and non-ASCII kept.
        {R"({"RAT":" CatM ","CatMBand":"\"1\"","NBIoTBand":"a=b","RegionCode":"Österreich"})",
         "RAT= CatM \nCatMBand=\"1\"\nNBIoTBand=a=b\nRegion=Österreich\n"},
        // An empty text is a value: the band a technology does not use.
        {R"({"RAT":"CatM","CatMBand":"2","NBIoTBand":"","RegionCode":"US","Other":1})",
         "RAT=CatM\nCatMBand=2\nNBIoTBand=\nRegion=US\n"},
    };
    for (const auto& c : cases) {
        auto& outcome = Write(c.json, drive);
        EXPECT_EQ(outcome.resolved, Success) << c.json;
        // Each row replaces the file of the row before. The second text has 57 bytes and the third
        // 41, so a file written over in place without being cut would show the old tail here.
        EXPECT_EQ(ReadFile(Drive + "/network.cfg"), c.file) << c.json;
    }
    // One request for each write, all alike: the picker is asked again even though the drive is
    // the same.
    EXPECT_EQ(picker.requests, std::vector<std::string>(std::size(cases), R"(pickFolder {"start":"computer"})"));
    // The temporary file is gone, and the new file is readable by all.
    EXPECT_EQ(DriveFiles(), (std::vector<std::string>{"Device_Info.txt", "network.cfg"}));
    // Only the read bit for others is compared; the rest of the mode is left open.
    EXPECT_EQ(fs::status(drive / "network.cfg").permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST_F(IrCommunicationDeviceModuleTest, ABadArgumentRejectsBeforeThePicker) {
    Info("[Firmware Version] 1.6.0\n");
    WriteFile(Drive + "/network.cfg", OldConfig);
    const struct {
        std::optional<std::string> json;
        const char* message;
    } cases[] = {
        {std::string(R"({"RAT":1})"), "Unknown Error Encountered: The settings member \"RAT\" must be a text or null."},
        {std::string("null"), "Unknown Error Encountered: The configuration must be a JSON object."},
        {std::string("[]"), "Unknown Error Encountered: The endpoint configuration must be a JSON object."},
        {std::nullopt, nullptr},
        {std::string("{"), nullptr},
        // A value must not add lines of its own to the head's file.
        {std::string(R"({"RAT":"CatM\nRegion=US"})"),
         "Unknown Error Encountered: The configuration member \"RAT\" holds a line break or a NUL character."},
        {std::string(R"({"RAT":"CatM","CatMBand":"2\r"})"),
         "Unknown Error Encountered: The configuration member \"CatMBand\" holds a line break or a NUL character."},
        {std::string(R"({"RAT":"","CatMBand":"","NBIoTBand":"","RegionCode":"US\u0000"})"),
         "Unknown Error Encountered: The configuration member \"RegionCode\" holds a line break or a NUL "
         "character."},
        // A member left out would empty the head's value.
        {std::string(R"({"a":1})"), "Unknown Error Encountered: The configuration member \"RAT\" is missing."},
        {std::string("{}"), "Unknown Error Encountered: The configuration member \"RAT\" is missing."},
        {std::string(R"({"RAT":"CatM","CatMBand":"2","RegionCode":"US"})"),
         "Unknown Error Encountered: The configuration member \"NBIoTBand\" is missing."},
        {std::string(R"({"rat":"CatM","CatMBand":"2","NBIoTBand":"20","RegionCode":"US","Region":"Europe"})"),
         "Unknown Error Encountered: The configuration member \"RAT\" is missing."},
        {std::string(R"({"RAT":"CatM","CatMBand":"2","NBIoTBand":"20","RegionCode":null})"),
         "Unknown Error Encountered: The configuration member \"RegionCode\" is missing."},
    };
    for (const auto& c : cases) {
        auto& outcome = Write(c.json, drive);
        // An ASSERT, because the lines below read through `rejected`.
        ASSERT_TRUE(outcome.rejected) << c.json.value_or("(none)");
        EXPECT_EQ(outcome.rejected->Code, "DI-103");
        if (c.message) {
            EXPECT_EQ(outcome.rejected->Message, c.message);
        }
    }
    // Each row had a good drive ready as the picker's answer, so an empty list shows that the
    // argument was refused before anyone was asked.
    EXPECT_TRUE(picker.requests.empty());
    EXPECT_EQ(ReadFile(Drive + "/network.cfg"), OldConfig);
    // The member that is not written is not checked.
    EXPECT_EQ(Write(R"({"RAT":"NB","CatMBand":"","NBIoTBand":"8","RegionCode":"AU","Region":"a\nb"})", drive).resolved,
              Success);
}

TEST_F(IrCommunicationDeviceModuleTest, RefusalsLeaveTheDriveAsItWas) {
    // Valid in itself, so each refusal below comes from the drive or the picker.
    const std::string json = R"({"RAT":"CatM","CatMBand":"2","NBIoTBand":"","RegionCode":"US"})";
    // Gives the code, a space and the message. The codes are six characters long, so substr(0, 6)
    // compares the code alone where the message does not matter.
    const auto rejection = [&](std::optional<fs::path> chosen) {
        auto& outcome = Write(json, chosen);
        EXPECT_FALSE(outcome.resolved);
        return outcome.rejected ? outcome.rejected->Code.value_or("") + " " + outcome.rejected->Message.value_or("")
                                : std::string("not rejected");
    };
    WriteFile(Drive + "/network.cfg", OldConfig);

    EXPECT_EQ(rejection(std::nullopt),
              "DI-139 The following action was canceled during its operation: Write Configuration");
    // The drive has no Device_Info.txt yet.
    EXPECT_EQ(rejection(drive).substr(0, 6), "DI-144");
    // A folder that does not exist fails in the picker's check and gets the general code, not the
    // one for a drive that is no head.
    EXPECT_EQ(rejection(drive / "nothing here").substr(0, 6), "DI-103");
    Info("[Firmware Version] 1.4.9\n");
    EXPECT_EQ(rejection(drive).substr(0, 6), "DI-145");
    // Read-only is told before the head's file is looked at, even for root.
    fs::remove(drive / "Device_Info.txt");
    // With the information file gone as well, a check made in the other order would answer DI-144.
    fs::permissions(drive, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(rejection(drive),
              "DI-138 The configuration cannot be written to the location that you chose .  Please retry, and "
              "choose a different directory.");
    // Given back before the next step, which has to create Device_Info.txt in this folder again.
    fs::permissions(drive, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(Drive + "/network.cfg"), OldConfig);

    // A file or folder that cannot be replaced is the same refusal.
    Info("[Firmware Version] 1.6.0\n");
    // A rename needs write permission on the folder, not on the file it replaces, so it would go
    // through here. The refusal has to come from looking at the file's own mode.
    fs::permissions(drive / "network.cfg", fs::perms::owner_read);
    EXPECT_EQ(rejection(drive).substr(0, 6), "DI-138");
    fs::permissions(drive / "network.cfg", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(Drive + "/network.cfg"), OldConfig);
    fs::remove(drive / "network.cfg");
    // A file cannot be renamed over a folder, so this time the replacing itself is impossible.
    fs::create_directory(drive / "network.cfg");
    EXPECT_EQ(rejection(drive).substr(0, 6), "DI-138");
    // None of the refused writes left a temporary behind.
    EXPECT_EQ(DriveFiles(), (std::vector<std::string>{"Device_Info.txt", "network.cfg"}));
}

}  // namespace

namespace {

class HostedHeadTest : public Testing::HostedModulesTest {};

TEST_F(HostedHeadTest, TheBridgeAsksForTheDriveAndAnswersOnceItIsWritten) {
    const auto drive = folder / "head";
    fs::create_directory(drive);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the call is sent.
    std::ofstream(drive / "Device_Info.txt") << "[Firmware Version] 1.5.0\r\n";
    // The configuration is one argument, a text that itself holds JSON, so it is encoded twice on
    // the line.
    Call("IrCommunicationDeviceModule", "writeConfiguration",
         Json::array({R"({"RAT":"NB","CatMBand":"","NBIoTBand":"","RegionCode":"AU"})"}));
    // The call is still open at this point: the one line written so far is the bridge's own
    // request, and the result follows only after the picker's answer.
    const auto request = Answer();
    EXPECT_EQ(request.dump(), R"({"type":"hostRequest","id":"h1","kind":"pickFolder","start":"computer"})");
    Send(Json{{"type", "hostResponse"}, {"id", "h1"}, {"path", drive.string()}}.dump());
    // Two numberings meet here: 1 is the id that Call gave the call, h1 the one that the bridge
    // gave its request.
    EXPECT_EQ(Answer().dump(), Json({{"type", "resolve"}, {"id", 1}, {"value", Success}}).dump());
    EXPECT_EQ(Bytes(drive / "network.cfg"), "RAT=NB\nCatMBand=\nNBIoTBand=\nRegion=AU\n");

    Call("IrCommunicationDeviceModule", "writeConfiguration",
         Json::array({R"({"RAT":"CatM","CatMBand":"4","NBIoTBand":"","RegionCode":"US"})"}));
    EXPECT_EQ(Answer()["kind"], "pickFolder");
    // The second request of the same bridge, hence h2; the null path is how the front end reports
    // a cancelled picker.
    Send(R"({"type":"hostResponse","id":"h2","path":null})");
    const auto canceled = Answer();
    EXPECT_EQ(canceled["code"], "DI-139");
    EXPECT_EQ(canceled["message"], "The following action was canceled during its operation: Write Configuration");
    // Still the AU file of the first call: the cancelled one wrote nothing.
    EXPECT_EQ(Bytes(drive / "network.cfg"), "RAT=NB\nCatMBand=\nNBIoTBand=\nRegion=AU\n");
}

}  // namespace
