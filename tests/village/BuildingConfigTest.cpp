/*
 * Checks the building configuration reader on small XML texts written in the tests, then on the
 * packaged file. Each text goes through Read, which returns the rows along with the messages the
 * reader would have logged, so a test can check both. The tests cover field parsing, malformed
 * files, the missing resource and the lookup of rows by area and slot. The packaged file is held
 * to stricter rules than the reader itself asks for, such as unique IDs, rising prices and
 * pictures that exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "village/BuildingConfigReader.h"

namespace {

// Nothing is opened under this path by the tests: it is handed to the reader along with the text,
// and the error cases look for it in the message.
constexpr std::string_view kPath = "ResCfgs/buildingConfig";

BuildingConfigLoad Read(std::string_view xml) { return ReadBuildingConfig(xml, kPath); }

// The second row lists the same six fields in reverse order. Only the IDs differ, so one loop can
// check both rows.
TEST(BuildingConfig, FieldsComeInAnyOrder) {
    const auto load = Read(R"(<root>
      <row ID="7"><islandId>1</islandId><posIndex>2</posIndex><level>3</level>
        <picture>farm_3</picture><coinCost>250</coinCost><breakPic>farm_3_broken</breakPic></row>
      <row ID="8"><breakPic>farm_3_broken</breakPic><coinCost>250</coinCost><picture>farm_3</picture>
        <level>3</level><posIndex>2</posIndex><islandId>1</islandId></row>
    </root>)");
    EXPECT_TRUE(load.messages.empty());
    ASSERT_EQ(load.rows.size(), 2u);
    for (const BuildingCfgPtr& row : load.rows) {
        EXPECT_EQ(row->islandId, 1);
        EXPECT_EQ(row->posIndex, 2);
        EXPECT_EQ(row->level, 3);
        EXPECT_EQ(row->coinCost, 250);
        EXPECT_EQ(row->picture, "farm_3");
        EXPECT_EQ(row->breakPic, "farm_3_broken");
    }
    EXPECT_EQ(load.rows[0]->ID, 7);
    EXPECT_EQ(load.rows[1]->ID, 8);
}

// An absent number reads as 0 and an absent text as empty. A price of -1 must come through as -1,
// distinct from the 0 of a row that names no price. The elements are called "a" and "b" here: the
// name of a row element does not matter.
TEST(BuildingConfig, AbsentFieldsKeepTheirInitialValuesAndMinusOneIsAPrice) {
    const auto load = Read(R"(<root>
      <a ID="1"><level>2</level></a>
      <b ID="2"><coinCost>-1</coinCost></b>
    </root>)");
    ASSERT_EQ(load.rows.size(), 2u);
    EXPECT_EQ(load.rows[0]->level, 2);
    EXPECT_EQ(load.rows[0]->coinCost, 0);
    EXPECT_EQ(load.rows[0]->islandId, 0);
    EXPECT_EQ(load.rows[0]->posIndex, 0);
    EXPECT_EQ(load.rows[0]->picture, "");
    EXPECT_EQ(load.rows[0]->breakPic, "");
    EXPECT_EQ(load.rows[1]->coinCost, -1);
}

// The attribute name is case-sensitive, so "id" counts as no ID. Both rows without one are dropped
// without a message, and the rows kept move up: index 1 holds ID 4.
TEST(BuildingConfig, RowWithoutIdIsSkippedAndItsNeighboursLoad) {
    const auto load = Read(R"(<root>
      <row ID="1"><level>1</level></row>
      <row id="2"><level>2</level></row>
      <row><level>3</level></row>
      <row ID="4"><level>4</level></row>
    </root>)");
    EXPECT_TRUE(load.messages.empty());
    ASSERT_EQ(load.rows.size(), 2u);
    EXPECT_EQ(load.rows[0]->ID, 1);
    EXPECT_EQ(load.rows[0]->level, 1);
    EXPECT_EQ(load.rows[1]->ID, 4);
    EXPECT_EQ(load.rows[1]->level, 4);
}

// Both a number and a text are repeated, since the rule holds for either kind: 900 replaces 100
// and "new" replaces "old".
TEST(BuildingConfig, TheLaterOfARepeatedFieldCounts) {
    const auto load = Read(R"(<root><row ID="1">
      <coinCost>100</coinCost><picture>old</picture><coinCost>900</coinCost><picture>new</picture>
    </row></root>)");
    ASSERT_EQ(load.rows.size(), 1u);
    EXPECT_EQ(load.rows[0]->coinCost, 900);
    EXPECT_EQ(load.rows[0]->picture, "new");
}

// Four near misses stand beside the real level 2: an attribute, an unknown element, a nested level
// 7 and a capitalised "Level". The nested price "x" is no number, so reading it as a field would
// also produce an error message.
TEST(BuildingConfig, UnknownNamesChangeNothing) {
    // A known name nested inside an unknown element is not a field of the row.
    const auto load = Read(R"(<root><row ID="1" level="9">
      <level>2</level><price>5</price><extra><level>7</level><coinCost>x</coinCost></extra><Level>8</Level>
    </row></root>)");
    EXPECT_TRUE(load.messages.empty());
    ASSERT_EQ(load.rows.size(), 1u);
    EXPECT_EQ(load.rows[0]->level, 2);
    EXPECT_EQ(load.rows[0]->coinCost, 0);
}

// Entities and CDATA arrive decoded, and a number may have spaces around it: " 3 " gives 3.
TEST(BuildingConfig, TextFieldsTakeTheWholeInnerText) {
    const auto load = Read(R"(<root><row ID="1">
      <picture>fish&amp;chips</picture><breakPic><![CDATA[a<b]]></breakPic><level> 3 </level>
    </row></root>)");
    EXPECT_TRUE(load.messages.empty());
    ASSERT_EQ(load.rows.size(), 1u);
    EXPECT_EQ(load.rows[0]->picture, "fish&chips");
    EXPECT_EQ(load.rows[0]->breakPic, "a<b");
    EXPECT_EQ(load.rows[0]->level, 3);
}

// An empty root is a valid file with no rows, unlike an empty text, which is an error. A row needs
// nothing but its ID, and that may be negative.
TEST(BuildingConfig, RowsWithoutFieldsAndAnEmptyRootLoadWithoutComplaint) {
    EXPECT_TRUE(Read("<root/>").messages.empty());
    EXPECT_TRUE(Read("<root/>").rows.empty());
    const auto load = Read(R"(<root><row ID="-3"/></root>)");
    ASSERT_EQ(load.rows.size(), 1u);
    EXPECT_EQ(load.rows[0]->ID, -3);
}

// The three leading bytes are the UTF-8 byte order mark, which may come before the XML
// declaration.
TEST(BuildingConfig, DeclarationByteOrderMarkAndSurroundingSpaceAreFine) {
    const auto load = Read(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<root>\n  <r ID=\"5\"><level>2</level></r>\n</root>\n\n");
    // Adds one failure for each message with its text, which tells more than a failed check for
    // emptiness.
    for (const ConfigMessage& message : load.messages) ADD_FAILURE() << message.text;
    ASSERT_EQ(load.rows.size(), 1u);
    EXPECT_EQ(load.rows[0]->level, 2);
}

// One bad file and what its error must mention. The name becomes part of the test's name, so it
// has to be unique and made of characters GoogleTest accepts.
struct MalformedCase {
    const char* name;
    const char* xml;
    const char* problem;  // a fragment the error line must carry
};

class MalformedConfig : public ::testing::TestWithParam<MalformedCase> {};

// One bad value rejects the whole file: in the "two" case the valid row with ID 1 must not be
// returned either. The number cases also fix the limits of what is accepted: "+1" is refused
// although "-1" is a price, and 4294967296, which is 2 to the power 32, must be reported and not
// wrap round to 0.
TEST_P(MalformedConfig, OneErrorLineNamingTheFileAndNoRows) {
    const MalformedCase& c = GetParam();
    const auto load = Read(c.xml);
    EXPECT_TRUE(load.rows.empty());
    // Stops the test when there is no message, as the lines below read the first one.
    ASSERT_EQ(load.messages.size(), 1u);
    EXPECT_EQ(load.messages[0].level, ConfigMessageLevel::Error);
    EXPECT_NE(load.messages[0].text.find(kPath), std::string::npos) << load.messages[0].text;
    EXPECT_NE(load.messages[0].text.find(c.problem), std::string::npos) << load.messages[0].text;
}

// Good rows come first in the number cases: a bad file loads none of them.
INSTANTIATE_TEST_SUITE_P(
    BuildingConfig, MalformedConfig,
    ::testing::Values(
        MalformedCase{"Empty", "", "not an XML document"},
        MalformedCase{"PlainText", "farm 1 400", "not an XML document"},
        MalformedCase{"Truncated", R"(<root><row ID="1"><level>1</level></row>)", "not an XML document"},
        MalformedCase{"MismatchedTags", R"(<root><row ID="1"><level>1</coinCost></row></root>)", "not an XML document"},
        MalformedCase{"TwoTopElements", "<root/><root/>", "not an XML document"},
        MalformedCase{"TextAfterRoot", "<root/>trailing", "not an XML document"},
        MalformedCase{"OtherDocumentElement", R"(<config><row ID="1"/></config>)", "\"root\""},
        MalformedCase{"WordLevel", R"(<root><r ID="1"/><r ID="2"><level>two</level></r></root>)", "\"two\""},
        MalformedCase{"FractionPrice", R"(<root><r ID="1"/><r ID="2"><coinCost>1.5</coinCost></r></root>)", "\"1.5\""},
        MalformedCase{"EmptyPosIndex", R"(<root><r ID="1"><posIndex></posIndex></r></root>)", "posIndex"},
        MalformedCase{"PlusSign", R"(<root><r ID="1"><islandId>+1</islandId></r></root>)", "islandId"},
        MalformedCase{"PriceBeyond32Bits", R"(<root><r ID="1"><coinCost>4294967296</coinCost></r></root>)",
                      "4294967296"},
        MalformedCase{"WordId", R"(<root><r ID="1"/><r ID="x1"/></root>)", "\"x1\""}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// A missing resource is reported as information, not as an error, and also gives no rows. The text
// is compared in full, with the path running straight into "not", so a change of spacing fails
// here.
TEST(BuildingConfig, MissingResourceIsTheInformationLine) {
    const auto load = MissingBuildingConfig(kPath);
    EXPECT_TRUE(load.rows.empty());
    ASSERT_EQ(load.messages.size(), 1u);
    EXPECT_EQ(load.messages[0].level, ConfigMessageLevel::Info);
    EXPECT_EQ(load.messages[0].text, "xml file:ResCfgs/buildingConfignot Exist");
}

// For area 0, slot 2, the rows with IDs 1, 4 and 5 match; ID 2 has another slot and ID 3 another
// area. They keep the order of the file, and a slot that no row names gives an empty list.
TEST(BuildingConfig, SlotLookupKeepsFileOrderAndMatchesAreaAndSlot) {
    const auto load = Read(R"(<root>
      <r ID="1"><islandId>0</islandId><posIndex>2</posIndex><level>1</level></r>
      <r ID="2"><islandId>0</islandId><posIndex>1</posIndex><level>1</level></r>
      <r ID="3"><islandId>1</islandId><posIndex>2</posIndex><level>1</level></r>
      <r ID="4"><islandId>0</islandId><posIndex>2</posIndex><level>2</level></r>
      <r ID="5"><islandId>0</islandId><posIndex>2</posIndex><level>3</level></r>
    </root>)");
    ASSERT_EQ(load.rows.size(), 5u);
    const auto slot = SelectBldCfgByPos(load.rows, 0, 2);
    ASSERT_EQ(slot.size(), 3u);
    EXPECT_EQ(slot[0]->ID, 1);
    EXPECT_EQ(slot[1]->ID, 4);
    EXPECT_EQ(slot[2]->ID, 5);
    EXPECT_EQ(SelectBldCfgByPos(load.rows, 1, 2).size(), 1u);
    EXPECT_TRUE(SelectBldCfgByPos(load.rows, 0, 9).empty());
}

// Neither row names an area or a slot, so both stand at area 0, slot 0, and one lookup finds both.
TEST(BuildingConfig, EachSlotLookupIsANewListOfTheSameRows) {
    const auto load = Read(R"(<root><r ID="1"/><r ID="2"/></root>)");
    auto first = SelectBldCfgByPos(load.rows, 0, 0);
    const auto second = SelectBldCfgByPos(load.rows, 0, 0);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // Compares pointers, not contents: the lists are separate but share the loaded row objects, so
    // a change made through one list would show in the other.
    EXPECT_EQ(first[0].get(), second[0].get());
    EXPECT_EQ(first[1].get(), load.rows[1].get());
    first.clear();  // a caller's list is its own
    EXPECT_EQ(SelectBldCfgByPos(load.rows, 0, 0).size(), 2u);
    EXPECT_EQ(second.size(), 2u);
}

// The packaged file, as the shop, the village scene and the raid rely on it.
TEST(ShippedBuildingConfig, ParsesAndDescribesSixSlotsOfArea0) {
    const std::filesystem::path assets = MV_ASSETS_DIR;
    std::ifstream file(assets / "ResCfgs" / "buildingConfig.xml", std::ios::binary);
    ASSERT_TRUE(file) << "assets/ResCfgs/buildingConfig.xml is missing";
    std::stringstream text;
    text << file.rdbuf();
    const auto load = Read(text.str());
    for (const ConfigMessage& message : load.messages) ADD_FAILURE() << message.text;
    // Without rows the loop below would check nothing and pass.
    ASSERT_FALSE(load.rows.empty());

    std::map<int, int> ids;
    for (const BuildingCfgPtr& row : load.rows) {
        EXPECT_EQ(row->islandId, 0) << "row ID " << row->ID;
        EXPECT_GE(row->posIndex, 0) << "row ID " << row->ID;
        EXPECT_LE(row->posIndex, 5) << "row ID " << row->ID;
        // The count of an ID starts at 0, so its first row makes it 1; a second row with the same
        // ID makes it 2 and fails.
        EXPECT_EQ(++ids[row->ID], 1) << "repeated row ID " << row->ID;
    }
    for (int pos = 0; pos < 6; ++pos) {
        SCOPED_TRACE("slot " + std::to_string(pos));
        const auto slot = SelectBldCfgByPos(load.rows, 0, pos);
        // At least four levels in each slot. More are allowed, and the checks below follow the
        // actual number.
        ASSERT_GE(slot.size(), 4u);
        const int top = static_cast<int>(slot.size());
        for (int i = 0; i < top; ++i) {
            const BuildingCfg& row = *slot[i];
            SCOPED_TRACE("level " + std::to_string(row.level));
            // Ties the position in the list to the level: index 0 is level 1. As the lookup keeps
            // file order, the rows of a slot must stand in the file by rising level.
            EXPECT_EQ(row.level, i + 1);  // ascending, from 1, no gaps
            EXPECT_FALSE(row.picture.empty());
            EXPECT_FALSE(row.breakPic.empty());
            EXPECT_NE(row.picture, row.breakPic);
            // The configuration names pictures without folder or extension; both are added here to
            // find the file.
            EXPECT_TRUE(std::filesystem::exists(assets / "BuildingUI" / (row.picture + ".png"))) << row.picture;
            EXPECT_TRUE(std::filesystem::exists(assets / "BuildingUI" / (row.breakPic + ".png"))) << row.breakPic;
            if (i + 1 < top) {
                EXPECT_GT(row.coinCost, 0);
                // Each price must be strictly above the one before it; the first level has none to
                // compare with. With four levels, indexes 0 to 2 need rising prices above 0 and
                // index 3 needs -1.
                if (i > 0) { EXPECT_GT(row.coinCost, slot[i - 1]->coinCost); }
            } else {
                // The top level has no next level: no valid price, so nothing can be paid for it.
                EXPECT_EQ(row.coinCost, -1);
            }
        }
    }
}

}  // namespace
