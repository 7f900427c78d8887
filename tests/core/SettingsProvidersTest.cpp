/*
 * Checks the settings providers and the creator that saves a settings file. Settings come from
 * values added in code, from an XML file, or from two providers joined so that one supplies
 * defaults; a local function flattens listings to text for comparison. Saved files are compared
 * byte by byte and also read back through the file provider, so writer and reader are tested
 * against each other. The tests that save and load use temporary folders, and an error stream
 * handed to the file provider shows whether a load complained.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.hpp"
#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/services/CoalescedSettingsProvider.hpp"
#include "core/services/FileSettingsProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"

using namespace Varnok;
using namespace Varnok::Services;
using Varnok::Testing::TempFolder;

namespace {

// Its name becomes the middle part of a key: adding "ChunckSize" for this type answers to
// "VNK.FileLogAppender.ChunckSize".
struct FileLogAppenderLike {
    static constexpr const char* SettingsName = "FileLogAppender";
};

std::vector<std::string> Keys(const std::vector<Setting>& settings) {
    std::vector<std::string> keys;
    // A missing value shows as "(null)" and an empty one as nothing, so "novalue=(null)/File" and
    // "empty=/Inline" stay distinct.
    for (const auto& s : settings) keys.push_back(s.Key + "=" + s.Value.value_or("(null)") + "/" + s.Source);
    return keys;
}

}  // namespace

TEST(InlineSettingsProviderTest, LastValueAnswersButEveryAdditionIsListed) {
    InlineSettingsProvider inline_;
    inline_.Add("k", 1).Add("k", 2).Add<FileLogAppenderLike>("ChunckSize", 5).Add("flag", true);
    // Looking up by name finds the latest addition, 2, while looking up by position counts the
    // additions from 0, so position 0 still gives the older 1.
    EXPECT_EQ(inline_.Get("k"), "2");
    EXPECT_EQ(inline_.Get(0), "1");
    EXPECT_EQ(inline_.Get("VNK.FileLogAppender.ChunckSize"), "5");
    EXPECT_EQ(inline_.Get("flag"), "True");
    // Keys are case-sensitive, so "K" does not find "k".
    EXPECT_EQ(inline_.Get("K"), std::nullopt);
    EXPECT_EQ(inline_.Get("K", "d"), "d");
    // The four additions have positions 0 to 3. A position outside them gives no value, or the
    // caller's default, and is no error.
    EXPECT_EQ(inline_.Get(-1), std::nullopt);
    EXPECT_EQ(inline_.Get(4, "d"), "d");
    EXPECT_EQ(Keys(inline_.Settings()),
              (std::vector<std::string>{"k=1/Inline", "k=2/Inline", "VNK.FileLogAppender.ChunckSize=5/Inline",
                                        "flag=True/Inline"}));
    // A null text is refused when it is added, so it cannot surface later as a setting without a
    // value.
    EXPECT_THROW(inline_.Add("x", static_cast<const char*>(nullptr)), ArgumentNullException);
}

TEST(FileSettingsProviderTest, ReadsSettingsAtAnyDepthWithLaterOnesReplacing) {
    TempFolder folder;
    folder.Write("Settings.xml",
                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>"
                 "<Setting name=\"VNK.LogLevel\" value=\"Info\"/><Other value=\"x\"/>"
                 "<deep><er><Setting name=\"nested\" value=\"yes\" extra=\"ignored\"/></er></deep>"
                 "<Setting name=\"VNK.LogLevel\" value=\"Debug\"/><Setting name=\"novalue\"/></Settings>");
    std::ostringstream errors;
    // Loads in the constructor from a file named Settings.xml in the given folder; problems go to
    // the stream and not out as exceptions.
    FileSettingsProvider file(folder.Path(), &errors);
    EXPECT_EQ(file.Get("VNK.LogLevel"), "Debug");
    EXPECT_EQ(file.Get("nested"), "yes");
    EXPECT_EQ(file.Get("NESTED"), std::nullopt);
    // The setting exists but has no value, so asking for it gives the same answer as a missing
    // one, including the use of the caller's default. Only the listing below still shows it.
    EXPECT_EQ(file.Get("novalue"), std::nullopt);
    EXPECT_EQ(file.Get("novalue", "d"), "d");
    // Position 1 is "nested", because the second VNK.LogLevel replaced the first in its place at
    // position 0 and added no new entry.
    EXPECT_EQ(file.Get(1), "yes");
    EXPECT_EQ(Keys(file.Settings()),
              (std::vector<std::string>{"VNK.LogLevel=Debug/File", "nested=yes/File", "novalue=(null)/File"}));
    EXPECT_EQ(errors.str(), "");
}

TEST(FileSettingsProviderTest, MissingOrBadFileIsEmptyAndABadOneIsReportedOnce) {
    struct Case {
        const char* content;  // null: no file
        bool reported;
    };
    // The four cases are no file, an element never closed, a setting without a name, and text that
    // is not XML. A missing file is normal and stays silent; the other three are reported.
    for (const Case& c :
         {Case{nullptr, false}, Case{"<Settings><Setting name=\"a\" value=\"1\">", true},
          Case{"<Settings><Setting value=\"no name\"/></Settings>", true}, Case{"not xml at all", true}}) {
        TempFolder folder;
        const auto sub = folder.Path() / "Varnok";
        if (c.content != nullptr) folder.Write("Varnok/Settings.xml", c.content);
        std::ostringstream errors;
        FileSettingsProvider file(sub, &errors);
        // A load writes nothing, so it makes no folder.
        EXPECT_EQ(std::filesystem::is_directory(sub), c.content != nullptr);
        // In the unclosed case the setting "a" comes before the fault, and yet it is not kept: a
        // file that cannot be read to its end yields nothing.
        EXPECT_EQ(file.Get("a"), std::nullopt);
        EXPECT_EQ(file.Get("a", "d"), "d");
        EXPECT_TRUE(file.Settings().empty());
        const std::string report = errors.str();
        if (c.reported) {
            EXPECT_NE(report.find((sub / "Settings.xml").string()), std::string::npos) << report;
            // One line break means one report, although the provider has been queried three times
            // since the load.
            EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
        } else {
            EXPECT_EQ(report, "");
        }
    }
}

// Neither a load nor anything before a save makes the folder; the save makes it, at any depth.
TEST(SettingsFileCreatorTest, TheFirstSaveMakesTheFolder) {
    TempFolder folder;
    const auto sub = folder.Path() / "config" / "Varnok";
    std::ostringstream errors;
    FileSettingsProvider before(sub, &errors);
    // Looks at the upper of the two folders, so a load that made only part of the path would be
    // noticed too.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "config"));
    SettingsFileCreator({{"a", "1", "File"}}).SaveSettingsFile(sub);
    FileSettingsProvider after(sub, &errors);
    EXPECT_EQ(after.Get("a"), "1");
    EXPECT_EQ(errors.str(), "");
}

TEST(FileSettingsProviderTest, NeverReadsTheWorkingDirectory) {
    TempFolder work;
    TempFolder config;
    work.Write("Settings.xml", "<Settings><Setting name=\"VNK.FileLogAppender.Location\" value=\"/\"/></Settings>");
    // The working directory and the environment belong to the whole process, so both are
    // remembered here and put back at the end for the tests that follow.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.Path());
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // With no folder given, the provider looks in the user folder, which now lies below the empty
    // configuration home. A value here could only have come from the decoy file in the working
    // directory.
    FileSettingsProvider file;
    EXPECT_EQ(file.Get("VNK.FileLogAppender.Location"), std::nullopt);
    EXPECT_EQ(SettingsFileLocation::UserFolder(), config.Path() / "Varnok");
    // A relative configuration home would be the working directory again.
    ::setenv("XDG_CONFIG_HOME", ".", 1);
    EXPECT_NE(SettingsFileLocation::UserFolder(), std::filesystem::path(".") / "Varnok");
    // A variable that was unset is removed again, not set to an empty string, since programs can
    // tell these apart.
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::current_path(previous);
}

TEST(CoalescedSettingsProviderTest, FallsBackAndJoinsTheListings) {
    auto values = std::make_shared<InlineSettingsProvider>();
    auto defaults = std::make_shared<InlineSettingsProvider>();
    values->Add("empty", "").Add("own", "v").Add("twice", "x");
    defaults->Add("empty", "fallback").Add("only", "d").Add("twice", "y1").Add("twice", "y2");
    CoalescedSettingsProvider coalesced(values, defaults);
    // An empty value is still a value, so "fallback" is not consulted. With a default from the
    // caller, as on the next line, the empty value gives way to that default, and again not to
    // "fallback".
    EXPECT_EQ(coalesced.Get("empty"), "");
    EXPECT_EQ(coalesced.Get("empty", "given"), "given");
    EXPECT_EQ(coalesced.Get("own"), "v");
    EXPECT_EQ(coalesced.Get("only"), "d");
    EXPECT_EQ(coalesced.Get("none"), std::nullopt);
    EXPECT_EQ(coalesced.Get("none", "given"), "given");
    EXPECT_EQ(coalesced.Get(1), "v");
    // The first provider has only positions 0 to 2, so the second is asked for the same position
    // 3, which is "y2". The position is not shifted by the first one's length.
    EXPECT_EQ(coalesced.Get(3), "y2");
    EXPECT_EQ(coalesced.Get(7, "given"), "given");
    // The listings are joined by key, and on a match the first provider's entry stands. "twice"
    // occurs once there and twice among the defaults, so it is listed 1 x 2 times, both with "x".
    // Keys known only to the defaults follow at the end.
    EXPECT_EQ(Keys(coalesced.Settings()), (std::vector<std::string>{"empty=/Inline", "own=v/Inline", "twice=x/Inline",
                                                                    "twice=x/Inline", "only=d/Inline"}));
}

TEST(SettingsFileCreatorTest, WritesOnlyFileWorthySettingsAndReadsThemBack) {
    TempFolder folder;
    const std::vector<Setting> settings{{"a", "1", "Inline"},
                                        {"b", "two \"quoted\" & <tagged>", "File"},
                                        {"c", "3", "Arguments"},
                                        {"a", "replaced", "File"}};
    SettingsFileCreator creator(settings);
    creator.SaveSettingsFile(folder.Path());
    // Compares the exact bytes, from the byte order mark to the end without a final line break.
    // "a" keeps the first place but has its last value, "c" from the arguments is left out, and
    // quotes, ampersand and angle brackets are escaped.
    EXPECT_EQ(TempFolder::Read(folder.Path() / "Settings.xml"),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n\t<Setting name=\"a\" "
              "value=\"replaced\" />\n\t<Setting name=\"b\" value=\"two &quot;quoted&quot; &amp; &lt;tagged&gt;\" "
              "/>\n</Settings>");
    std::ostringstream errors;
    FileSettingsProvider back(folder.Path(), &errors);
    // A setting read from the file has "File" as its source, whatever source it had when it was
    // saved.
    EXPECT_EQ(Keys(back.Settings()), (std::vector<std::string>{"a=replaced/File", "b=two \"quoted\" & <tagged>/File"}));
    EXPECT_EQ(errors.str(), "");
    EXPECT_THROW(SettingsFileCreator({{"bad", std::string("\x01", 1), "File"}}).SaveSettingsFile(folder.Path()),
                 ArgumentException);
}

// Each save has a temporary of its own: saves at once never clobber each
// other's, every one succeeds, and the file is always one whole save.
TEST(SettingsFileCreatorTest, SavesAtOnceEachLeaveAWholeFile) {
    TempFolder folder;
    // Writer `writer`'s save `n`, its length its own.
    const auto Creator = [](int writer, int n) {
        // Save 0 pads with 1000 characters and save 199 with 1000 + 7363 % 5000 = 3363. No two
        // saves of one writer have the same length, so a mix of two saves would not match either
        // text.
        return SettingsFileCreator({{"writer", std::to_string(writer), "File"},
                                    {"pad", std::string(static_cast<std::size_t>(1000 + n * 37 % 5000), 'p'), "File"}});
    };
    // Both threads may count at the same moment, hence the atomic.
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 2; ++writer) {
        // The writer number is captured by value because the loop changes it while the thread
        // runs. The other captures are references, which hold because both threads are joined
        // before the function goes on.
        writers.emplace_back([&folder, &failures, &Creator, writer] {
            for (int n = 0; n < 200; ++n) {
                // An exception leaving a thread's function would end the whole process, so it is
                // counted here and checked after the joins.
                try {
                    Creator(writer, n).SaveSettingsFile(folder.Path());
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failures, 0);
    const std::string last = TempFolder::Read(folder.Path() / "Settings.xml");
    // A writer's save 199 comes after its other 199, so whichever save landed last has to be one
    // of the two final ones.
    EXPECT_TRUE(last == Creator(0, 199).Text() || last == Creator(1, 199).Text()) << last.size();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename());
    // The settings file is alone in the folder, so no save left its temporary behind.
    EXPECT_EQ(names, std::vector<std::string>{"Settings.xml"});
}

// A save puts a new file in the old one's place, never writes the old one
// over: whoever holds the old file open (a reader part way through it) still
// reads the old save whole, and the name then holds the new save alone.
TEST(SettingsFileCreatorTest, ASaveReplacesTheFileAndLeavesAnOpenOneAsItWas) {
    TempFolder folder;
    const auto path = folder.Path() / "Settings.xml";
    // More than 5000 bytes against a few dozen: writing the short save over the old file in place
    // would visibly damage what the open reader sees.
    const SettingsFileCreator longer({{"a", std::string(5000, 'o'), "File"}, {"b", "old", "File"}});
    const SettingsFileCreator shorter({{"a", "new", "File"}});
    longer.SaveSettingsFile(folder.Path());
    // Held open across the second save; it stays bound to the old file even once the name leads to
    // a new one.
    IO::FileDescriptor held(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held);
    struct stat before {};
    ASSERT_EQ(::fstat(held.Get(), &before), 0);

    shorter.SaveSettingsFile(folder.Path());
    // One byte more than expected, so that a file that had grown would be noticed and not cut to a
    // match.
    std::string read(longer.Text().size() + 1, '\0');
    // Reads from offset 0 regardless of the descriptor's own position.
    const ssize_t n = ::pread(held.Get(), read.data(), read.size(), 0);
    held.Reset();
    // Has to come before the resize, where -1 turned into an unsigned size would be enormous.
    ASSERT_GE(n, 0);
    read.resize(static_cast<std::size_t>(n));
    EXPECT_TRUE(read == longer.Text()) << read.size() << " bytes: " << read.substr(0, 80);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The old file was still open when the new one was made, so the system could not reuse its
    // inode number, and differing numbers prove a new file.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(TempFolder::Read(path), shorter.Text());
}

// Whatever has the name a temporary might have is never written through.
TEST(SettingsFileCreatorTest, ASaveWritesThroughNoLinkBesideIt) {
    TempFolder folder;
    TempFolder outside;
    const auto target = outside.Write("target.txt", "kept");
    // The link leads out of the folder to a file with known content; a save that opened this name
    // for writing would overwrite that content.
    std::filesystem::create_symlink(target, folder.Path() / "Settings.xml.tmp");
    SettingsFileCreator({{"a", "1", "File"}}).SaveSettingsFile(folder.Path());
    EXPECT_EQ(TempFolder::Read(target), "kept");
    // symlink_status does not follow links, so a link put in the place of the settings file would
    // fail here, even one leading to a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.Path() / "Settings.xml")));
    EXPECT_EQ(TempFolder::Read(folder.Path() / "Settings.xml"), SettingsFileCreator({{"a", "1", "File"}}).Text());
}

TEST(SettingsFileCreatorTest, RefusesWhatXmlCannotHoldAndKeepsTheFileItHad) {
    TempFolder folder;
    SettingsFileCreator({{"kept", "old", "File"}}).SaveSettingsFile(folder.Path());
    const std::string before = TempFolder::Read(folder.Path() / "Settings.xml");
    // Holds control characters and broken UTF-8: "a\xC3" ends in the middle of a two-byte
    // character, and \xFF occurs nowhere in UTF-8.
    const std::vector<std::string> refused{std::string("\x01", 1),
                                           "\x1F",
                                           "a\xC3",
                                           "\xFF",
                                           "\xC0\xAF" /* overlong */,
                                           "\xED\xA0\x80" /* surrogate */,
                                           "\xEF\xBF\xBE" /* U+FFFE */,
                                           "\xEF\xBF\xBF" /* U+FFFF */,
                                           "\xF4\x90\x80\x80" /* above U+10FFFF */};
    for (const std::string& text : refused) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The same text is tried as a value and then as a key, since both end up in attributes.
        EXPECT_THROW(SettingsFileCreator({{"kept", text, "File"}}).SaveSettingsFile(folder.Path()), ArgumentException);
        EXPECT_THROW(SettingsFileCreator({{text, "v", "File"}}).SaveSettingsFile(folder.Path()), ArgumentException);
        // Checked after both attempts: the refusal has to come before the file in place is
        // touched, so the earlier save survives.
        EXPECT_EQ(TempFolder::Read(folder.Path() / "Settings.xml"), before);
    }
    // Every character XML holds is written and read back as it was.
    const std::string held = "tab\t line\n \x7F \xC3\xA9 \xEF\xBF\xBD \xEE\x80\x80 \xF0\x9F\x92\xA7 \xF4\x8F\xBF\xBF";
    SettingsFileCreator({{"held", held, "File"}}).SaveSettingsFile(folder.Path());
    std::ostringstream errors;
    FileSettingsProvider back(folder.Path(), &errors);
    EXPECT_EQ(back.Get("held"), held);
    EXPECT_EQ(errors.str(), "");
}
