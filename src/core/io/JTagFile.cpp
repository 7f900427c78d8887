/*
 * Converts between address-tagged hexadecimal text and a list of shared segments. The two reading
 * constructors set the address window and run Load, which fills segments_ in the order of the
 * text, without sorting or merging. Save, Write, TotalLength and ReadString work from that list
 * and take the bytes from each segment's Buffer(), so they neither depend on nor move the position
 * of its stream.
 */
#include "core/io/JTagFile.hpp"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/StreamExtensions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok {

JTagFileSegmentReference::JTagFileSegmentReference(std::shared_ptr<JTagFileSegment> segment, bool overwrite)
    : Segment(std::move(segment)), Overwrite(overwrite) {
    // Tests the member, because the parameter of nearly the same name has already been moved from.
    if (!Segment) throw ArgumentNullException("segment");
    // Load leaves the position behind the last byte it wrote, where a read would return nothing.
    // The segment is shared, so its other holders see the position change too.
    Segment->Data->SetPosition(0);
}

JTagFile::JTagFile(std::vector<Segment> segments) : segments_(std::move(segments)) {}

// The window has to be in place before Load runs, since Load tests every address against it.
JTagFile::JTagFile(const std::filesystem::path& file, std::optional<std::uint32_t> minAddress,
                   std::optional<std::uint32_t> maxAddress)
    : minAddress_(minAddress), maxAddress_(maxAddress) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IOException(fmt::format("Could not find file '{}'.", file.string()));
    Load(in);
}

JTagFile::JTagFile(std::istream& reader, std::optional<std::uint32_t> minAddress,
                   std::optional<std::uint32_t> maxAddress)
    : minAddress_(minAddress), maxAddress_(maxAddress) {
    Load(reader);
}

bool JTagFile::CheckAddressBounds(std::uint32_t address) const {
    // Both limits are inclusive, and an absent limit leaves its side open.
    return (!minAddress_ || address >= *minAddress_) && (!maxAddress_ || address <= *maxAddress_);
}

void JTagFile::Load(std::istream& reader) {
    Segment current;
    std::uint32_t address = 0;
    for (std::string raw; std::getline(reader, raw);) {
        const std::string_view line = Text::Ascii::TrimSpace(raw);
        // Ends the parse at a line starting with a lowercase q; whatever follows in the stream is
        // not interpreted.
        if (line.starts_with('q')) break;
        if (line.starts_with('@')) {
            // Dropped before the new address is examined, so that data after an unreadable or
            // out-of-window address is skipped instead of being appended to the previous segment.
            current.reset();
            const auto start = StringExtensions::ToUInt32(line.substr(1), NumberStyles::HexNumber);
            if (start && CheckAddressBounds(*start)) {
                current = std::make_shared<JTagFileSegment>(*start);
                segments_.push_back(current);
                address = *start;
            }
            continue;
        }
        // Here address belongs to the next byte to store. Once it has left the window, the
        // remaining data lines are skipped until an address line opens another segment.
        if (!current || !CheckAddressBounds(address)) continue;
        std::string digits;
        // Separators go before the digits are paired, so "31 40-03" and "314003" give the same
        // three bytes.
        for (const char c : line)
            if (c != ' ' && c != '\t' && c != '-') digits += c;
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            // Tested pair by pair: "31 4" stores 0x31 first and throws on the lone 4.
            if (i + 2 > digits.size())
                throw ArgumentOutOfRangeException("length",
                                                  "Index and length must refer to a location within the string.");
            const int high = Text::Ascii::HexValue(digits[i]);
            const int low = Text::Ascii::HexValue(digits[i + 1]);
            if (high < 0 || low < 0) throw FormatException();
            current->Data->WriteByte(static_cast<std::uint8_t>(high * 16 + low));
            ++address;
            // Tested after the increment, so the byte at the maximum address is still kept: a
            // segment starting at F000 with a maximum of F001 stores two bytes.
            if (!CheckAddressBounds(address)) break;
        }
    }
}

std::uint32_t JTagFile::TotalLength() const {
    if (segments_.empty()) throw InvalidOperationException("Sequence contains no elements");
    // The list may be in any order, so both ends are searched for. Segments 0x1000 to 0x100F and
    // 0x2000 to 0x2001 give 0x2001 - 0x1000 + 1 = 0x1002.
    std::uint32_t lowest = segments_.front()->StartAddress;
    std::uint32_t highest = segments_.front()->EndAddress();
    for (const auto& segment : segments_) {
        lowest = std::min(lowest, segment->StartAddress);
        highest = std::max(highest, segment->EndAddress());
    }
    return highest - lowest + 1u;
}

void JTagFile::Save(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw IOException(fmt::format("Could not create file '{}'.", file.string()));
    Save(out);
    // Closing flushes what is still buffered, so a late write failure shows up in the test below;
    // the destructor would not report it.
    out.close();
    if (!out) throw IOException(fmt::format("Could not write file '{}'.", file.string()));
}

void JTagFile::Save(std::ostream& out) const {
    for (const auto& segment : segments_) {
        out << fmt::format("@{:X}\n", segment->StartAddress);
        const auto& bytes = segment->Data->Buffer();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            out << fmt::format("{:02X}", bytes[i]);
            // A row ends after 16 bytes or at the last byte, so 18 bytes make rows of 16 and 2
            // without trailing spaces.
            out << ((i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ');
        }
    }
    out << "q\n";
}

void JTagFile::Write(IO::Stream& stream, std::optional<std::uint32_t> startFrom) const {
    // The zero bytes before segment i; zero or less writes none.
    auto gap = [&](std::size_t i) -> std::int64_t {
        const JTagFileSegment& segment = *segments_[i];
        if (i == 0)
            return startFrom ? static_cast<std::int64_t>(segment.StartAddress) - static_cast<std::int64_t>(*startFrom)
                             : 0;
        // Signed 64-bit arithmetic turns an overlap into a negative number, not a huge unsigned
        // one. A segment ending at 0x100F followed by one at 0x1020 gives 0x1020 - 0x100F - 1 = 16
        // filler bytes.
        return static_cast<std::int64_t>(segment.StartAddress) -
               static_cast<std::int64_t>(segments_[i - 1]->EndAddress()) - 1;
    };
    // A few address lines can ask for gigabytes of filler: check the whole image before writing any of it.
    std::int64_t length = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i)
        length += std::max<std::int64_t>(gap(i), 0) + segments_[i]->Data->Length();
    if (length > static_cast<std::int64_t>(MaxImageLength))
        throw InvalidOperationException(fmt::format(
            "The flat image would be {} bytes long, more than the {} bytes allowed.", length, MaxImageLength));
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (const std::int64_t count = gap(i); count > 0) {
            const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(count), 0);
            stream.Write(zeros);
        }
        stream.Write(segments_[i]->Data->Buffer());
    }
}

std::string JTagFile::ReadString(std::uint32_t startAddress) const {
    for (const auto& segment : segments_) {
        if (!segment->Contains(startAddress)) continue;
        const auto& bytes = segment->Data->Buffer();
        // The view holds its own read-only copy from the address to the end of the segment, so
        // reading the text leaves the position of the shared stream alone.
        IO::MemoryStream view(std::span<const std::uint8_t>(bytes).subspan(startAddress - segment->StartAddress),
                              false);
        return StreamExtensions::ReadString(view, Text::Encoding::ASCII());
    }
    throw ArgumentException("startAddress");
}

}  // namespace Varnok
