// The named property set of "Properties.xml": element reading, typed values
// in either byte order, raw properties for keys the file lacks, and a file
// that must not reach beyond itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/xml/XmlReader.hpp"
#include "platform/model/PelagonProperty.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// A fresh folder for one test, removed with all it holds when the object goes out of scope.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "ostrel-properties-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the string has to be writable.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~Folder() {
        // With an error code remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }
    fs::path Write(const fs::path& name, const std::string& text) const {
        fs::create_directories((path_ / name).parent_path());
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is returned.
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

private:
    fs::path path_;
};

// The variable belongs to the whole process, so its old state comes back when the test ends. An
// unset variable is unset again and not left empty.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const fs::path& folder) {
        // Copied, because the setenv that follows may invalidate the pointer from getenv.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ScopedConfigHome() {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::optional<std::string> old_;
};

std::shared_ptr<IO::StreamBase> Stream(bool bigEndian, const Bytes& bytes = {}) {
    auto memory = std::make_shared<IO::MemoryStream>(bytes);
    return bigEndian ? IO::BigEndianStream::Create(memory) : IO::LittleEndianStream::Create(memory);
}

Bytes Populated(PelagonProperty& property, bool bigEndian) {
    auto memory = std::make_shared<IO::MemoryStream>();
    auto stream = bigEndian ? IO::BigEndianStream::Create(memory) : IO::LittleEndianStream::Create(memory);
    property.Populate(*stream);
    return memory->ToArray();
}

// Four of the nine elements can be read: Flow, the nested Serial, Total and the one without a
// name. The key is the first two hex bytes, high byte first, whatever separates them: 0x01-02
// gives 0x0102, and the FF in 00 30 FF is ignored. An unknown or absent type, and a key that is
// short, not hex or absent, drop the element.
constexpr const char* Document = R"(<?xml version="1.0"?>
<Properties>
  <Property type="UInt16" name="Flow" key="0A 03" />
  <group>
    <property type="string" name="Serial" key="0x01-02" />
  </group>
  <PROPERTY type="UINT32" name="Total" key="00 30 FF" />
  <Property type="float" name="Skipped" key="00 01" />
  <Property name="NoType" key="00 02" />
  <Property type="uint16" name="OneByte" key="0A" />
  <Property type="uint16" name="NotHex" key="zz 00" />
  <Property type="uint16" name="NoKey" />
  <Property type="uint16" key="00 05" />
</Properties>)";

}  // namespace

TEST(PelagonProperty, ReadsEachPropertyElementAndSkipsWhatItCannotRead) {
    const auto properties = PelagonProperty::LoadText(Document);
    std::vector<uint32_t> keys;
    for (const auto& [key, property] : properties) keys.push_back(key);
    // Iteration follows the document and not the numbers, so 0x0A03 comes ahead of 0x0102.
    EXPECT_EQ(keys, (std::vector<uint32_t>{0x0A03, 0x0102, 0x0030, 0x0005}));

    const auto flow = properties[0x0A03];
    ASSERT_NE(std::dynamic_pointer_cast<UInt16Property>(flow), nullptr);
    EXPECT_EQ(flow->Key, 0x0A03u);
    EXPECT_EQ(flow->KeyName, "Flow");
    EXPECT_EQ(flow->Type, "UInt16");
    EXPECT_EQ(flow->Get<uint16_t>(), 0);
    EXPECT_NE(std::dynamic_pointer_cast<StringProperty>(properties[0x0102]), nullptr);
    EXPECT_EQ(properties[0x0102]->KeyName, "Serial");
    EXPECT_NE(std::dynamic_pointer_cast<UInt32Property>(properties[0x0030]), nullptr);
    // Types are matched in any case but kept as the file spells them.
    EXPECT_EQ(properties[0x0030]->Type, "UINT32");
    EXPECT_EQ(properties[0x0005]->KeyName, "");
}

TEST(PelagonProperty, KeysTheFileLacksReadAsRawPropertiesThatAreNotStored) {
    const auto properties = PelagonProperty::LoadText(Document);
    // The lookup makes a raw property for the missing key and hands it out without adding it to
    // the set.
    const auto raw = properties[0x0001];
    ASSERT_NE(std::dynamic_pointer_cast<RawProperty>(raw), nullptr);
    EXPECT_EQ(raw->Key, 0x0001u);
    EXPECT_EQ(raw->Type, "Raw");
    EXPECT_FALSE(raw->Value.has_value());
    EXPECT_EQ(Populated(*raw, false), Bytes{});
    auto stream = Stream(false, {0x01, 0x02});
    // A raw property takes nothing from the stream, so both bytes are still there for the caller.
    raw->Assign(*stream);
    EXPECT_EQ(stream->BaseStream().Position(), 0);
    EXPECT_FALSE(properties.ContainsStoredKey(0x0001));
}

TEST(PelagonProperty, LaterElementsReplaceEarlierOnesWithTheSameKey) {
    // 0A03 and 0a 03 99 are the same key. The later element wins with its type and its name.
    const auto properties = PelagonProperty::LoadText(
        R"(<P><Property type="uint16" name="First" key="0A03"/><Property type="string" name="Second" key="0a 03 99"/></P>)");
    EXPECT_EQ(properties.Count(), 1);
    EXPECT_EQ(properties[0x0A03]->KeyName, "Second");
    EXPECT_NE(std::dynamic_pointer_cast<StringProperty>(properties[0x0A03]), nullptr);
}

TEST(PelagonProperty, ValuesFollowTheStreamByteOrder) {
    UInt32Property total;
    total.Value = uint32_t{1};
    EXPECT_EQ(Populated(total, false), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Populated(total, true), (Bytes{0x00, 0x00, 0x00, 0x01}));
    total.Assign(*Stream(true, {0x00, 0x00, 0x01, 0x02}));
    EXPECT_EQ(total.Get<uint32_t>(), 0x0102u);

    UInt16Property flow;
    flow.Assign(*Stream(true, {0x0A, 0x03}));
    EXPECT_EQ(flow.Get<uint16_t>(), 0x0A03);
    EXPECT_EQ(Populated(flow, false), (Bytes{0x03, 0x0A}));
    EXPECT_THROW(flow.Get<uint32_t>(), InvalidCastException);

    StringProperty serial;
    EXPECT_FALSE(serial.Value.has_value());
    // A string without a value is written as its closing zero alone.
    EXPECT_EQ(Populated(serial, false), Bytes{0x00});
    // Reading stops at the zero, so the c after it is not part of the text.
    serial.Assign(*Stream(false, {'a', 'b', 0x00, 'c'}));
    EXPECT_EQ(serial.Get<std::string>(), "ab");
    EXPECT_EQ(Populated(serial, true), (Bytes{'a', 'b', 0x00}));
    // Value takes an int without complaint; the wrong type shows when the property is written.
    serial.Value = 5;
    EXPECT_THROW(Populated(serial, false), InvalidCastException);
}

TEST(PelagonProperty, CreateKnowsThreeTypesInAnyCase) {
    EXPECT_NE(std::dynamic_pointer_cast<StringProperty>(PelagonProperty::Create("String")), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<UInt32Property>(PelagonProperty::Create("uint32")), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<UInt16Property>(PelagonProperty::Create("UINT16")), nullptr);
    EXPECT_EQ(PelagonProperty::Create(""), nullptr);
    EXPECT_EQ(PelagonProperty::Create("int16"), nullptr);
}

TEST(PelagonProperty, MalformedXmlEndsLoading) {
    // The Property element is not closed. Unlike an element with a bad key, broken XML is not
    // skipped over but ends the load with an exception.
    EXPECT_THROW(PelagonProperty::LoadText(R"(<P><Property type="uint16" name="A" key="0001"></P>)"), XmlException);
}

// The file is outside input: a DTD or an entity must not pull in other files.
TEST(PelagonProperty, ReadsNoDtdAndSubstitutesNoExternalEntity) {
    Folder folder;
    const auto secret = folder.Write("secret.txt", "TOPSECRET");
    // If the DTD were read, its default would give the nameless Property below the name
    // FromTheDtd.
    const auto dtd = folder.Write("defaults.dtd", "<!ATTLIST Property name CDATA \"FromTheDtd\">");
    const std::string withEntity = "<!DOCTYPE P [<!ENTITY xxe SYSTEM \"file://" + secret.string() +
                                   "\">]><P><Property type=\"string\" name=\"&xxe;\" key=\"0001\"/></P>";
    try {
        const auto properties = PelagonProperty::LoadText(withEntity);
        // The element may be stored or left out; if stored, its name must not hold the text of the
        // other file.
        if (properties.ContainsStoredKey(0x0001)) {
            EXPECT_EQ(properties[0x0001]->KeyName.find("TOPSECRET"), std::string::npos);
        }
    } catch (const XmlException&) {
        // refusing the document is as good
    }
    const std::string withDtd =
        "<!DOCTYPE P SYSTEM \"file://" + dtd.string() + "\"><P><Property type=\"uint16\" key=\"0001\"/></P>";
    // Outside the try: a document that names a DTD must still load.
    const auto properties = PelagonProperty::LoadText(withDtd);
    EXPECT_EQ(properties[0x0001]->KeyName, "");
}

TEST(PelagonProperty, LoadFallsBackToTheUserFolderAndIsEmptyWithoutAnyFile) {
    Folder config;
    ScopedConfigHome home(config.Path());
    // Asked before the fallback file exists, or it would be found here.
    EXPECT_EQ(PelagonProperty::Load(config.Path() / "absent.xml").Count(), 0);

    config.Write("Varnok/Properties.xml", R"(<P><Property type="uint16" name="Fallback" key="0002"/></P>)");
    EXPECT_EQ(PelagonProperty::Load(config.Path() / "absent.xml")[0x0002]->KeyName, "Fallback");

    const auto own = config.Write("own.xml", R"(<P><Property type="uint16" name="Own" key="0003"/></P>)");
    const auto properties = PelagonProperty::Load(own);
    // The fallback file is still in place, and a count of 1 shows the two are not merged.
    EXPECT_EQ(properties.Count(), 1);
    EXPECT_EQ(properties[0x0003]->KeyName, "Own");
}
