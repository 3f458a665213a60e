/*
 * Plays a list of dialogue rows one tap at a time and reports the end by a notification.
 * openForStage puts the rows and the end name into TovaData and then creates the layer, whose init
 * takes its own copies; the order matters, as init has no other source for them. showLine turns
 * one row into portrait, speaker and text. diTouch moves line_ forward to the last row, then takes
 * the layer off its parent and posts the name.
 */
#include "story/ConversationLayer.h"

#include <algorithm>
#include <cstdio>

#include "base/Array.h"
#include "data/TableRow.h"
#include "data/TovaData.h"
#include "platform/NotificationCenter.h"
#include "scene/SpriteFrameCache.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace tova {

namespace {

// A null sign and a sign without a name both end as an empty string, since a std::string must not
// be built from a null pointer.
std::string speakerName(const char* sign) {
    const char* name = TovaData::getCData()->getNameBySign(sign ? sign : "");
    return name ? name : "";
}

// Until the player's base info is there the name is empty, and "%m" then vanishes from the text.
std::string playerName() {
    const BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo;
    return base ? base->nick : "";
}

constexpr WidgetAt<engine::Label> kLabelContent{"Label_content"};
constexpr WidgetAt<engine::ImageView> kImgDi{"Img_di"};
constexpr WidgetAt<engine::ImageView> kImgLeftRole{"Img_left_role"};
constexpr WidgetAt<engine::ImageView> kImgRightRole{"Img_right_role"};
constexpr WidgetAt<engine::Label> kLabelName{"Img_di/Img_name_di/Label_name"};
}  // namespace

const ScreenUses ConversationLayer::kUses = {
    "ConversationLayer",
    "duihua/duihua.csb",
    {
        kLabelContent,
        kImgDi,
        kImgLeftRole,
        kImgRightRole,
        kLabelName,
    },
    {},
    {},
};

ConversationLayer* ConversationLayer::create() {
    return engine::createAutoreleased<ConversationLayer>();
}

bool ConversationLayer::openForStage(engine::Node* opener, int timing, const char* endName) {
    TovaData* data = TovaData::getCData();
    engine::Array* rows = data->getConversationInfoById(data->curZhangId, data->curJieId,
                                                        data->curXiaoguanId, timing);
    // Checked before the store is touched: without an opener or rows, conversationList and
    // conversationOverName keep their contents.
    if (!opener || !rows || rows->empty()) return false;
    data->conversationList->removeAllObjects();
    data->conversationList->addObjectsFromArray(rows);
    // snprintf cuts a name that does not fit the buffer. The cut form would then be posted, and an
    // observer of the full name would miss it.
    std::snprintf(data->conversationOverName, sizeof data->conversationOverName, "%s", endName);
    ConversationLayer* layer = create();
    if (!layer) return false;
    opener->addChild(layer);
    return true;
}

ConversationLayer::~ConversationLayer() {
    for (engine::ImageView* portrait : {left_, right_})
        if (portrait) portrait->loadTexture("");
    // portraits_ names each file once, so each frame is dropped from the cache once. rows_ is
    // still null if init stopped before taking the rows.
    for (const std::string& file : portraits_)
        engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName(file);
    if (rows_) rows_->release();
}

bool ConversationLayer::init() {
    if (!Screen::init()) return false;
    TovaData* data = TovaData::getCData();
    // The rows and the end notification are taken now: an opener that starts another
    // conversation later does not change this one.
    rows_ = engine::Array::createWithArray(data->conversationList);
    // Paired with the release in the destructor, because showLine reads the rows again on later
    // taps.
    rows_->retain();
    endName_ = data->conversationOverName;
    count_ = rows_->count();

    if (!buildLayout()) return false;
    content_ = bind(kLabelContent);
    left_ = bind(kImgLeftRole);
    right_ = bind(kImgRightRole);
    name_ = bind(kLabelName);
    box_ = onTouchEnded(kImgDi, &ConversationLayer::diTouch);
    box_->setTouchEnabled(true);
    line_ = 0;
    showLine(0);
    return true;
}

void ConversationLayer::showLine(size_t index) {
    const engine::Ref* row = rows_->objectAtIndex(index);
    if (!row) return;  // no rows: an empty box that the first tap closes
    const int pos = rowInt(row, "pos");
    // 0 puts the portrait on the left and 1 on the right; another value shows none. The opposite
    // side is hidden so that the previous line's portrait does not linger.
    if (pos == 0 || pos == 1) {
        const std::string file = std::string("role/") + rowText(row, "image");
        engine::ImageView* shown = pos == 0 ? left_ : right_;
        engine::ImageView* hidden = pos == 0 ? right_ : left_;
        if (shown) {
            shown->loadTexture(file);
            shown->setVisible(true);
        }
        if (hidden) hidden->setVisible(false);
        if (std::find(portraits_.begin(), portraits_.end(), file) == portraits_.end())
            portraits_.push_back(file);
    } else {
        for (engine::ImageView* portrait : {left_, right_})
            if (portrait) portrait->setVisible(false);
    }
    // The row's "name" is a sign that TovaData translates; the translated name also replaces "%f"
    // in the text.
    const std::string speaker = speakerName(rowText(row, "name"));
    name_->setText(speaker);
    content_->setText(fillContent(rowText(row, "content"), playerName(), speaker));
}

std::string ConversationLayer::shownName() const {
    return name_->getText();
}

std::string ConversationLayer::shownContent() const {
    return content_->getText();
}

void ConversationLayer::diTouch(engine::Ref*) {
    // With three rows, two taps show rows 1 and 2 and the third ends the talk. Adding to line_
    // rather than subtracting from count_ matters with zero rows, where an unsigned count_ - 1
    // would wrap round.
    if (line_ + 1 < count_) {
        showLine(++line_);
        return;
    }
    // The name is read before the layer leaves its parent, which may be its last holder.
    const std::string name = endName_;
    removeFromParentAndCleanup(true);
    // Posted last, with the layer already off its parent, so an observer can open the next screen
    // in its place.
    engine::NotificationCenter::getInstance()->postNotification(name);
}

std::string ConversationLayer::fillContent(const std::string& content, const std::string& player,
                                           const std::string& speaker) {
    std::string out;
    out.reserve(content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        // A percent sign before another character, or at the very end, is copied as it is. With
        // the player "Lin", "%m has 5%" gives "Lin has 5%", and "%%m" gives "%Lin".
        if (content[i] == '%' && i + 1 < content.size() &&
            (content[i + 1] == 'm' || content[i + 1] == 'f')) {
            out += content[i + 1] == 'm' ? player : speaker;
            ++i;
        } else {
            out += content[i];
        }
    }
    return out;
}

}  // namespace tova
