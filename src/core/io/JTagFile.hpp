#pragma once
// Firmware images in the TI-TXT text form: "@F000" address lines, lines of
// hexadecimal byte pairs and a final "q". Read into address segments
// (optionally only an address window), written back as text or as one flat
// image with the gaps between segments zero-filled.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/io/MemoryStream.hpp"

namespace Varnok {

class JTagFileSegment {
public:
    explicit JTagFileSegment(std::uint32_t startAddress)
        : StartAddress(startAddress), Data(std::make_shared<IO::MemoryStream>()) {}

    // StartAddress + length - 1, in 32-bit arithmetic (StartAddress - 1 when empty).
    std::uint32_t EndAddress() const { return StartAddress + static_cast<std::uint32_t>(Data->Length()) - 1u; }
    bool Contains(std::uint32_t address) const { return StartAddress <= address && address <= EndAddress(); }
    // Whether this segment's start or end lies within `other` (a segment
    // strictly enclosing `other` is not reported).
    bool OverlapsWith(const JTagFileSegment& other) const {
        return other.Contains(StartAddress) || other.Contains(EndAddress());
    }

    std::uint32_t StartAddress;
    std::shared_ptr<IO::MemoryStream> Data;
};

struct JTagFileSegmentReference {
    // Rewinds the segment's data.
    JTagFileSegmentReference(std::shared_ptr<JTagFileSegment> segment, bool overwrite);

    const std::shared_ptr<JTagFileSegment> Segment;
    const bool Overwrite;
};

class JTagFile {
public:
    using Segment = std::shared_ptr<JTagFileSegment>;
    static constexpr std::size_t MaxImageLength = 16u * 1024u * 1024u;

    explicit JTagFile(std::vector<Segment> segments);
    // Loads the file; an I/O error when it cannot be opened.
    JTagFile(const std::filesystem::path& file, std::optional<std::uint32_t> minAddress,
             std::optional<std::uint32_t> maxAddress);
    // Loads from `reader`, which stays open. A data line with an odd digit
    // count fails with an argument-out-of-range error, a pair that is not
    // hexadecimal with a format error.
    JTagFile(std::istream& reader, std::optional<std::uint32_t> minAddress, std::optional<std::uint32_t> maxAddress);

    const std::vector<Segment>& Segments() const { return segments_; }
    // From the lowest to the highest address, gaps included. Fails with an
    // invalid-operation error when there is no segment.
    std::uint32_t TotalLength() const;

    void Save(const std::filesystem::path& file) const;
    void Save(std::ostream& out) const;
    // The flat image; it begins at `startFrom` when given. An image longer
    // than MaxImageLength fails with an invalid-operation error, nothing written.
    void Write(IO::Stream& stream, std::optional<std::uint32_t> startFrom = std::nullopt) const;
    // The NUL-terminated ASCII text at the address, within its segment. An
    // address no segment holds fails with an argument error.
    std::string ReadString(std::uint32_t startAddress) const;

private:
    void Load(std::istream& reader);
    bool CheckAddressBounds(std::uint32_t address) const;

    std::vector<Segment> segments_;
    std::optional<std::uint32_t> minAddress_;
    std::optional<std::uint32_t> maxAddress_;
};

}  // namespace Varnok
