#pragma once
// Comma-separated text: a reader that yields one record per logical line (a
// quoted field may run over several physical lines), records addressed by
// column name from a header row, and a writer that quotes only when needed.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/FileInfoExtensions.hpp"

namespace Varnok::IO {

// One pass over items pulled one at a time; none ends it.
template <class T>
class PullRange {
public:
    explicit PullRange(std::function<std::optional<T>()> next) : next_(std::move(next)) {}

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        iterator() = default;
        explicit iterator(PullRange* owner) : owner_(owner) { ++*this; }
        reference operator*() const { return *owner_->current_; }
        pointer operator->() const { return &*owner_->current_; }
        iterator& operator++() {
            owner_->current_ = owner_->next_();
            if (!owner_->current_) owner_ = nullptr;
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const iterator& other) const { return owner_ == other.owner_; }

    private:
        PullRange* owner_ = nullptr;
    };

    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    std::function<std::optional<T>()> next_;
    std::optional<T> current_;
};

class CsvRecord {
public:
    // Splits on the commas outside quotes and unquotes each column.
    CsvRecord(std::string line, std::int64_t rowNumber);

    std::vector<std::string> Columns;
    std::string Data;
    std::int64_t RowNumber;
};

// A row addressed by column name: the header's names trimmed, lower-cased,
// with spaces and colons made "_".
class DynamicCsvRecord {
public:
    DynamicCsvRecord(const CsvRecord& header, const CsvRecord& row);

    // By name in any letter case; none when the header has no such column.
    std::optional<std::string> TryGetMember(std::string_view name) const;
    void TrySetMember(std::string_view name, std::string value);

private:
    std::unordered_map<std::string, std::string> values_;
};

class CsvReader {
public:
    // Fails with an I/O error when the file cannot be opened.
    explicit CsvReader(const std::filesystem::path& fileName);
    // Reads from `reader`, which must outlive this object.
    explicit CsvReader(std::istream& reader);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    std::int64_t RowIndex() const { return rowIndex_; }
    // The next logical line; none at the end of the text.
    std::optional<CsvRecord> Next();
    // The logical lines, read while they are walked (once).
    PullRange<CsvRecord> Rows() {
        return PullRange<CsvRecord>([this] { return Next(); });
    }
    void Dispose();

    // The rows of the file under its header whose column count equals the
    // header's; others are skipped. The file's folder is created when missing.
    template <class... Segments>
    static PullRange<DynamicCsvRecord> OpenFile(const Segments&... segments) {
        return OpenPath(FileInfoExtensions::EnsureFileLocation(segments...));
    }

private:
    static PullRange<DynamicCsvRecord> OpenPath(const std::filesystem::path& file);
    bool ReadPhysicalLine(std::string& line);

    std::int64_t rowIndex_ = 0;
    std::unique_ptr<std::ifstream> owned_;
    std::istream* reader_;
    bool first_ = true;
};

class CsvWriter {
public:
    // Creates or replaces the file; the separator is ",".
    explicit CsvWriter(const std::filesystem::path& fileName);
    // Writes to `stream`, which must outlive this object.
    CsvWriter(std::ostream& stream, char seperator);
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Quoted when it holds the separator, a double quote or a line feed, its
    // quotes doubled; a missing or empty value writes nothing.
    CsvWriter& Write(std::optional<std::string_view> text);
    CsvWriter& WriteRecord(const std::vector<std::optional<std::string>>& values);
    CsvWriter& WriteSeperator();
    CsvWriter& WriteTerminator();
    void FlushStream();
    void Dispose();

private:
    std::ostream& Out();

    char seperator_;
    std::unique_ptr<std::ofstream> owned_;
    std::ostream* writer_;
};

}  // namespace Varnok::IO
