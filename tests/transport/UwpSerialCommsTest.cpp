#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "sim/core/Pty.hpp"
#include "transport/UwpSerialComms.hpp"

namespace fs = std::filesystem;
using Varnok::Communication::UWP::UwpSerialComms;
using Varnok::Testing::Pty;

namespace {

// A fake /sys and /dev under a temporary folder.
class UwpSerialCommsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ostrel-serial-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(Sys() / "class" / "tty");
        fs::create_directories(Dev());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Sys() const { return root_ / "sys"; }
    fs::path Dev() const { return root_ / "dev"; }

    // A tty entry in the fake sysfs, with or without a device behind it.
    void AddTty(const std::string& name, bool withDevice) {
        const auto dir = Sys() / "class" / "tty" / name;
        fs::create_directories(dir);
        if (withDevice) fs::create_directory_symlink("../../../devices/platform/" + name, dir / "device");
    }
    // A device node that is a pseudo-terminal standing in for a serial device.
    Pty& AddNode(const std::string& name) {
        ptys_.push_back(std::make_unique<Pty>());
        fs::create_symlink(ptys_.back()->SlaveName(), Dev() / name);
        return *ptys_.back();
    }
    void AddAlias(const std::string& alias, const std::string& name) {
        fs::create_directories(Dev() / "serial" / "by-id");
        fs::create_symlink("../../" + name, Dev() / "serial" / "by-id" / alias);
    }
    std::vector<std::string> Enumerate() const { return UwpSerialComms(Sys(), Dev()).GetUnusedComports().get(); }
    std::string Node(const std::string& name) const { return (Dev() / name).string(); }

private:
    fs::path root_;
    std::vector<std::unique_ptr<Pty>> ptys_;
};

}  // namespace

TEST_F(UwpSerialCommsTest, ListsOpenableDevicesInKernelNameOrder) {
    AddTty("ttyUSB0", true);
    AddNode("ttyUSB0");
    AddAlias("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    AddTty("ttyS10", true);
    AddNode("ttyS10");
    AddTty("ttyS2", true);
    AddNode("ttyS2");
    AddTty("ttyACM0", true);
    AddNode("ttyACM0");

    EXPECT_EQ(Enumerate(), (std::vector<std::string>{
                               Node("ttyACM0"),
                               Node("ttyS2"),
                               Node("ttyS10"),
                               (Dev() / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string(),
                           }));
}

TEST_F(UwpSerialCommsTest, SkipsWhatCannotBeOpenedAsAFreeSerialDevice) {
    AddTty("ttyUSB0", true);
    AddNode("ttyUSB0");
    // A virtual console: a node exists but no device is behind it.
    AddTty("tty1", false);
    AddNode("tty1");
    // Device known to the kernel but no node to open.
    AddTty("ttyS3", true);
    // A node that is not a terminal at all.
    AddTty("ttyUSB1", true);
    std::ofstream(Dev() / "ttyUSB1") << "not a tty";
    // Held by another program, in either of the usual ways.
    AddTty("ttyUSB2", true);
    AddNode("ttyUSB2").HoldExclusively();
    AddTty("ttyUSB3", true);
    AddNode("ttyUSB3").HoldWithLock();
    // An alias whose target has vanished does not matter.
    AddAlias("usb-gone-if00", "ttyUSB9");

    EXPECT_EQ(Enumerate(), (std::vector<std::string>{Node("ttyUSB0")}));
}

TEST_F(UwpSerialCommsTest, NoDevicesGiveAnEmptyListAndNoTreeAnError) {
    EXPECT_TRUE(Enumerate().empty());
    AddTty("tty0", false);
    EXPECT_TRUE(Enumerate().empty());

    auto missing = UwpSerialComms(Sys() / "nowhere", Dev()).GetUnusedComports();
    EXPECT_THROW(missing.get(), Varnok::IOException);
}
