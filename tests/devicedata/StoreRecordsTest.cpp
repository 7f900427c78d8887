/*
 * Pins the edge cases of three store records: which command counts as empty, what a key lookup
 * gives for a missing or null name, and whether a segment contains its own end times.
 */
#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "devicedata/store/CommandEntry.hpp"
#include "devicedata/store/DeviceAccessKey.hpp"
#include "devicedata/store/EstimatedSegment.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices::Model;
using Testing::Utc;

TEST(CommandEntry, EmptyCommandIsOneWithoutDevice) {
    using CommandEntryExtensions::IsEmptyCommand;
    EXPECT_TRUE(IsEmptyCommand(CommandEntry::NullCommandEntry()));
    EXPECT_EQ(CommandEntry::NullCommandEntry(), CommandEntry::NullCommandEntry());
    CommandEntry entry;
    EXPECT_TRUE(IsEmptyCommand(&entry));
    EXPECT_EQ(entry.State, CommandState::Pending);
    EXPECT_TRUE(entry.Parameters.empty());
    EXPECT_FALSE(entry.SubCommandStates);
    // The device id alone decides: setting it makes the entry non-empty though its parameters are
    // still empty.
    entry.DeviceId = "Pelagon.Endpoint.1";
    EXPECT_FALSE(IsEmptyCommand(&entry));
    // A null pointer does not count as an empty command, so callers need their own null check.
    EXPECT_FALSE(IsEmptyCommand(nullptr));
}

TEST(DeviceAccessKey, IndexerFallsBackAndRejectsNone) {
    DeviceAccessKey key;
    key.Parameters["p"] = "v";
    EXPECT_EQ(key["p"], "v");
    EXPECT_EQ(key["q"], std::nullopt);
    EXPECT_EQ(key.Get("q", "d"), "d");
    // A name that is not found gives nullopt, but a null name throws.
    EXPECT_THROW(key[std::nullopt], ArgumentNullException);
}

TEST(EstimatedSegment, BoundsAreExcluded) {
    const EstimatedSegment segment(Utc(2024, 1, 1), "1", Utc(2024, 1, 3), "3");
    EXPECT_FALSE(segment.IsInside(Utc(2024, 1, 1)));
    EXPECT_TRUE(segment.IsInside(Utc(2024, 1, 2)));
    EXPECT_FALSE(segment.IsInside(Utc(2024, 1, 3)));
}
