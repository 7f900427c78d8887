// Image files and the package loader; the packages are made here with libzip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <zip.h>

#include "core/Exceptions.hpp"
#include "endpoint/firmware/BootloaderFileLoader.hpp"
#include "endpoint/firmware/BootloaderFileParsers.hpp"
#include "support/core/RecordingLog.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Firmware;
using Bytes = std::vector<uint8_t>;

// Builds a legacy image: header text padded with zeros, the byte count in little-endian order at
// offset 258, major and minor at 264 and 265, and the image from 270 on. The declared count and
// the real image size are separate arguments so that a test can make them disagree. An empty
// hardware name leaves the type line out.
Bytes Gwbin(const std::string& hardware, uint8_t major, uint8_t minor, uint16_t byteCount, std::size_t imageBytes) {
    std::string text = "Header\n";
    if (!hardware.empty()) text += "Firmware Type: " + hardware + "\n";
    Bytes file(text.begin(), text.end());
    file.resize(244, 0);
    file.resize(258, 0);
    file.push_back(static_cast<uint8_t>(byteCount));
    file.push_back(static_cast<uint8_t>(byteCount >> 8));
    file.resize(264, 0);
    file.push_back(major);
    file.push_back(minor);
    file.resize(270, 0);
    for (std::size_t i = 0; i < imageBytes; ++i) file.push_back(static_cast<uint8_t>(i));
    return file;
}

// Builds an image with the low 16 bits of the product code first, so 0x301 becomes 01 03 00 00,
// then the version as zero-terminated text, 24 filler bytes and the payload 1, 2, 3. A parser that
// misjudges the length of the version text would return filler as payload.
Bytes Fwbin(uint32_t productCode, const std::string& version) {
    Bytes file{static_cast<uint8_t>(productCode), static_cast<uint8_t>(productCode >> 8), 0, 0};
    file.insert(file.end(), version.begin(), version.end());
    file.push_back(0);
    file.resize(file.size() + 4 + 4 + 16, 0x11);
    file.insert(file.end(), {1, 2, 3});
    return file;
}

class FirmwarePackage : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder name, so tests of this fixture that run at the same
        // time do not share a package.
        folder = std::filesystem::temp_directory_path() /
                 ("ostrel-fw-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void Write(const std::vector<std::pair<std::string, Bytes>>& entries) {
        int error = 0;
        zip_t* archive = zip_open((folder / "Latest.fwpkg").string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        for (const auto& [name, bytes] : entries) {
            // The final 0 tells libzip not to free the buffer. It does not copy the bytes either,
            // so the entries must stay alive until zip_close, which is where the archive is really
            // written.
            zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
        }
        ASSERT_EQ(zip_close(archive), 0);
    }

    std::filesystem::path folder;
    Testing::RecordingLog log;
};

TEST_F(FirmwarePackage, ChoosesTheHighestMinorAndTheHighestRevision) {
    // The upper-case extension and the lower-case hardware name must both be recognised, because
    // the expected legacy image is the one that has them. Revisions 9 and 10 show that the
    // comparison is numeric; as text, "9" would sort above "10".
    Write({{"a.gwbin", Gwbin("Encoder", 3, 4, 4, 4)},
           {"b.GWBIN", Gwbin("encoder", 3, 7, 4, 4)},
           {"c.gwbin", Gwbin("WMBus", 2, 1, 4, 4)},
           {"d.fwbin", Fwbin(0x301, "V1.2.9")},
           {"e.fwbin", Fwbin(0x301, "V1.2.10")},
           {"readme.txt", Bytes{'x'}}});
    BootloaderFileLoader loader(nullptr, folder, log);
    // There is no LoadPackage call in this test, so the lookups below also show that the package
    // gets read without one.
    const auto legacy = loader.DetermineUpdate(EndpointType::KPX, Zel::Model::FirmwareVersion{});
    EXPECT_EQ(legacy, nullptr);  // major 0
    const auto chosen = loader.FindLegacyFile(3, HardwareType::Encoder);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Get<uint8_t>("MinorVersion"), 7);
    // A legacy image has no separate revision; its minor version serves as one.
    EXPECT_EQ(chosen->Revision, 7);
    const auto fw = loader.DetermineUpdate(0x301);
    ASSERT_NE(fw, nullptr);
    EXPECT_EQ(fw->Revision, 10);
    EXPECT_EQ(fw->Data->ToArray(), (Bytes{1, 2, 3}));
}

TEST_F(FirmwarePackage, OnATieTheLastImageInThePackageIsChosen) {
    Write({{"a.gwbin", Gwbin("Encoder", 3, 7, 4, 4)},
           {"b.gwbin", Gwbin("Encoder", 3, 7, 6, 6)},
           {"c.fwbin", Fwbin(0x301, "V1.2.10")},
           {"d.fwbin", Fwbin(0x301, "V2.0.10")}});
    BootloaderFileLoader loader(nullptr, folder, log);
    loader.LoadPackage();
    const auto legacy = loader.FindLegacyFile(3, HardwareType::Encoder);
    ASSERT_NE(legacy, nullptr);
    // Both images are version 3.7, so the payload length, 4 or 6, is what tells them apart.
    EXPECT_EQ(legacy->Data->Length(), 6);
    const auto fw = loader.DetermineUpdate(0x301);
    ASSERT_NE(fw, nullptr);
    // Both versions end in 10 and therefore tie on the revision; the version text shows which one
    // was kept.
    EXPECT_EQ(fw->Get<std::string>("FirmwareVersion"), "V2.0.10");
}

TEST_F(FirmwarePackage, RadioFirmwareOtherThan212GetsTheWMBusImage) {
    // Both images have major version 2, the same as the radio, so the major alone cannot decide
    // and the hardware type has to.
    Write({{"c.gwbin", Gwbin("WMBus", 2, 1, 4, 4)}, {"k.gwbin", Gwbin("Encoder", 2, 3, 4, 4)}});
    BootloaderFileLoader loader(nullptr, folder, log);
    Zel::Model::FirmwareVersion radio;
    radio.Type = static_cast<decltype(radio.Type)>(2);
    radio.Major = 2;
    radio.Minor = 11;
    ASSERT_NE(loader.DetermineUpdate(EndpointType::KPX, radio), nullptr);
    EXPECT_EQ(loader.DetermineUpdate(EndpointType::KPX, radio)->Get<HardwareType>("HardwareType"), HardwareType::WMBus);
    radio.Minor = 12;
    EXPECT_EQ(loader.DetermineUpdate(EndpointType::KPX, radio)->Get<HardwareType>("HardwareType"),
              HardwareType::Encoder);
}

TEST_F(FirmwarePackage, SkipsMalformedImagesAndNeverWritesEntries) {
    // The first name would land two folders up if it were used as a path. The second declares 100
    // bytes but carries 4, and the third has no usable version number.
    Write({{"../../escape.gwbin", Gwbin("Encoder", 3, 4, 4, 4)},
           {"short.gwbin", Gwbin("Encoder", 3, 9, 100, 4)},
           {"noversion.fwbin", Fwbin(0x301, "Vx")},
           {"nohardware.gwbin", Gwbin("", 3, 8, 4, 4)}});
    BootloaderFileLoader loader(nullptr, folder, log);
    loader.LoadPackage();
    EXPECT_EQ(loader.Files().size(), 2u);
    EXPECT_EQ(log.Entries().size(), 2u);
    const auto chosen = loader.FindLegacyFile(3, HardwareType::Encoder);
    ASSERT_NE(chosen, nullptr);
    // The short image has minor 9 and the one without hardware has minor 8. Getting 4 shows that
    // neither was taken for an Encoder image.
    EXPECT_EQ(chosen->Get<uint8_t>("MinorVersion"), 4);
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path().parent_path() / "escape.gwbin"));
}

TEST_F(FirmwarePackage, AMissingPackageYieldsNothing) {
    BootloaderFileLoader loader(nullptr, folder, log);
    // With no package loaded the direct lookup throws, while DetermineUpdate answers with null, so
    // a caller can treat a missing package as "no update".
    EXPECT_THROW(loader.FindLegacyFile(1, HardwareType::QXN), InvalidOperationException);
    EXPECT_EQ(loader.DetermineUpdate(0x301), nullptr);
    EXPECT_TRUE(loader.Files().empty());
}

TEST(GwbinParser, TakesExactlyByteCountBytes) {
    const auto file = GwbinBootloaderFileParser().Parse(Gwbin("Gas", 1, 2, 5, 5000));
    EXPECT_EQ(file->Data->Length(), 5);
    // The two version bytes are read as one little-endian number, which puts the minor in the
    // upper half: 2 * 256 + 1 = 513.
    EXPECT_EQ(file->Get<uint16_t>("RawVersion"), 2 * 256 + 1);
    // A value must be fetched with exactly the type it was stored under, so even a widening from
    // 16 to 32 bits is refused. Names are case-sensitive.
    EXPECT_THROW(file->Get<uint32_t>("ByteCount"), InvalidCastException);
    EXPECT_THROW(file->Get<uint16_t>("bytecount"), KeyNotFoundException);
}

}  // namespace
