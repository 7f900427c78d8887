// The device data's stored texts are read through the one bounded JSON parse:
// a text nested beyond its bounds is refused as damaged, or its line skipped,
// never read, since deep values are copied and written recursively.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/TempFolder.hpp"
#include "core/text/JsonText.hpp"
#include "devicedata/identity/DeviceEntry.hpp"
#include "devicedata/local/AppendFile.hpp"
#include "devicedata/messages/DeviceMessageBatch.hpp"

using namespace Varnok;

namespace {

const std::string Deep =
    std::string(Text::JsonTextLimits::MaxDepth + 1, '[') + std::string(Text::JsonTextLimits::MaxDepth + 1, ']');

TEST(StoredJsonBounds, ATextBeyondTheBoundsIsRefusedAsDamaged) {
    Devices::Model::DeviceEntry entry;
    entry.SetText("deep", Deep);
    EXPECT_THROW(entry.GetJson<nlohmann::json>("deep"), FormatException);
    entry.SetText("within", "[[1]]");
    EXPECT_EQ(entry.GetJson<nlohmann::json>("within"), nlohmann::json::parse("[[1]]"));

    EXPECT_THROW(Devices::Messages::DeviceMessageBatch::FromJsonText(R"({"deviceId":"d","extra":)" + Deep + "}"),
                 FormatException);
}

TEST(StoredJsonBounds, ALineBeyondTheBoundsIsSkipped) {
    Testing::TempFolder folder;
    const auto path = folder.Write("log.jsonl", "{\"a\":1}\n{\"deep\":" + Deep + "}\n{\"b\":2}\n");
    const auto objects = Devices::Local::AppendFile(path).Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].dump(), R"({"a":1})");
    EXPECT_EQ(objects[1].dump(), R"({"b":2})");
}

}  // namespace
