// Endpoint clock values and stored GPS coordinates, both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/text/StringExtensions.hpp"
#include "endpoint/common/GPSCoordinates.hpp"
#include "endpoint/common/TeskarTime.hpp"
#include "support/core/TimeZone.hpp"
#include "support/core/Utc.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using Bytes = std::vector<std::uint8_t>;

// Expected bytes are written as spaced pairs, so each digit stands for one nibble, the unit in
// which coordinates are stored.
Bytes Hex(std::string_view text) { return StringExtensions::FromHexString(text); }

using Varnok::Testing::Utc;

// ---- time ----

TEST(TeskarTime, RawCountsFromEitherEpoch) {
    // One instant counted from both epochs, 2000 for zel and 2010 for cellular. The two counts
    // differ by 3,653 days of 86,400 seconds, which is 315,619,200, as long as the time is not
    // before 2010.
    struct Case {
        DateTime time;
        std::uint32_t zel;
        std::uint32_t cellular;
    };
    for (const Case& c : {
             Case{Utc(2010, 1, 1), 315'619'200, 0}, Case{Utc(2010, 1, 1, 0, 1), 315'619'260, 60},
             Case{Utc(2024, 3, 10), 763'344'000, 447'724'800},
             Case{Utc(2024, 3, 10, 0, 0, 1, 999), 763'344'001, 447'724'801},  // fractions are dropped
         }) {
        SCOPED_TRACE(c.time.ToIsoString());
        EXPECT_EQ(TeskarTime::ToRawTeskarTime(c.time), c.zel);
        EXPECT_EQ(TeskarTime::ToRawTeskarCellularTime(c.time), c.cellular);
        // The overload for an optional must agree with the plain one when a value is present.
        EXPECT_EQ(TeskarTime::ToRawTeskarTime(std::optional<DateTime>(c.time)), c.zel);
    }
    EXPECT_EQ(TeskarTime::ToRawTeskarTime(Utc(2000, 1, 1, 0, 1)), 60u);
    // An absent time becomes 0, the same count as the epoch itself, so the raw value cannot tell
    // the two apart.
    EXPECT_EQ(TeskarTime::ToRawTeskarTime(std::optional<DateTime>()), 0u);
    EXPECT_EQ(TeskarTime::ToRawTeskarCellularTime(std::optional<DateTime>()), 0u);
}

TEST(TeskarTime, DatesFromRawCountsAtTheEdges) {
    struct Case {
        std::uint32_t seconds;
        DateTime zel;
        DateTime cellular;
    };
    for (const Case& c : {
             // The last row is the largest 32-bit count. Read as a signed number it would be -1
             // and fall before the epoch.
             Case{0, Utc(2000, 1, 1), Utc(2010, 1, 1)},
             Case{86'400, Utc(2000, 1, 2), Utc(2010, 1, 2)},
             Case{0xFFFFFFFF, Utc(2136, 2, 7, 6, 28, 15), Utc(2146, 2, 7, 6, 28, 15)},
         }) {
        SCOPED_TRACE(c.seconds);
        const DateTime zel = TeskarTime::ToTeskarTime(c.seconds);
        const DateTime cellular = TeskarTime::ToTeskarCellularTime(c.seconds);
        EXPECT_EQ(zel, c.zel);
        EXPECT_EQ(cellular, c.cellular);
        EXPECT_EQ(zel.Kind(), DateTimeKind::Utc);
        // Converting back must give the same count, so no second is lost at either end of the
        // range.
        EXPECT_EQ(TeskarTime::ToRawTeskarTime(zel), c.seconds);
        EXPECT_EQ(TeskarTime::ToRawTeskarCellularTime(cellular), c.seconds);
    }
}

TEST(TeskarTime, RefusesATimeBeforeTheEpoch) {
    // One second before the epoch would be -1, which an unsigned count cannot hold. It must throw,
    // not wrap to a date far in the future.
    EXPECT_THROW(TeskarTime::ToRawTeskarTime(Utc(1999, 12, 31, 23, 59, 59)), ArgumentOutOfRangeException);
    EXPECT_THROW(TeskarTime::ToRawTeskarCellularTime(Utc(2009, 12, 31, 23, 59, 59)), ArgumentOutOfRangeException);
    EXPECT_THROW(TeskarTime::ToRawTeskarCellularTime(std::optional<DateTime>(Utc(2005, 1, 1))),
                 ArgumentOutOfRangeException);
}

TEST(TeskarTime, LocalTimeIsTakenToUtcFirst) {
    // Fixes the zone for this scope, so the results do not depend on the machine. It must stand
    // before the conversions.
    Varnok::Testing::ScopedTimeZone zone(Varnok::Testing::CentralEuropeanTime);
    // 01:00:01 in winter is one hour ahead of UTC, which leaves one second after the epoch.
    const auto local = TeskarTime::ToRawTeskarTime(DateTime(2000, 1, 1, 1, 0, 1, 0, DateTimeKind::Local));
    // No kind is given, and the time is then treated as local. In July the offset is two hours, so
    // 02:00 becomes midnight UTC, 181 days after 1 January.
    const auto unspecified = TeskarTime::ToRawTeskarCellularTime(DateTime(2010, 7, 1, 2, 0, 0, 0));
    EXPECT_EQ(local, 1u);
    EXPECT_EQ(unspecified, 181u * 86'400);  // 2010-07-01 00:00 UTC in summer time
}

// ---- GPS coordinates ----

TEST(GPSCoordinates, WritesEachCoordinateAsTwelveCharacters) {
    // Six bytes hold twelve characters, one per nibble, with D for the point and F for the minus
    // sign. The number is written with six decimals, then padded with zeros or cut to twelve.
    struct Case {
        double value;
        const char* bytes;
    };
    for (const Case& c : {
             Case{43.123456, "43 D1 23 45 60 00"},     // 43.123456 padded with 000
             Case{-123.456789, "F1 23 D4 56 78 90"},   // -123.456789 padded with 0
             Case{45.5, "45 D5 00 00 00 00"},          // six decimals, then padding
             Case{0.0, "0D 00 00 00 00 00"},           // 0.000000 padded
             Case{-180.0, "F1 80 D0 00 00 00"},        // the longest clamped value
             Case{-89.1234564, "F8 9D 12 34 56 00"},   // rounded to six decimals
             Case{12345678.123, "12 34 56 78 D1 23"},  // 12345678.123000 cut to 12 characters
         }) {
        SCOPED_TRACE(c.bytes);
        IO::MemoryStream stream;
        // FormatValue does not clamp, which is why the eight-digit row can reach it.
        GPSCoordinates::FormatValue(stream, c.value);
        EXPECT_EQ(stream.ToArray(), Hex(c.bytes));
    }
}

TEST(GPSCoordinates, ReadsEachCoordinateFromTwelveCharacters) {
    struct Case {
        const char* bytes;
        std::optional<double> value;
    };
    for (const Case& c : {
             Case{"F0 89 D1 23 45 60", -89.123456},  // -089.1234560
             Case{"43 D1 23 45 60 00", 43.123456},
             Case{"00 00 00 00 00 00", 0.0},
             Case{"AA AA AA AA AA AA", std::nullopt},  // no coordinate
             Case{"43 D1 23 45 6A 00", std::nullopt},  // one invalid nibble
             Case{"43 D1 23 4B 60 00", std::nullopt},
             Case{"43 D1 2C 45 60 00", std::nullopt},
             Case{"E3 D1 23 45 60 00", std::nullopt},
             Case{"FF DD 00 00 00 00", std::nullopt},  // characters, but not a number
             Case{"12 F3 00 00 00 00", std::nullopt},
         }) {
        SCOPED_TRACE(c.bytes);
        IO::MemoryStream stream(Hex(c.bytes));
        // Equality is exact: the stored digits must parse to the same double as the literal,
        // whatever zeros surround them.
        EXPECT_EQ(GPSCoordinates::ReadValue(stream), c.value);
        // Six bytes are consumed even when the value is invalid, otherwise the next coordinate
        // would be read from the wrong place.
        EXPECT_EQ(stream.Position(), 6);
    }
}

TEST(GPSCoordinates, NibbleCharactersBothWays) {
    // The index is the nibble. 10, 11, 12 and 14 have no character of their own and become A,
    // which makes the coordinate invalid.
    const std::string characters = "0123456789AAA.A-";
    for (std::uint8_t nibble = 0; nibble < 16; ++nibble) {
        EXPECT_EQ(GPSCoordinates::ParseNibble(nibble), characters[nibble]) << int(nibble);
    }
    // The argument is not masked to four bits: 0x1F gives A and not the minus sign of 0x0F.
    EXPECT_EQ(GPSCoordinates::ParseNibble(0x1F), 'A');
    // The first character fills the high nibble: minus is F and the point is D, giving 0xFD.
    EXPECT_EQ(GPSCoordinates::FormatByte('-', '.'), 0xFD);
    EXPECT_EQ(GPSCoordinates::FormatByte('9', '0'), 0x90);
    // Characters outside the set are written as 0.
    EXPECT_EQ(GPSCoordinates::FormatByte('e', 'N'), 0x00);
}

TEST(GPSCoordinates, PairRoundTripsAndAnIncompletePairIsWrittenAsNone) {
    GPSCoordinates coordinates(43.123456, -123.456789);
    IO::MemoryStream stream;
    coordinates.WriteTo(stream);
    EXPECT_EQ(stream.ToArray(), Hex("43 D1 23 45 60 00 F1 23 D4 56 78 90"));
    EXPECT_EQ(coordinates.ToString(), "43.123456/-123.456789");

    // Reading starts at the current position, which is at the end after the write.
    stream.SetPosition(0);
    GPSCoordinates back(stream);
    EXPECT_TRUE(back.IsValid());
    EXPECT_EQ(back.Latitude(), 43.123456);
    EXPECT_EQ(back.Longitude(), -123.456789);

    // One missing coordinate discards the other: latitude 43.0 alone still writes twelve 0xAA
    // bytes, so the field keeps its length.
    for (const GPSCoordinates& incomplete :
         {GPSCoordinates(), GPSCoordinates(43.0, std::nullopt), GPSCoordinates(std::nullopt, 7.0)}) {
        EXPECT_FALSE(incomplete.IsValid());
        EXPECT_EQ(incomplete.ToString(), "Invalid");
        IO::MemoryStream none;
        incomplete.WriteTo(none);
        EXPECT_EQ(none.ToArray(), Bytes(12, 0xAA));
    }

    IO::MemoryStream aa(Bytes(12, 0xAA));
    GPSCoordinates absent(aa);
    EXPECT_FALSE(absent.Latitude().has_value());
    EXPECT_FALSE(absent.Longitude().has_value());
    EXPECT_EQ(absent.ToString(), "Invalid");
}

TEST(GPSCoordinates, WritesThroughABinaryWriter) {
    IO::MemoryStream stream;
    IO::LittleEndianStream writer(stream);
    writer.WriteByte(0x01);
    // The coordinates follow the byte already written, so the writer and the stream share one
    // position.
    GPSCoordinates(45.5, 0.0).WriteTo(writer);
    EXPECT_EQ(stream.ToArray(), Hex("01 45 D5 00 00 00 00 0D 00 00 00 00 00"));
}

TEST(GPSCoordinates, SettersClampButStoredValuesAreTakenAsTheyAre) {
    struct Case {
        std::optional<double> latitude, longitude, storedLatitude, storedLongitude;
    };
    // Latitude is limited to 90 and longitude to 180, either side of zero. An absent value stays
    // absent, and the constructor and setters agree.
    for (const Case& c : {
             Case{95.0, -190.0, 90.0, -180.0},
             Case{-95.0, 200.0, -90.0, 180.0},
             Case{90.0, -180.0, 90.0, -180.0},
             Case{-89.5, 179.5, -89.5, 179.5},
             Case{std::nullopt, -200.0, std::nullopt, -180.0},
         }) {
        GPSCoordinates coordinates(c.latitude, c.longitude);
        EXPECT_EQ(coordinates.Latitude(), c.storedLatitude);
        EXPECT_EQ(coordinates.Longitude(), c.storedLongitude);
        coordinates.SetLatitude(c.latitude);
        coordinates.SetLongitude(c.longitude);
        EXPECT_EQ(coordinates.Latitude(), c.storedLatitude);
        EXPECT_EQ(coordinates.Longitude(), c.storedLongitude);
    }

    // Reading from a stream skips the limits, so what the endpoint holds is shown unchanged.
    IO::MemoryStream stream(Hex("99 D0 00 00 00 00 F2 00 D0 00 00 00"));  // 99 and -200
    GPSCoordinates stored(stream);
    EXPECT_EQ(stored.Latitude(), 99.0);
    EXPECT_EQ(stored.Longitude(), -200.0);
}

TEST(GPSCoordinates, AShortReplyIsAnError) {
    // Eleven bytes: the latitude is whole and the longitude lacks its last byte.
    IO::MemoryStream stream(Hex("43 D1 23 45 60 00 F1 23 D4 56 78"));
    // Braces are needed here: with parentheses the statement would declare a variable named
    // stream.
    EXPECT_THROW(GPSCoordinates{stream}, EndOfStreamException);
    IO::MemoryStream five(Hex("43 D1 23 45 60"));
    EXPECT_THROW(GPSCoordinates::ReadValue(five), EndOfStreamException);
}

}  // namespace
