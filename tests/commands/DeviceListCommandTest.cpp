// The home screen's device list: four cards, the expert card and the left
// navigation, as one golden text.
#include <string>

#include "commands/devicelist/GetDeviceListCommand.hpp"
#include "support/golden/Golden.hpp"
#include "viewmodel/view/Actions.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Varnok::Ostrel::Commands;
using Varnok::Ostrel::ViewModel::Actions;
using Varnok::Testing::ExpectGolden;

// The device list is compared as JSON with a stored text, and the expert card is checked for
// changing its copies of shared actions without touching the originals.
const char* const DeviceListGolden = "commands/golden/DeviceList.txt";

TEST(DeviceListCommand, IsFourCardsTheExpertCardAndTheLeftNavigation) {
    ExpectGolden(DeviceListGolden, GetDeviceListCommand().Execute().Json());
}

TEST(DeviceListCommand, TheExpertCopiesLeaveTheirSourcesAsTheyWere) {
    const auto source = Actions::StorageMode(true);
    // Copies the object, not the pointer, so a later change to a shared source would show in the
    // comparison.
    const auto before = *source;
    const auto card = GetDeviceListCommand().GetExpertMode();
    const auto& meterCopy = card->Actions()[4];
    // The copy gets its own group but keeps the source's order.
    EXPECT_EQ(meterCopy->Group, "Meter");
    EXPECT_EQ(meterCopy->OrderName, before.OrderName);
    EXPECT_EQ(card->Actions()[9]->OrderName, 5);
    const auto after = Actions::StorageMode(true);
    EXPECT_EQ(after->Group, before.Group);
    EXPECT_EQ(after->OrderGroup, before.OrderGroup);
    EXPECT_EQ(after->OrderName, before.OrderName);
}

}  // namespace
