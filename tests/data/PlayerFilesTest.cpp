/*
 * Runs the store's player file writers against a scratch folder and checks what ends up on disk. A
 * write passes through the plaintext file ash/temp.xml, is enciphered into a ".new" copy and then
 * takes the target's place, and the tests break that chain at different steps to see what
 * survives. The fixture supplies the writable folder, the temporary file and the search paths,
 * which have to be in place before a create call. readBack() deciphers the result with the store's
 * own key and parses it, so the checks look at structure, not raw bytes. The later tests cover
 * node removal and search in XML, and the spending of materials and cards that rewrites the same
 * files.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

#include "data/DataFixtures.h"
#include "data/PlayerFiles.h"
#include "data/TextCopy.h"
#include "data/TovaData.h"
#include "support/LogCapture.h"

using namespace tova;
using tova::test::clearedContent;
using tova::test::decipher;
using tova::test::readFile;
using tova::test::writeFile;

namespace {

// The state changed outside the fixture is process-wide: the writable path and the search paths of
// the file utility. TearDown() puts back the first, and destroying the `paths` member afterwards
// puts back the second.
class PlayerFilesTest : public ::testing::Test {
protected:
    // The order matters: the old writable path is saved before it is replaced, and the temporary
    // file is in place before a test writes a bag, since nothing is written without it.
    void SetUp() override {
        data = TovaDataTestAccess::rebuild();
        // The device's writable folder, first in the look-up as the launch sets it.
        dir = test::TestEnv::makeDir("player");
        savedWritable = engine::FileUtils::getInstance()->getWritablePath();
        engine::FileUtils::getInstance()->setWritablePath(dir);
        // The text differs from the cleared content, so a later comparison with clearedContent()
        // shows that a pass really went through this file.
        writeFile(dir + "ash/temp.xml", "placeholder");
        paths = std::make_unique<test::SearchPathScope>(std::vector<std::string>{dir});
    }
    // GoogleTest calls this even when a test body stopped at a failed ASSERT, so the scratch
    // folder does not stay the writable path for the next test.
    void TearDown() override { engine::FileUtils::getInstance()->setWritablePath(savedWritable); }

    // Deciphers a written player file and parses it.
    void readBack(const std::string& path, tinyxml2::XMLDocument& doc) {
        // The ASSERTs here return from this helper only, not from the calling test. That is why
        // several tests check RootElement() for null again before using it.
        const std::string cipher = readFile(path);
        ASSERT_FALSE(cipher.empty()) << path;
        // DES works on blocks of 8 bytes, so an enciphered file has to be a whole number of them.
        EXPECT_EQ(cipher.size() % 8, 0u);
        // Kept in a member so that a test can also check the raw text, such as the declaration,
        // after the call.
        plain = decipher(cipher);
        ASSERT_EQ(doc.Parse(plain.data(), plain.size()), tinyxml2::XML_SUCCESS) << plain;
    }

    TovaData* data = nullptr;
    std::string dir;
    std::string savedWritable;
    std::string plain;
    std::unique_ptr<test::SearchPathScope> paths;
};

// Names come back in document order, so comparing the whole vector checks at once that none is
// missing, extra or out of place.
std::vector<std::string> attributeNames(const tinyxml2::XMLElement* element) {
    std::vector<std::string> names;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        names.push_back(a->Name());
    return names;
}

// Direct children only, in document order; text between the elements is skipped and deeper
// elements are not listed.
std::vector<std::string> childNames(const tinyxml2::XMLElement* element) {
    std::vector<std::string> names;
    for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c;
         c = c->NextSiblingElement())
        names.push_back(c->Name());
    return names;
}

// The fixed fields all hold different values, so two attributes swapped by the writer would show
// up as wrong numbers.
CardInfo card(int seq, int id, const char* name) {
    CardInfo c;
    c.seq = seq;
    c.id = id;
    copyText(c.name, name);
    c.sex = 1;
    c.country = 2;
    c.lv = 3;
    c.atk = 140;
    c.group = 4;
    c.star = 5;
    c.skill = 800203;
    c.cardClass = 6;
    c.exp = 70;
    c.pexp = 80;
    c.hp = 900;
    return c;
}

}  // namespace

// The sequence numbers 7, 3, 12 are in no sorted order, so the expected row names also show that
// the list's own order is kept.
TEST_F(PlayerFilesTest, CardFileIsWrittenEncipheredWithOneRowPerCard) {
    // The two clock readings bracket the call. The row's "data" stamp must lie between them, ends
    // included, because the call may finish within the same second.
    const long before = static_cast<long>(std::time(nullptr));
    data->createCardXMLFile({card(7, 1001, "甲<&>"), card(3, 1002, "乙"), card(12, 1003, "丙")});
    const long after = static_cast<long>(std::time(nullptr));

    // No player file existed yet: it goes into the device's writable folder.
    const std::string target = dir + "xml/playercard.xml";
    EXPECT_EQ(readFile(target).find("CardBag"), std::string::npos);  // not in the clear
    tinyxml2::XMLDocument doc;
    readBack(target, doc);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the declaration.
    EXPECT_EQ(plain.rfind(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)", 0), 0u)
        << plain;
    const tinyxml2::XMLElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "CardBag");
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"card7", "card3", "card12"}));

    int count = 0;
    // `count` advances with the rows: the attribute of that name is the row's zero-based position,
    // so card7 has 0, card3 has 1 and card12 has 2.
    for (const tinyxml2::XMLElement* row = root->FirstChildElement(); row;
         row = row->NextSiblingElement(), ++count) {
        EXPECT_EQ(attributeNames(row), (std::vector<std::string>{"seq", "data", "count"}));
        EXPECT_EQ(row->IntAttribute("count"), count);
        EXPECT_GE(row->Int64Attribute("data"), before);
        EXPECT_LE(row->Int64Attribute("data"), after);
        EXPECT_EQ(childNames(row), (std::vector<std::string>{"info"}));
    }
    const tinyxml2::XMLElement* first = root->FirstChildElement();
    EXPECT_EQ(first->IntAttribute("seq"), 7);
    const tinyxml2::XMLElement* info = first->FirstChildElement("info");
    EXPECT_EQ(
        attributeNames(info),
        (std::vector<std::string>{"id", "sex", "country", "name", "lv", "base_attack", "group",
                                  "star", "skill_id", "class", "exp", "priveide_exp", "base_hp"}));
    EXPECT_EQ(info->IntAttribute("id"), 1001);
    EXPECT_STREQ(info->Attribute("name"), "甲<&>");  // escaped on the way out, whole on the way in
    EXPECT_EQ(info->IntAttribute("sex"), 1);
    EXPECT_EQ(info->IntAttribute("country"), 2);
    EXPECT_EQ(info->IntAttribute("lv"), 3);
    EXPECT_EQ(info->IntAttribute("base_attack"), 140);
    EXPECT_EQ(info->IntAttribute("group"), 4);
    EXPECT_EQ(info->IntAttribute("star"), 5);
    EXPECT_EQ(info->IntAttribute("skill_id"), 800203);
    EXPECT_EQ(info->IntAttribute("class"), 6);
    EXPECT_EQ(info->IntAttribute("exp"), 70);
    EXPECT_EQ(info->IntAttribute("priveide_exp"), 80);
    EXPECT_EQ(info->IntAttribute("base_hp"), 900);

    EXPECT_EQ(readFile(dir + "ash/temp.xml"), clearedContent());
}

TEST_F(PlayerFilesTest, ASavedCardBagReadsBackForTheTools) {
    CardInfo strong = card(3, 1002, "乙");
    // Differs from the 140 that card() gives, so reading 999 back shows that the value belongs to
    // this row and is not a shared default.
    strong.atk = 999;
    data->createCardXMLFile({card(7, 1001, "甲<&>"), strong});
    std::vector<CardInfo> bag;
    std::string error;
    ASSERT_TRUE(readPlayerCardFile(dir + "xml/playercard.xml", data->desKey, bag, error)) << error;
    ASSERT_EQ(bag.size(), 2u);
    EXPECT_EQ(bag[0].seq, 7);
    EXPECT_STREQ(bag[0].name, "甲<&>");
    EXPECT_EQ(bag[0].skill, 800203);
    EXPECT_EQ(bag[0].cardClass, 6);
    EXPECT_EQ(bag[0].hp, 900);
    EXPECT_EQ(bag[1].atk, 999);

    // A wrong key, a file that is no bag, a missing file: a message, and the list untouched.
    EXPECT_FALSE(readPlayerCardFile(dir + "xml/playercard.xml", "wrongkey", bag, error));
    // The file holds the cleared 8 bytes by now, a full cipher block, so its length alone does not
    // rule it out.
    EXPECT_FALSE(readPlayerCardFile(dir + "ash/temp.xml", data->desKey, bag, error));
    EXPECT_FALSE(readPlayerCardFile(dir + "xml/none.xml", data->desKey, bag, error));
    EXPECT_NE(error.find("none.xml"), std::string::npos);
    EXPECT_EQ(bag.size(), 2u);
}

// The row name is a prefix plus the id: id 5 gives "prop5", and ids 9 and 2 give "material9" and
// "material2" in list order, not sorted by id.
TEST_F(PlayerFilesTest, PropAndMaterialFilesNameTheirRowsAfterTheId) {
    PropInfo prop;
    prop.id = 5;
    copyText(prop.name, "potion");
    prop.count = 3;
    MaterialInfo ore;
    ore.id = 9;
    copyText(ore.name, "ore");
    ore.count = 4;
    MaterialInfo gem;
    gem.id = 2;
    copyText(gem.name, "gem");
    gem.count = 1;
    data->createPropXMLFile({prop});
    data->createMaterialXMLFile({ore, gem});

    tinyxml2::XMLDocument props;
    readBack(dir + "xml/playerprop.xml", props);
    ASSERT_NE(props.RootElement(), nullptr);
    EXPECT_STREQ(props.RootElement()->Name(), "PropBag");
    const tinyxml2::XMLElement* row = props.RootElement()->FirstChildElement();
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->Name(), "prop5");
    EXPECT_EQ(attributeNames(row), (std::vector<std::string>{"propId", "data", "count"}));
    EXPECT_EQ(row->IntAttribute("propId"), 5);
    const tinyxml2::XMLElement* info = row->FirstChildElement("info");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(attributeNames(info), (std::vector<std::string>{"id", "name", "num"}));
    EXPECT_STREQ(info->Attribute("name"), "potion");
    EXPECT_EQ(info->IntAttribute("num"), 3);

    tinyxml2::XMLDocument materials;
    readBack(dir + "xml/playermaterial.xml", materials);
    ASSERT_NE(materials.RootElement(), nullptr);
    EXPECT_STREQ(materials.RootElement()->Name(), "MaterialBag");
    EXPECT_EQ(childNames(materials.RootElement()),
              (std::vector<std::string>{"material9", "material2"}));
    const tinyxml2::XMLElement* second = materials.RootElement()->LastChildElement();
    EXPECT_EQ(attributeNames(second), (std::vector<std::string>{"materialId", "data", "count"}));
    EXPECT_EQ(second->IntAttribute("count"), 1);
    EXPECT_EQ(second->FirstChildElement("info")->IntAttribute("num"), 1);
    // Both writes above used this one temporary file in turn, and it ends up cleared after the
    // second.
    EXPECT_EQ(readFile(dir + "ash/temp.xml"), clearedContent());
}

TEST_F(PlayerFilesTest, AnExistingPlayerFileIsReplacedWhereTheLookupFindsIt) {
    const std::string update = dir + "resources/";  // the device's folder of updates
    writeFile(update + "xml/playercard.xml", "old");
    // Replaces the fixture's search paths until the end of the test; its destructor then puts them
    // back. The update folder comes first, so its "old" file is the one found for
    // xml/playercard.xml.
    test::SearchPathScope both({update, dir});
    data->createCardXMLFile({card(1, 1001, "甲")});
    tinyxml2::XMLDocument doc;
    readBack(update + "xml/playercard.xml", doc);
    EXPECT_EQ(childNames(doc.RootElement()), (std::vector<std::string>{"card1"}));
    // Nothing written beside the temporary file.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(dir + "xml/playercard.xml"));
}

// Two players of one build: each writes into its own folder, and the package they share is never
// written, nor is the plaintext ever put in it.
TEST_F(PlayerFilesTest, PlayersOfOneBuildKeepTheirFilesApart) {
    const std::string package = test::TestEnv::makeDir("package");
    writeFile(package + "ash/temp.xml", "packaged");
    writeFile(package + "xml/playercard.xml", "packaged");
    const std::string other = test::TestEnv::makeDir("other-player");
    // This scope and `second` below are undone in reverse order, so each puts back the paths it
    // found and the fixture's are in force again at the end.
    test::SearchPathScope shared({dir, package});
    data->createCardXMLFile({card(1, 1001, "甲")});

    // From here the process acts as the second player. The first player's folder is in neither the
    // writable path nor the next scope's search paths, so its card file should stay as written.
    engine::FileUtils::getInstance()->setWritablePath(other);
    test::SearchPathScope second({other, package});
    {
        // This device has no temporary file of its own yet: nothing goes through the package's.
        test::LogCapture log;
        // The look-up could find the package's ash/temp.xml here, yet the write is refused with
        // one log line, since that copy does not lie in the writable folder.
        data->createCardXMLFile({card(2, 1002, "乙")});
        EXPECT_EQ(log.count("no temporary file of this device's own"), 1);
        EXPECT_EQ(readFile(package + "ash/temp.xml"), "packaged");
        EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(other + "xml/playercard.xml"));
    }
    EXPECT_EQ(seedDeviceFiles(), 2);  // the temporary file and the card file of the package
    EXPECT_EQ(readFile(other + "xml/playercard.xml"), "packaged");
    EXPECT_EQ(seedDeviceFiles(), 0);  // a device keeps the copies it has
    // The same call that was refused above now succeeds, because seeding gave this device its own
    // temporary file. The seeded "packaged" card file is replaced.
    data->createCardXMLFile({card(2, 1002, "乙")});

    tinyxml2::XMLDocument mine, theirs;
    readBack(dir + "xml/playercard.xml", mine);
    readBack(other + "xml/playercard.xml", theirs);
    EXPECT_EQ(childNames(mine.RootElement()), (std::vector<std::string>{"card1"}));
    EXPECT_EQ(childNames(theirs.RootElement()), (std::vector<std::string>{"card2"}));
    EXPECT_EQ(readFile(package + "xml/playercard.xml"), "packaged");
    EXPECT_EQ(readFile(package + "ash/temp.xml"), "packaged");
    EXPECT_EQ(readFile(other + "ash/temp.xml"), clearedContent());
}

// Without the temporary file neither a new file appears nor an existing one changes. The empty
// material list matters: with the file present it would replace "previous" with an empty bag.
TEST_F(PlayerFilesTest, NothingIsWrittenWithoutTheTemporaryFile) {
    std::remove((dir + "ash/temp.xml").c_str());
    writeFile(dir + "xml/playermaterial.xml", "previous");
    data->createCardXMLFile({card(1, 1001, "甲")});
    data->createMaterialXMLFile({});
    // A relative name goes through the search paths, which hold just the scratch folder here.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist("xml/playercard.xml"));
    EXPECT_EQ(readFile(dir + "xml/playermaterial.xml"), "previous");
    // A refused write does not create the temporary file either.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist("ash/temp.xml"));
}

// A folder sits where the ".new" copy should go, so the pass fails after the plaintext was
// written. The target is touched only once the copy is complete, so it keeps its old content, and
// the plaintext is still cleared.
TEST_F(PlayerFilesTest, AFailedEnciphermentKeepsThePreviousFile) {
    writeFile(dir + "xml/playercard.xml", "previous");
    // The enciphered copy cannot be created where it is written first.
    engine::FileUtils::getInstance()->createDirectory(dir + "xml/playercard.xml.new");
    data->createCardXMLFile({card(1, 1001, "甲")});
    EXPECT_EQ(readFile(dir + "xml/playercard.xml"), "previous");
    EXPECT_EQ(readFile(dir + "ash/temp.xml"), clearedContent());
}

// Here the enciphered copy succeeds and the last step, moving it over the target, fails. The copy
// must then be removed, the obstacle left alone and the plaintext cleared.
TEST_F(PlayerFilesTest, AFailedReplacementIsLoggedAndLeavesNoEncipheredCopy) {
    // A folder in the target's place (non-empty, so that nothing can be moved over it).
    writeFile(dir + "xml/playercard.xml/keep", "not a file");
    test::LogCapture log;
    data->createCardXMLFile({card(1, 1001, "甲")});
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(dir + "xml/playercard.xml.new"));
    EXPECT_EQ(readFile(dir + "xml/playercard.xml/keep"), "not a file");
    EXPECT_EQ(log.count("player file " + dir + "xml/playercard.xml: cannot replace it"), 1);
    EXPECT_EQ(readFile(dir + "ash/temp.xml"), clearedContent());
}

// An empty list is a real write, not a skipped one: the file exists and holds a root without rows.
TEST_F(PlayerFilesTest, AnEmptyListWritesAnEmptyBag) {
    data->createCardXMLFile({});
    tinyxml2::XMLDocument doc;
    readBack(dir + "xml/playercard.xml", doc);
    ASSERT_NE(doc.RootElement(), nullptr);
    EXPECT_STREQ(doc.RootElement()->Name(), "CardBag");
    EXPECT_EQ(doc.RootElement()->FirstChildElement(), nullptr);
}

// The result is 1 only when the root itself was removed. It is 0 both for a removed inner element
// and for a name that is not found, so the saved file is what tells those cases apart.
TEST_F(PlayerFilesTest, DelNodeRemovesTheFirstElementOfThatName) {
    const std::string xml =
        "<CardBag><card1><info/></card1><card2><info id=\"2\"/></card2></CardBag>";
    struct Case {
        const char* name;
        int result;
        const char* remaining;  // first element left in the saved file, "" when the root went
    };
    const Case cases[] = {
        {"CardBag", 1, ""},
        {"card2", 0, "card1"},
        {"info", 0, "card1"},  // the first "info", inside card1
        {"PropBag", 0, "card1"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "del.xml";
        // DelNode() saves its change into the file, so each case starts from a fresh copy.
        writeFile(path, xml);
        EXPECT_EQ(TovaData::DelNode(path, c.name), c.result) << c.name;
        tinyxml2::XMLDocument doc;
        // The load result is not checked, because a file whose root was removed is an expected
        // outcome; the null root below stands for it.
        doc.LoadFile(path.c_str());
        const tinyxml2::XMLElement* root = doc.RootElement();
        if (!*c.remaining) {
            EXPECT_EQ(root, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(root, nullptr) << c.name;
        EXPECT_STREQ(root->FirstChildElement()->Name(), c.remaining) << c.name;
        // Both checks below work in two directions. For "info" card1 must have lost its child
        // while card2 stays, for "card2" the reverse, and for "PropBag" both must still be there.
        const bool infoGone = std::string(c.name) == "info";
        EXPECT_EQ(root->FirstChildElement()->FirstChildElement("info") == nullptr, infoGone);
        EXPECT_EQ(root->FirstChildElement("card2") == nullptr, std::string(c.name) == "card2");
    }
    // The cleared temporary file is no XML: left as it is.
    writeFile(dir + "cleared.xml", clearedContent());
    EXPECT_EQ(TovaData::DelNode(dir + "cleared.xml", "CardBag"), 0);
    // A file that does not parse is not saved again, so its bytes stay exactly the same.
    EXPECT_EQ(readFile(dir + "cleared.xml"), clearedContent());
    EXPECT_EQ(TovaData::DelNode(dir + "missing.xml", "CardBag"), 0);
}

// The nested element with n=1 comes first in depth-first order, although the one with n=2 lies
// nearer to the root; a level-by-level search would return 2.
TEST_F(PlayerFilesTest, GetNodePointerByNameSearchesDepthFirst) {
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse("<a><b><c n=\"1\"/></b><c n=\"2\"/></a>"), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLElement* found = nullptr;
    ASSERT_TRUE(TovaData::GetNodePointerByName(doc.RootElement(), "c", found));
    EXPECT_EQ(found->IntAttribute("n"), 1);
    // The start element itself is compared too, not just what lies below it.
    ASSERT_TRUE(TovaData::GetNodePointerByName(doc.RootElement(), "a", found));
    EXPECT_EQ(found, doc.RootElement());
    // The last search left this pointing at the root. Resetting it lets the check below show that
    // a failed search does not set the pointer.
    found = nullptr;
    EXPECT_FALSE(TovaData::GetNodePointerByName(doc.RootElement(), "d", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(TovaData::GetNodePointerByName(nullptr, "a", found));
}

// Neither half calls a create method: spending materials and removing cards change the list in
// memory and rewrite the matching file themselves.
TEST_F(PlayerFilesTest, SpentMaterialsAndFedCardsLeaveTheStoreAndItsFiles) {
    MaterialInfo ore;
    ore.id = 9;
    ore.count = 4;
    MaterialInfo gem;
    gem.id = 2;
    gem.count = INT32_MIN + 1;  // a forged count: the subtraction stops at the range's end
    data->playerInfo->materials = {ore, gem};
    // For id 9, 4 - 3 leaves 1. For id 2, INT32_MIN + 1 - 5 would fall below the range, so the
    // result stays at INT32_MIN.
    data->spendMaterials({{9, 3}, {2, 5}, {7, 1}});  // 7 is not held: nothing to take it from
    EXPECT_EQ(data->getOneMaterialNumById(9), 1);
    EXPECT_EQ(data->getOneMaterialNumById(2), INT32_MIN);
    // Spending id 7 adds no entry, and the entry for id 2 is kept even though its count is far
    // below zero.
    EXPECT_EQ(data->playerInfo->materials.size(), 2u);
    tinyxml2::XMLDocument materials;
    readBack(dir + "xml/playermaterial.xml", materials);
    ASSERT_NE(materials.RootElement(), nullptr);
    const tinyxml2::XMLElement* spent = materials.RootElement()->FirstChildElement("material9");
    ASSERT_NE(spent, nullptr);
    EXPECT_EQ(spent->FirstChildElement("info")->IntAttribute("num"), 1);

    data->playerInfo->cards = {card(1, 1001, "甲"), card(2, 1002, "乙"), card(3, 1003, "丙"),
                               card(4, 1004, "丁")};
    // Clears the slots first, so that only the two set below name cards to remove.
    data->resetSelectedSucaiSeq();
    // Slots hold sequence numbers, not positions in the list: 2 and 4 take away the second and
    // fourth cards, and seq 1 and 3 remain in their old order.
    data->sucaiSeqs[0] = 2;
    data->sucaiSeqs[2] = 4;  // the first and third slots, the others empty
    data->removeSucaiCards();
    ASSERT_EQ(data->playerInfo->cards.size(), 2u);
    EXPECT_EQ(data->playerInfo->cards[0].seq, 1);
    EXPECT_EQ(data->playerInfo->cards[1].seq, 3);
    tinyxml2::XMLDocument cards;
    readBack(dir + "xml/playercard.xml", cards);
    EXPECT_EQ(childNames(cards.RootElement()), (std::vector<std::string>{"card1", "card3"}));
}
