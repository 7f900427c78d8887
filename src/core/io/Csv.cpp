/*
 * Turns comma-separated text into records and back. On reading, ReadPhysicalLine takes one line
 * off the stream, Next joins lines until the quotes balance, and CsvRecord splits the result into
 * columns; OpenPath also pairs each row with the first record as its header. On writing, Write
 * escapes one value and WriteRecord strings values together. Reader and writer each own a file
 * stream or borrow the caller's, and using that stream after Dispose throws.
 */
#include "core/io/Csv.hpp"

#include <algorithm>
#include <istream>
#include <ostream>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::IO {

namespace {

// An odd count means a quoted field is still open. A doubled quote inside a field adds two and
// leaves the answer unchanged.
bool HasOddQuotes(std::string_view line) { return std::count(line.begin(), line.end(), '"') % 2 == 1; }

std::string Unquote(std::string_view column) {
    // A lone double quote is that character, not a quoted empty text.
    if (column == "\"") return std::string(column);
    return StringExtensions::UnescapeCsv(column);
}

// For example, " Unit Price" becomes "unit_price".
std::string NormalizeName(std::string_view name) {
    std::string result(Text::Ascii::TrimSpace(name));
    for (char& c : result) {
        c = Text::Ascii::ToLower(c);
        if (c == ' ' || c == ':') c = '_';
    }
    return result;
}

// Changes letter case only, so a lookup must already use the underscore form: "Unit_Price" finds
// the column above, "Unit Price" does not.
std::string Lower(std::string_view name) {
    std::string result(name);
    for (char& c : result) c = Text::Ascii::ToLower(c);
    return result;
}

}  // namespace

CsvRecord::CsvRecord(std::string line, std::int64_t rowNumber) : Data(std::move(line)), RowNumber(rowNumber) {
    // A comma splits when an even number of quotes follows it to the end of the line.
    std::vector<std::size_t> cuts;
    // Scanning from the end keeps the quote count at hand. In a,"b,c",d the last comma has 0
    // quotes after it and splits, the middle one has 1 and stays, the first has 2 and splits.
    std::size_t quotesAfter = 0;
    for (std::size_t i = Data.size(); i-- > 0;) {
        if (Data[i] == '"')
            ++quotesAfter;
        else if (Data[i] == ',' && quotesAfter % 2 == 0)
            cuts.push_back(i);
    }
    std::reverse(cuts.begin(), cuts.end());
    std::size_t start = 0;
    const std::string_view data(Data);
    for (const std::size_t cut : cuts) {
        Columns.push_back(Unquote(data.substr(start, cut - start)));
        start = cut + 1;
    }
    // The piece after the last cut is always added, so even an empty line has one column.
    Columns.push_back(Unquote(data.substr(start)));
}

DynamicCsvRecord::DynamicCsvRecord(const CsvRecord& header, const CsvRecord& row) {
    // Extra columns in the row are ignored, since only the header's are walked. When two headers
    // normalize to the same name, the later column wins.
    if (row.Columns.size() < header.Columns.size()) throw IndexOutOfRangeException();
    for (std::size_t i = 0; i < header.Columns.size(); ++i) values_[NormalizeName(header.Columns[i])] = row.Columns[i];
}

std::optional<std::string> DynamicCsvRecord::TryGetMember(std::string_view name) const {
    const auto it = values_.find(Lower(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void DynamicCsvRecord::TrySetMember(std::string_view name, std::string value) {
    values_[Lower(name)] = std::move(value);
}

// Binary mode leaves line ends as they are for ReadPhysicalLine. The member owned_ is declared
// before reader_, so the pointer is taken from a stream that already exists.
CsvReader::CsvReader(const std::filesystem::path& fileName)
    : owned_(std::make_unique<std::ifstream>(fileName, std::ios::binary)), reader_(owned_.get()) {
    if (!*owned_) throw IOException(fmt::format("Could not find file '{}'.", fileName.string()));
}

CsvReader::CsvReader(std::istream& reader) : reader_(&reader) {}

CsvReader::~CsvReader() { Dispose(); }

void CsvReader::Dispose() {
    // Closes an owned file; a borrowed stream is only forgotten.
    owned_.reset();
    reader_ = nullptr;
}

bool CsvReader::ReadPhysicalLine(std::string& line) {
    line.clear();
    if (reader_ == nullptr) throw ObjectDisposedException("CsvReader");
    std::istream& in = *reader_;
    // Looking ahead tells the end of the text from an empty line: "a\n" holds one line, "a\n\n"
    // two.
    if (in.peek() == std::char_traits<char>::eof()) return false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\n') break;
        // A carriage return ends the line with or without a line feed after it.
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    // A UTF-8 byte order mark can only open the text; left in place, it would become part of the
    // first column's name.
    if (first_) {
        first_ = false;
        if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    }
    return true;
}

std::optional<CsvRecord> CsvReader::Next() {
    std::string line;
    if (!ReadPhysicalLine(line)) return std::nullopt;
    std::string more;
    // The quote test comes first, so no further line is consumed once the record is complete. Line
    // ends inside a field become a single line feed, and a quote still open at the end of the text
    // yields what was gathered.
    while (HasOddQuotes(line) && ReadPhysicalLine(more)) {
        line += '\n';
        line += more;
    }
    CsvRecord record(std::move(line), rowIndex_);
    ++rowIndex_;
    return record;
}

PullRange<DynamicCsvRecord> CsvReader::OpenPath(const std::filesystem::path& file) {
    // The lambda must be copyable to fit in std::function and the reader is not, so both objects
    // are shared. They keep the file open as long as the range holds the lambda.
    auto reader = std::make_shared<CsvReader>(file);
    auto header = std::make_shared<std::optional<CsvRecord>>();
    return PullRange<DynamicCsvRecord>([reader, header]() -> std::optional<DynamicCsvRecord> {
        // The header is read on the first pull; a file without any line ends the range there.
        if (!*header) {
            *header = reader->Next();
            if (!*header) return std::nullopt;
        }
        // Equal counts also mean that the DynamicCsvRecord constructor cannot throw for a short
        // row.
        while (auto row = reader->Next())
            if (row->Columns.size() == (*header)->Columns.size()) return DynamicCsvRecord(**header, *row);
        return std::nullopt;
    });
}

CsvWriter::CsvWriter(const std::filesystem::path& fileName)
    : seperator_(','),
      owned_(std::make_unique<std::ofstream>(fileName, std::ios::binary | std::ios::trunc)),
      writer_(owned_.get()) {
    if (!*owned_) throw IOException(fmt::format("Could not create file '{}'.", fileName.string()));
}

CsvWriter::CsvWriter(std::ostream& stream, char seperator) : seperator_(seperator), writer_(&stream) {}

CsvWriter::~CsvWriter() {
    // An exception leaving a destructor would end the program, and flushing can throw if the
    // stream has exceptions enabled.
    try {
        Dispose();
    } catch (...) {
    }
}

std::ostream& CsvWriter::Out() {
    if (writer_ == nullptr) throw ObjectDisposedException("CsvWriter");
    return *writer_;
}

CsvWriter& CsvWriter::Write(std::optional<std::string_view> text) {
    if (!text || text->empty()) return *this;
    std::string value;
    for (const char c : *text) {
        value += c;
        if (c == '"') value += '"';
    }
    // Only this writer's own separator counts: with ';', the value a,b stays bare, while a"b is
    // written as "a""b".
    const bool quote = value.find_first_of(std::string{seperator_, '"', '\n'}) != std::string::npos;
    if (quote) value = "\"" + value + "\"";
    Out() << value;
    return *this;
}

CsvWriter& CsvWriter::WriteRecord(const std::vector<std::optional<std::string>>& values) {
    // Separators go between values only, and a missing value keeps its place: a, none, b gives
    // a,,b.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) WriteSeperator();
        Write(values[i] ? std::optional<std::string_view>(*values[i]) : std::nullopt);
    }
    return WriteTerminator();
}

CsvWriter& CsvWriter::WriteSeperator() {
    Out() << seperator_;
    return *this;
}

CsvWriter& CsvWriter::WriteTerminator() {
    Out() << '\n';
    return *this;
}

void CsvWriter::FlushStream() { Out().flush(); }

void CsvWriter::Dispose() {
    if (writer_ == nullptr) return;
    // The flush must precede the reset, because writer_ may point into owned_. Clearing writer_
    // makes a second call do nothing.
    writer_->flush();
    owned_.reset();
    writer_ = nullptr;
}

}  // namespace Varnok::IO
