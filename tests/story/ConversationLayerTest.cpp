/*
 * Plays conversations line by line and checks the portraits, the names, the filled-in text and the
 * notification posted at the end. An opener passes the rows and the name of the closing
 * notification through the shared data object, and the layer takes both when it is created. Each
 * tap on Img_di moves one line on; the tap on the last line removes the layer and posts the
 * notification once.
 */
#include "story/ConversationLayer.h"
#include "story/StoryFixture.h"

using namespace tova;

namespace {

class ConversationTest : public test::StoryFixture {
protected:
    // Hands `lines` to a new layer on the scene, as an opener does.
    ConversationLayer* open(std::vector<engine::Dictionary*> lines) {
        // The list and the notification name have to be in place before create(), which reads
        // them. record() also comes before any tap, or the closing post would go uncounted.
        data->conversationList->removeAllObjects();
        for (engine::Dictionary* line : lines) data->conversationList->addObject(line);
        std::snprintf(data->conversationOverName, sizeof data->conversationOverName, "%s",
                      "conversation_over_timing_1");
        record("conversation_over_timing_1");
        ConversationLayer* layer = ConversationLayer::create();
        scene->addChild(layer);
        step(1);
        EXPECT_EQ(layer->problems(), 0);
        return layer;
    }
    static engine::Dictionary* line(int pos, const std::string& image, const std::string& name,
                                    const std::string& content) {
        return row({{"zhang", "1"},
                    {"jie", "1"},
                    {"guan", "1"},
                    {"timing", "1"},
                    {"pos", std::to_string(pos)},
                    {"image", image},
                    {"name", name},
                    {"content", content}});
    }
    // Looks for the layer among the scene's children rather than through a kept pointer, which
    // would dangle once the conversation has ended.
    bool shown() const {
        for (engine::Node* child : scene->getChildren())
            if (dynamic_cast<ConversationLayer*>(child)) return true;
        return false;
    }
};

TEST_F(ConversationTest, OneLineEndsOnTheFirstTap) {
    open({line(0, "guiguzi.png", "%g", "去吧。")});
    EXPECT_TRUE(shown());
    EXPECT_TRUE(tap("Img_di"));
    EXPECT_FALSE(shown());
    EXPECT_EQ(postsOf("conversation_over_timing_1"), 1);
    step(2);  // the removed layer is gone for good: nothing more is posted
    EXPECT_EQ(postsOf("conversation_over_timing_1"), 1);
}

TEST_F(ConversationTest, PortraitsByPositionAndTheEndAfterTheLastLine) {
    ConversationLayer* layer = open({
        line(0, "guiguzi.png", "%g", "左"),
        line(1, "zhujue.png", "%m", "右"),
        line(2, "none", "%n", "旁白"),
        line(7, "heifeng.png", "%h", "无像"),
    });
    // Position 0 shows the left portrait and 1 the right one; 2 and 7 show neither. The last row
    // does name a picture, so there it is the position that hides it. A sign in the name column
    // becomes a name: %m gives the player's nick, 阿青.
    struct Expect {
        const char* left;
        const char* right;
        const char* name;
        const char* content;
    } expected[] = {
        {"role/guiguzi.png", "hidden", "鬼谷子", "左"},
        {"hidden", "role/zhujue.png", "阿青", "右"},
        {"hidden", "hidden", "旁白", "旁白"},
        {"hidden", "hidden", "黑风寨主", "无像"},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(layer->currentLine(), i);
        EXPECT_EQ(imageShown("Img_left_role"), expected[i].left) << i;
        EXPECT_EQ(imageShown("Img_right_role"), expected[i].right) << i;
        EXPECT_EQ(labelText("Img_di/Img_name_di/Label_name"), expected[i].name) << i;
        EXPECT_EQ(labelText("Label_content"), expected[i].content) << i;
        EXPECT_EQ(postsOf("conversation_over_timing_1"), 0) << i;
        // On the fourth pass this tap ends the conversation, so `layer` is not touched after it.
        tap("Img_di");
    }
    EXPECT_FALSE(shown());
    EXPECT_EQ(postsOf("conversation_over_timing_1"), 1);
}

TEST_F(ConversationTest, PlayerAndSpeakerSignsInTheText) {
    open({line(0, "guiguzi.png", "%g", "%m，%f在此等你，%m。")});
    EXPECT_EQ(labelText("Label_content"), "阿青，鬼谷子在此等你，阿青。");
    // A name holding a sign is shown as it is, not filled again.
    EXPECT_EQ(ConversationLayer::fillContent("%m:%f", "100%f", "甲"), "100%f:甲");
    // A lone % at the end of the text starts no sign and stays.
    EXPECT_EQ(ConversationLayer::fillContent("100%", "甲", "乙"), "100%");
}

TEST_F(ConversationTest, RowsAreTakenAtCreation) {
    open({line(0, "guiguzi.png", "%g", "一"), line(0, "guiguzi.png", "%g", "二")});
    // An opener that starts over with other rows does not change the conversation shown.
    data->conversationList->removeAllObjects();
    std::snprintf(data->conversationOverName, sizeof data->conversationOverName, "%s", "other");
    // The list is empty by now, yet the second row must appear, and the end must still post the
    // name given at opening, not "other".
    tap("Img_di");
    EXPECT_EQ(labelText("Label_content"), "二");
    tap("Img_di");
    EXPECT_EQ(postsOf("conversation_over_timing_1"), 1);
}

}  // namespace
