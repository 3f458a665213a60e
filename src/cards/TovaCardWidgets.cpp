/*
 * Turns a card record into a tree of child pictures and a level label, hung on a button or an
 * image widget. The small and medium styles share one set of parts, which medium puts in a scaled
 * container, while the head style has its own smaller set. Drawing starts by clearing the widget's
 * children, so a redraw leaves no second part under the same tag. The flip card builds its face
 * from the medium style and prepares two timed actions in init, which openCard then plays
 * together. The page view keeps a drag's direction and leaves the pages where they are.
 */
#include "cards/TovaCardWidgets.h"

#include <cstdio>
#include <functional>

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "ui/Label.h"
#include "ui/LayoutReader.h"

namespace tova {

namespace {

// The width of the small card, which the medium style scales to the widget.
constexpr float kSmallCardWidth = 114.0f;

// The buffer holds 95 characters and the terminator; snprintf cuts a longer result instead of
// writing past the end, so a longer path would name a different file.
std::string format(const char* pattern, int value) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string format(const char* pattern, const char* value) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

engine::ImageView* picture(const std::string& file) {
    return engine::ImageView::create(file, engine::TextureSource::File);
}

// The text area is fixed at 32 by 14, so the label's box does not grow with the number of digits.
engine::Label* levelLabel(const std::string& text) {
    engine::Label* label = engine::Label::create(text, "", 12);
    label->setTextAreaSize(engine::Size(32, 14));
    return label;
}

// Steps 2 to 6 of the small style, added to `parent` (the widget, or the medium container).
void addSmallParts(engine::Node* parent, const CardInfo& card) {
    // Each part's z-order here is its tag minus 10: the portrait is 1 and 11, the stars 6 and 16.
    // The order matters where parts overlap, as the level text at 4 must lie over its plate at 3.
    engine::ImageView* portrait = picture(format("card/small/%d_s.png", tovaGetCardId(card.id)));
    portrait->setPosition(0, 11);
    parent->addChild(portrait, 1, kCardPortraitTag);
    engine::ImageView* group = picture(format("tovacard/small/group_%d.png", card.group));
    group->setPosition(38, 58);
    parent->addChild(group, 2, kCardGroupTag);
    engine::ImageView* plate = picture("tovacard/small/small_lv.png");
    plate->setPosition(-39, -67);
    parent->addChild(plate, 3, kCardLevelPlateTag);
    engine::Label* level = levelLabel(format("%d", card.lv));
    level->setColor(engine::Color3B(0, 0, 0));
    level->setPosition(-39, -69);
    parent->addChild(level, 4, kCardLevelTag);
    engine::ImageView* stars = picture(format("tovacard/small/%dxing.png", card.star));
    stars->setPosition(19, -71);
    parent->addChild(stars, 6, kCardStarsTag);
}

// Star counts of one grade share a frame: 3 and 4 both give "tovacard/small/small_yin.png".
std::string smallFrame(int star) {
    return format("tovacard/small/small_%s.png", TovaCardBtn::getPinzhiName(star));
}

// Uses the same tags and z-orders as the small parts, so a lookup by tag works on both styles,
// except that the plate's tag finds nothing here. The level carries an "LV." prefix and keeps the
// label's own colour.
void drawHead(engine::Widget* widget, const CardInfo& card) {
    engine::ImageView* portrait = picture(format("card/head/%d_h.png", tovaGetCardId(card.id)));
    portrait->setPosition(0, 2);
    widget->addChild(portrait, 1, kCardPortraitTag);
    engine::ImageView* group = picture(format("tovacard/head/group_%d.png", card.group));
    group->setPosition(26, 27);
    widget->addChild(group, 2, kCardGroupTag);
    engine::Label* level = levelLabel(format("LV.%d", card.lv));
    level->setPosition(22, -32);
    widget->addChild(level, 4, kCardLevelTag);
    engine::ImageView* stars = picture(format("tovacard/head/%dxing.png", card.star));
    stars->setPosition(0, -47);
    widget->addChild(stars, 6, kCardStarsTag);
}

std::string headFrame(int star) {
    return format("tovacard/head/head_%s.png", TovaCardBtn::getPinzhiName(star));
}

// The medium container: an invisible picture of the portrait that holds the small parts.
engine::ImageView* mediumContainer(const CardInfo& card) {
    // This copy of the portrait has opacity 0; the one meant to be seen is added by addSmallParts
    // as a child. The container gives the parts a common parent, so one setScale resizes them
    // together.
    engine::ImageView* container = picture(format("card/small/%d_s.png", tovaGetCardId(card.id)));
    container->setOpacity(0);
    return container;
}

}  // namespace

// Integer division drops the last digit: ids 1231 and 1235 both give 123.
int tovaGetCardId(int id) {
    return id / 10;
}

// --- TovaCardBtn -------------------------------------------------------------------------------

TovaCardBtn* TovaCardBtn::create() {
    return engine::createAutoreleased<TovaCardBtn>();
}

TovaCardBtn::~TovaCardBtn() = default;

bool TovaCardBtn::init() {
    if (!engine::Button::init()) return false;
    setTouchEnabled(true);
    return true;
}

// Returns a string literal, so the caller owns nothing and the pointer stays valid. Counts outside
// 3 to 5, such as 0 or 6, fall to "tong".
const char* TovaCardBtn::getPinzhiName(int star) {
    if (star == 5) return "jin";
    if (star == 3 || star == 4) return "yin";
    return "tong";
}

// The frame texture loaded on the button itself is not a child and stays.
void TovaCardBtn::resetUI() {
    removeAllChildren();
}

void TovaCardBtn::initUI(const CardInfo& card) {
    removeAllChildren();
    const std::string frame = smallFrame(card.star);
    // The same frame serves as the normal and the pressed picture, so a touch does not change the
    // card's look.
    loadTextures(frame, frame, "");
    addSmallParts(this, card);
}

void TovaCardBtn::initMediumUI(const CardInfo& card) {
    removeAllChildren();
    const float width = getSize().width;  // before the frame can resize the button
    engine::ImageView* container = mediumContainer(card);
    const std::string frame = smallFrame(card.star);
    loadTextures(frame, frame, "");
    addChild(container);
    addSmallParts(container, card);
    // A button 171 wide gives a scale of 171 / 114 = 1.5; a width of 0 would shrink the parts to
    // nothing. The frame is the button's own texture and lies outside the container, so this scale
    // does not reach it.
    container->setScale(width / kSmallCardWidth);
}

void TovaCardBtn::initHeadUI(const CardInfo& card) {
    removeAllChildren();
    const std::string frame = headFrame(card.star);
    loadTextures(frame, frame, "");
    drawHead(this, card);
}

// --- TovaCardImg -------------------------------------------------------------------------------

TovaCardImg* TovaCardImg::create() {
    return engine::createAutoreleased<TovaCardImg>();
}

TovaCardImg::~TovaCardImg() = default;

bool TovaCardImg::init() {
    if (!engine::ImageView::init()) return false;
    setTouchEnabled(true);
    return true;
}

void TovaCardImg::initUI(const CardInfo& card) {
    removeAllChildren();
    loadTexture(smallFrame(card.star));
    addSmallParts(this, card);
}

// Clears the children of the image it is given, including ones this code did not add; a null image
// is ignored. The parts become children of the container, one level below the image, so a search
// by tag has to start from the container.
void TovaCardImg::drawMedium(engine::ImageView* image, const CardInfo& card) {
    if (!image) return;
    image->removeAllChildren();
    const float width = image->getSize().width;
    engine::ImageView* container = mediumContainer(card);
    // The image keeps its own texture, so the frame has to be a child here. At z-order 0 it lies
    // under the portrait, which addSmallParts puts at 1.
    container->addChild(picture(smallFrame(card.star)), 0, kCardFrameTag);
    image->addChild(container);
    addSmallParts(container, card);
    container->setScale(width / kSmallCardWidth);
}

void TovaCardImg::initMediumUI(const CardInfo& card) {
    drawMedium(this, card);
}

void TovaCardImg::initHeadUI(const CardInfo& card) {
    removeAllChildren();
    loadTexture(headFrame(card.star));
    drawHead(this, card);
}

// --- TovaFanCard -------------------------------------------------------------------------------

TovaFanCard* TovaFanCard::create(const char* front, const char* back, float flipTime, float delay,
                                 const CardInfo& card) {
    return engine::createAutoreleased<TovaFanCard>(front, back, flipTime, delay, card);
}

// Balances the two retains in init. The pointers are still null if init stopped early, hence the
// checks.
TovaFanCard::~TovaFanCard() {
    if (faceSequence_) faceSequence_->release();
    if (backSequence_) backSequence_->release();
}

bool TovaFanCard::init(const char* front, const char* back, float flipTime, float delay,
                       const CardInfo& card) {
    if (!engine::ImageView::init()) return false;
    TovaCardImg* face = TovaCardImg::create();
    // The front picture is loaded before the medium drawing, because drawMedium takes its scale
    // from the width this image has at that moment.
    face->loadTexture(front ? front : "", engine::TextureSource::Frame);
    face->initMediumUI(card);
    face->setPosition(0, 0);
    face->setVisible(false);
    addChild(face, 0, kFaceTag);
    engine::ImageView* backImage =
        engine::ImageView::create(back ? back : "", engine::TextureSource::Frame);
    backImage->setPosition(0, 0);
    addChild(backImage, 0, kBackTag);

    // Both sequences last delay + flipTime and must meet at the halfway point. With a delay of 0.2
    // and a flipTime of 0.6, the back turns from 0.2 to 0.5 and hides; the face waits 0.2 + 0.3,
    // shows at 0.5 and turns until 0.8. The face sweeps from 270 to 360 degrees and so ends flat,
    // the back from 0 to 90 and so ends edge-on.
    const float half = flipTime * 0.5f;
    faceSequence_ = engine::Sequence::create(
        engine::DelayTime::create(delay), engine::DelayTime::create(half), engine::Show::create(),
        engine::OrbitCamera::create(half, 1, 0, 270, 90, 0, 0));
    backSequence_ = engine::Sequence::create(
        engine::DelayTime::create(delay), engine::OrbitCamera::create(half, 1, 0, 0, 90, 0, 0),
        engine::Hide::create(), engine::DelayTime::create(half));
    // The actions are first run in openCard, after this call has ended, and may be run again, so
    // the card holds its own reference to them.
    faceSequence_->retain();
    backSequence_->retain();
    return true;
}

void TovaFanCard::openCard() {
    // A flip still playing is stopped first, so opening again always starts from the back.
    if (engine::Node* face = getChildByTag(kFaceTag)) {
        face->stopAction(faceSequence_);
        // A finished flip leaves the face visible and the back hidden, so both are put back before
        // the sequences run again.
        face->setVisible(false);
        face->runAction(faceSequence_);
    }
    if (engine::Node* backImage = getChildByTag(kBackTag)) {
        backImage->stopAction(backSequence_);
        backImage->setVisible(true);
        backImage->runAction(backSequence_);
    }
}

// --- TovaPageView ------------------------------------------------------------------------------

TovaPageView* TovaPageView::create() {
    return engine::createAutoreleased<TovaPageView>();
}

TovaPageView::~TovaPageView() = default;

bool TovaPageView::init() {
    if (!engine::PageView::init()) return false;
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

// Compares the touch with the previous one in the view's own coordinates: from x 200 to 185 the
// offset is -15, which is Left. An offset of 0, as in a purely vertical move, keeps the last
// direction.
void TovaPageView::handleMoveLogic(const engine::Vec2& worldPoint) {
    const float x = convertToNodeSpace(worldPoint).x;
    const float offset = x - lastTouchX_;
    lastTouchX_ = x;
    if (offset < 0) dragDirection_ = engine::PageDragDirection::Left;
    if (offset > 0) dragDirection_ = engine::PageDragDirection::Right;
}

void TovaPageView::handleReleaseLogic(const engine::Vec2&) {
    // The pages never moved: the current page stays.
}

// Has to run before a layout naming these classes is read. The flip card is not registered, since
// its create needs arguments that a creator without parameters cannot supply.
void registerCardWidgets() {
    engine::LayoutReader* reader = engine::LayoutReader::getInstance();
    reader->registerClass("TovaCardBtn", &TovaCardBtn::createInstance);
    reader->registerClass("TovaCardImg", &TovaCardImg::createInstance);
    reader->registerClass("TovaPageView", &TovaPageView::createInstance);
}

}  // namespace tova
