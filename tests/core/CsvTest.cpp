/*
 * Checks CSV in both directions: text split into records and columns, and values written with
 * quotes where they need them. A record may span several physical lines while a quoted field is
 * open. The text cases run on string streams, and the file case writes into a temporary folder and
 * looks columns up by header name.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.hpp"
#include "core/Exceptions.hpp"
#include "core/io/Csv.hpp"

using namespace Varnok;
using namespace Varnok::IO;
using Testing::TempFolder;

namespace {

// Copies each row, because the records are used after the reader and its stream are gone.
std::vector<CsvRecord> ReadAll(const std::string& text) {
    std::istringstream in(text);
    CsvReader reader(in);
    std::vector<CsvRecord> rows;
    for (const CsvRecord& row : reader.Rows()) rows.push_back(row);
    return rows;
}

}  // namespace

TEST(CsvReaderTest, QuotedLineBreakIsOneRecordAndRowNumbersCountLogicalLines) {
    const auto rows = ReadAll("id,note\r\n1,\"first\nsecond\"\n2,\"a, b\",\"say \"\"hi\"\"\"\n3,\"open\nend");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].Data, "1,\"first\nsecond\"");
    EXPECT_EQ(rows[1].Columns, (std::vector<std::string>{"1", "first\nsecond"}));
    // Numbers start at 0 for the header. This record begins on the fourth physical line but is
    // number 2, since the quoted line break before it did not end a record.
    EXPECT_EQ(rows[2].RowNumber, 2);
    // The outer quotes are dropped and each doubled quote inside becomes one.
    EXPECT_EQ(rows[2].Columns, (std::vector<std::string>{"2", "a, b", "say \"hi\""}));
    // The text ends inside a quoted field: the partial line is the last record,
    // and a comma with an odd number of quotes after it does not split.
    EXPECT_EQ(rows[3].Data, "3,\"open\nend");
    EXPECT_EQ(rows[3].Columns, std::vector<std::string>{"3,\"open\nend"});
}

TEST(CsvReaderTest, ALoneQuoteColumnIsThatCharacter) {
    EXPECT_EQ(CsvRecord("\"", 0).Columns, std::vector<std::string>{"\""});
    // One quote follows the first comma, an odd number, so that comma stays in the column; none
    // follows the second, so it splits.
    EXPECT_EQ(CsvRecord("1,\",2", 0).Columns, (std::vector<std::string>{"1,\"", "2"}));
    // A last line made of one quote ends the file inside a field.
    const auto rows = ReadAll("a,b\n\"");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Columns, std::vector<std::string>{"\""});
}

TEST(CsvWriterTest, QuotesOnlyWhenNeededAndRoundTrips) {
    std::ostringstream out;
    CsvWriter writer(out, ',');
    // An empty optional writes nothing between its separators, exactly like an empty string, so
    // reading back gives "" for both.
    writer.WriteRecord({"plain", "a,b", std::nullopt, "say \"hi\"", "two\nlines", "cr\ronly"});
    writer.Write("x").WriteSeperator().Write("").WriteSeperator().Write("y").WriteTerminator();
    writer.FlushStream();
    EXPECT_EQ(out.str(), "plain,\"a,b\",,\"say \"\"hi\"\"\",\"two\nlines\",cr\ronly\nx,,y\n");

    const auto rows = ReadAll(out.str());
    // Two records were written but three come back: a lone carriage return does not cause quoting,
    // and the reader ends a line there.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Columns, (std::vector<std::string>{"plain", "a,b", "", "say \"hi\"", "two\nlines", "cr"}));
    EXPECT_EQ(rows[1].Columns, std::vector<std::string>{"only"});

    std::ostringstream semi;
    // Quoting follows the chosen separator: with ';' a comma is ordinary text.
    CsvWriter(semi, ';').WriteRecord({"a;b", "c,d"});
    EXPECT_EQ(semi.str(), "\"a;b\";c,d\n");
}

TEST(CsvReaderTest, OpenFileNamesColumnsAndSkipsShortRows) {
    TempFolder folder;
    {
        // The inner block destroys the writer, so the file is complete before it is opened for
        // reading.
        CsvWriter writer(folder.Path() / "meters.csv");
        // Lookup ignores case and outer spaces, and a space or colon inside a name matches an
        // underscore: " Serial Number " is found as SERIAL_NUMBER.
        writer.WriteRecord({" Serial Number ", "Read:Time", "Value"});
        writer.WriteRecord({"A1", "10:00", "5"});
        // Has two columns against three headers, so the reader leaves it out.
        writer.WriteRecord({"short", "row"});
        writer.WriteRecord({"B2", "11:00", "7"});
    }
    std::vector<std::string> seen;
    for (const DynamicCsvRecord& row : CsvReader::OpenFile(folder.Path().string(), "meters.csv"))
        seen.push_back(*row.TryGetMember("SERIAL_NUMBER") + "@" + *row.TryGetMember("read_time"));
    EXPECT_EQ(seen, (std::vector<std::string>{"A1@10:00", "B2@11:00"}));
    // The middle argument is a subfolder, which is created before the missing file raises the
    // exception.
    EXPECT_THROW(CsvReader::OpenFile(folder.Path().string(), "new", "absent.csv"), IOException);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "new"));
    EXPECT_THROW(CsvReader(folder.Path() / "absent.csv"), IOException);
}
