/*
 * Checks which callbacks a staged parser runs, and in what order, during one forward pass over XML
 * text. Each test registers its stages first and then hands the text to ParseText, since stages
 * cannot be added while a pass is running. The callbacks record what they see in local variables
 * captured by reference, so the order in those vectors is the order of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xml/XmlReaderStagedParser.hpp"

using namespace Varnok;

namespace {

struct Group {
    std::string Name;
    std::vector<std::string> Items;
};

// The reader lives only for this call, while the stages stay with the parser. Exceptions from the
// pass reach the caller, which the failure tests rely on.
void ParseText(XmlReaderStagedParser& parser, std::string_view text) {
    const auto reader = XmlReader::FromText(text);
    parser.Parse(*reader);
}

}  // namespace

TEST(XmlReaderStagedParserTest, StageFiresOncePerStartTagAtAnyDepth) {
    XmlReaderStagedParser parser;
    std::vector<std::string> seen;
    int unmatched = 0;
    // Stage returns the parser, so calls can be chained. Names match exactly: neither "setting" in
    // lower case nor "p:Setting" with a prefix fires this stage.
    parser.Stage("Setting", [&](XmlReader& r) { seen.push_back(r.GetAttribute("name").value_or("?")); })
        .Stage("Absent", [&](XmlReader&) { ++unmatched; });
    ParseText(parser,
              "<Settings><Setting name=\"a\"></Setting><x><y><Setting name=\"b\"/></y></x>"
              "<setting name=\"lower\"/><p:Setting name=\"prefixed\" xmlns:p=\"urn:p\"/></Settings>");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(unmatched, 0);
}

TEST(XmlReaderStagedParserTest, SubTreeParserSeesTheMatchingElementFirstAndStopsAtItsEnd) {
    XmlReaderStagedParser parser;
    std::vector<std::string> inside;
    int after = 0;
    // The child parser starts on the matching element itself, so its own "Group" stage can read
    // the id. It must not read past the end tag, or the outer parser would miss the After element
    // that follows.
    parser.StageSubTree("Group", [&](XmlReaderStagedParser& child) {
        child.Stage("Group", [&](XmlReader& r) { inside.push_back("Group:" + r.GetAttribute("id").value_or("")); });
        child.Stage("Item", [&](XmlReader&) { inside.push_back("Item"); });
    });
    parser.Stage("After", [&](XmlReader&) { ++after; });
    ParseText(parser, "<r><Group id=\"1\"><Item/><Item/></Group><After/><Group id=\"2\"/><After/></r>");
    EXPECT_EQ(inside, (std::vector<std::string>{"Group:1", "Item", "Item", "Group:2"}));
    EXPECT_EQ(after, 2);
}

TEST(XmlReaderStagedParserTest, EntityStagingCompletesNestedEntitiesInnerFirst) {
    XmlReaderStagedParser parser;
    std::vector<Group> completed;
    // The three callables run on completion, on the start tag, and to set up stages for the
    // content. An entity completes at its end, so "a" and "b" come before "outer". Item 2 goes to
    // "a", and items 1 and 3 to "outer".
    parser.StageEntitySubTree<Group>(
        "Group", [&](Group& g) { completed.push_back(g); },
        [](Group& g, XmlReader& r) { g.Name = r.GetAttribute("name").value_or(""); },
        [](XmlReaderStagedEntityParser<Group>& p) {
            p.Stage("Item", [](Group& g, XmlReader& r) { g.Items.push_back(r.GetAttribute("v").value_or("")); });
        });
    ParseText(parser,
              "<root><Group name=\"outer\"><Item v=\"1\"/><Group name=\"a\"><Item v=\"2\"/></Group>"
              "<Group name=\"b\"/><Item v=\"3\"/></Group></root>");
    ASSERT_EQ(completed.size(), 3u);
    EXPECT_EQ(completed[0].Name, "a");
    EXPECT_EQ(completed[0].Items, (std::vector<std::string>{"2"}));
    EXPECT_EQ(completed[1].Name, "b");
    EXPECT_TRUE(completed[1].Items.empty());
    EXPECT_EQ(completed[2].Name, "outer");
    // The outer entity sees items of its own and of the nested ones, as the nodes pass by.
    EXPECT_EQ(completed[2].Items, (std::vector<std::string>{"1", "3"}));
}

TEST(XmlReaderStagedParserTest, StagingDuringAPassAndMalformedInputFail) {
    XmlReaderStagedParser parser;
    // The inner call to Stage happens while Parse is still running, and that is what throws.
    parser.Stage("a", [&](XmlReader&) { parser.Stage("b", [](XmlReader&) {}); });
    EXPECT_THROW(ParseText(parser, "<a/>"), InvalidOperationException);

    XmlReaderStagedParser plain;
    int count = 0;
    plain.Stage("a", [&](XmlReader&) { ++count; });
    // A wrong end tag and text without a root element both surface as XmlException.
    EXPECT_THROW(ParseText(plain, "<a><a></b>"), XmlException);
    EXPECT_THROW(ParseText(plain, ""), XmlException);
}

TEST(XmlReaderStagedParserTest, EntitiesAreNotExpandedNorFetched) {
    XmlReaderStagedParser parser;
    std::vector<std::string> values;
    parser.Stage("a", [&](XmlReader& r) { values.push_back(r.GetAttribute("v").value_or("<none>")); });
    // The predefined &amp; is resolved in the attribute, while the external entity is left alone:
    // the pass neither fails on it nor stops, and the second element is still reported.
    ParseText(parser,
              "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>"
              "<r><a v=\"&amp;x\"/><a v=\"plain\">&ext;</a></r>");
    EXPECT_EQ(values, (std::vector<std::string>{"&x", "plain"}));
}
