#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Assets.h"
#include "Canvas.h"
#include "DisplayList.h"
#include "SceneRenderer.h"
#include "engine/ui/UiTestSupport.h"
#include "guide/Xinshouyindao.h"
#include "scene/ClippingNode.h"
#include "scene/Director.h"
#include "scene/DrawNode.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/Transition.h"
#include "shell/StartScene.h"
#include "support/TestEnv.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/TouchGroup.h"

using namespace engine;
using desktop::DisplayList;
using desktop::DrawOp;
using desktop::Rgba;

namespace {

constexpr int kSide = 200;  // the drawing area of these tests, in points and pixels
constexpr Rgba kBlack{0, 0, 0, 255};

class RendererTest : public test::UiTest {
protected:
    static void SetUpTestSuite() {
        assets_ = std::make_unique<desktop::Assets>();
        std::string error;
        fontOpened_ = assets_->openFont("", &error);
        tova::StartScene::readXinshouyindaoXml();  // the guide's talk, kept by the store
    }
    static void TearDownTestSuite() { assets_.reset(); }
    void SetUp() override {
        test::UiTest::SetUp();
        ASSERT_TRUE(fontOpened_) << "the CJK font of the test machine is missing";
    }

    DisplayList record(Node* node) { return renderer_.recordNode(node, AffineTransform(), 1); }
    // Draws `node` (placed in world space as it is) on a black kSide × kSide canvas.
    void draw(Node* node) { desktop::paint(record(node), canvas_, kSide, 1, kBlack); }
    // The pixel at a world point (y up).
    Rgba at(float x, float y) const { return canvas_.image().at(int(x), kSide - 1 - int(y)); }
    // Pixels of a world rectangle that are not black.
    int lit(float x, float y, float w, float h) const {
        int count = 0;
        for (int py = int(y); py < int(y + h); ++py)
            for (int px = int(x); px < int(x + w); ++px)
                count += at(float(px), float(py)) != kBlack;
        return count;
    }
    static Layout* panel(float x, float y, float w, float h, Color3B colour) {
        Layout* p = Layout::create();
        p->setPosition(x, y);
        p->setSize(Size(w, h));
        p->setBackGroundColor(colour);
        return p;
    }
    // A one-colour PNG in a scratch content folder.
    void writePicture(const std::string& name, int w, int h, Rgba colour) {
        tova::test::writeFile(content_.path() + name, "");
        ASSERT_TRUE(desktop::savePng(desktop::Image(w, h, colour), content_.path() + name));
    }

    static std::unique_ptr<desktop::Assets> assets_;
    static bool fontOpened_;
    test::ContentFolder content_{"desktop-content"};
    desktop::SceneRenderer renderer_{*assets_};
    desktop::Canvas canvas_{kSide, kSide};
};

std::unique_ptr<desktop::Assets> RendererTest::assets_;
bool RendererTest::fontOpened_ = false;

}  // namespace

TEST_F(RendererTest, AMissingPictureShowsATintedBoxItsOutlineAndTheWidgetsName) {
    ImageView* image = ImageView::create("nowhere/Img_missing.png");
    image->setName("Img_touxiang");
    image->setSize(Size(120, 60));
    image->setPosition(100, 100);
    const DisplayList list = record(image);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0].kind, DrawOp::Kind::Fill);
    EXPECT_LT(list[0].colour.a, 255);  // the box lets what is below show through
    EXPECT_EQ(list[1].kind, DrawOp::Kind::Stroke);
    EXPECT_EQ(list.back().kind, DrawOp::Kind::Picture);  // the name, as text
    draw(image);
    // The outline runs along the box (40..160 × 70..130); the name sits in its top-left corner.
    EXPECT_EQ(at(40, 100), (Rgba{80, 160, 235, 255}));
    EXPECT_EQ(at(30, 100), kBlack);
    EXPECT_GT(lit(43, 115, 50, 12), 40);
    EXPECT_EQ(lit(100, 72, 55, 20) > 0, true);  // the tinted fill
    EXPECT_LT(at(120, 80).b, 100);

    // Without a size of its own the placeholder is a small marker where the widget sits.
    ImageView* bare = ImageView::create();
    bare->setPosition(50, 50);
    draw(bare);
    EXPECT_GT(lit(40, 40, 20, 20), 0);
    EXPECT_EQ(lit(0, 0, 30, 30), 0);
}

TEST_F(RendererTest, PicturesOfTheContentAreDrawnStretchedToTheWidget) {
    writePicture("red.png", 4, 4, Rgba{220, 30, 30, 255});
    Button* button = Button::create("red.png");
    ASSERT_TRUE(button->getNormalPicture().isLoaded());
    button->setSize(Size(80, 40));
    button->setPosition(100, 100);
    button->setTitleText("出发");
    button->setTitleFontSize(24);
    button->setTitleColor(Color3B(0, 0, 255));
    draw(button);
    EXPECT_EQ(at(62, 82), (Rgba{220, 30, 30, 255}));
    EXPECT_EQ(at(138, 118), (Rgba{220, 30, 30, 255}));
    EXPECT_EQ(at(58, 100), kBlack);
    // The title is drawn over the picture, centred, in its own colour.
    int blue = 0;
    for (int y = 85; y < 115; ++y)
        for (int x = 70; x < 130; ++x) blue += at(float(x), float(y)).b > 150;
    EXPECT_GT(blue, 30);

    // Sprites from the same file, flipped, tinted and half transparent.
    Sprite* sprite = Sprite::create("red.png");
    sprite->setScale(10);
    sprite->setPosition(100, 100);
    sprite->setFlippedX(true);
    sprite->setColor(Color3B(255, 0, 255));
    sprite->setOpacity(128);
    draw(sprite);
    EXPECT_EQ(at(100, 100), (Rgba{110, 0, 15, 255}));
}

TEST_F(RendererTest, TextsAreDrawnInTheirColourInsideTheirBox) {
    Label* label = Label::create("确定 OK", "", 30);
    label->setColor(Color3B(0, 255, 0));
    label->setPosition(100, 100);
    draw(label);
    const Size size = label->getContentSize();
    const int inside = lit(100 - size.width / 2, 100 - size.height / 2, size.width, size.height);
    EXPECT_GT(inside, 100);
    // The font's line is a little taller than the engine's measure; nothing strays further.
    EXPECT_EQ(lit(0, 0, kSide, kSide),
              lit(96 - size.width / 2, 96 - size.height / 2, size.width + 8, size.height + 8))
        << "text outside the label's box";
    EXPECT_EQ(at(100, 100).r, 0);

    // A fixed text area wraps the text and aligns it: right-aligned text leaves the left empty.
    label->setText("一二三四五六");
    label->setTextAreaSize(Size(100, 100));
    label->setTextHorizontalAlignment(TextHAlignment::Right);
    label->setTextVerticalAlignment(TextVAlignment::Top);
    draw(label);
    EXPECT_GT(lit(50, 125, 100, 25), 100);  // two lines of three, from the top
    EXPECT_GT(lit(50, 90, 100, 25), 100);
    EXPECT_EQ(lit(50, 50, 100, 25), 0);    // nothing at the bottom
    EXPECT_EQ(lit(151, 0, 49, kSide), 0);  // nothing beyond the area's right edge
}

TEST_F(RendererTest, VisibilityOpacityColourAndZOrderDecideWhatIsSeen) {
    Layout* root = panel(0, 0, 200, 200, Color3B(0, 0, 0));
    Layout* below = panel(20, 20, 100, 100, Color3B(255, 0, 0));
    Layout* above = panel(60, 60, 100, 100, Color3B(0, 0, 255));
    root->addChild(above, 2);
    root->addChild(below, 1);
    Layout* hidden = panel(0, 0, 200, 200, Color3B(255, 255, 255));
    hidden->setVisible(false);
    hidden->addChild(panel(0, 0, 10, 10, Color3B(255, 255, 255)));
    root->addChild(hidden, 3);
    Layout* ghost = panel(150, 150, 40, 40, Color3B(0, 255, 0));
    ghost->setOpacity(0);  // its own drawing only: its child still shows
    ghost->addChild(panel(0, 0, 10, 10, Color3B(255, 255, 0)));
    root->addChild(ghost, 4);
    draw(root);
    EXPECT_EQ(at(30, 30), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(80, 80), (Rgba{0, 0, 255, 255}));  // the higher z on top
    EXPECT_EQ(at(5, 5), kBlack);                    // hidden with its children
    EXPECT_EQ(at(170, 170), kBlack);
    EXPECT_EQ(at(155, 155), (Rgba{255, 255, 0, 255}));

    above->setZOrder(0);
    draw(root);
    EXPECT_EQ(at(80, 80), (Rgba{255, 0, 0, 255}));
    // Rotation and scale turn the children with their parent.
    below->setRotation(90);
    below->setScale(0.5f);
    draw(root);
    EXPECT_EQ(at(30, 15), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(60, 30), kBlack);
}

TEST_F(RendererTest, ClippingPanelsCutTheirChildren) {
    Layout* window = panel(50, 50, 100, 100, Color3B(0, 0, 80));
    window->setClippingEnabled(true);
    window->addChild(panel(-40, -40, 300, 300, Color3B(255, 0, 0)));
    draw(window);
    EXPECT_EQ(at(55, 55), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(45, 100), kBlack);
    EXPECT_EQ(at(160, 160), kBlack);

    // A scroll view shows the part of its inner area it is scrolled to, and where it is.
    ScrollView* scroll = ScrollView::create();
    scroll->setSize(Size(100, 100));
    scroll->setPosition(50, 50);
    scroll->setInnerContainerSize(Size(100, 400));
    scroll->addChild(panel(0, 350, 50, 50, Color3B(0, 255, 0)));  // the top of the inner area
    draw(scroll);
    EXPECT_EQ(at(60, 140), (Rgba{0, 255, 0, 255}));
    EXPECT_GT(lit(144, 126, 4, 24), 0);  // the bar at the top of its track
    scroll->jumpToBottom();
    draw(scroll);
    EXPECT_EQ(lit(50, 50, 90, 100), 0);
    EXPECT_GT(lit(144, 50, 4, 24), 0);
}

TEST_F(RendererTest, AnInvertedClippingNodeShowsEverythingButItsHole) {
    // The guide's dark mask: a rectangle of the screen stays clear over the button below.
    Layout* root = panel(0, 0, 200, 200, Color3B(0, 0, 0));
    root->addChild(panel(80, 80, 40, 40, Color3B(255, 255, 0)));  // the button
    DrawNode* hole = DrawNode::create();
    hole->drawSolidRect(Vec2(70, 70), Vec2(130, 130), Color4F(1, 1, 1, 1));
    ClippingNode* mask = ClippingNode::create(hole);
    mask->setInverted(true);
    Layout* dark = panel(0, 0, 200, 200, Color3B(0, 0, 200));
    mask->addChild(dark);
    root->addChild(mask, 2);
    draw(root);
    EXPECT_EQ(at(100, 100), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(at(75, 75), kBlack);
    EXPECT_EQ(at(20, 100), (Rgba{0, 0, 200, 255}));
    EXPECT_EQ(at(100, 180), (Rgba{0, 0, 200, 255}));

    mask->setInverted(false);
    draw(root);
    EXPECT_EQ(at(100, 100), (Rgba{0, 0, 200, 255}));
    EXPECT_EQ(at(20, 100), kBlack);
}

TEST_F(RendererTest, BarsAndTimersShowTheirShare) {
    LoadingBar* bar = LoadingBar::create();
    bar->setSize(Size(100, 10));
    bar->setPosition(100, 100);
    bar->setPercent(30);
    draw(bar);
    const Rgba filled = at(55, 100), track = at(90, 100);
    EXPECT_EQ(filled, (Rgba{70, 205, 140, 255}));
    EXPECT_NE(track, filled);
    EXPECT_EQ(at(79, 100), filled);
    EXPECT_EQ(at(80, 100), track);
    bar->setDirection(LoadingBarDirection::Right);
    draw(bar);
    EXPECT_EQ(at(55, 100), track);
    EXPECT_EQ(at(145, 100), filled);

    writePicture("white.png", 100, 100, Rgba{255, 255, 255, 255});
    ProgressTimer* timer = ProgressTimer::create(Sprite::create("white.png"));
    timer->setPosition(100, 100);
    timer->setPercentage(25);
    draw(timer);  // a radial sweep from twelve o'clock, clockwise: the top-right quarter
    EXPECT_EQ(lit(102, 102, 46, 46), 46 * 46);
    EXPECT_EQ(lit(52, 52, 46, 46) + lit(52, 102, 46, 46) + lit(102, 52, 46, 46), 0);
    timer->setReverseDirection(true);
    draw(timer);
    EXPECT_EQ(lit(52, 102, 46, 46), 46 * 46);
    timer->setType(ProgressTimer::Type::Bar);
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(50);
    draw(timer);  // from the left edge, the full height
    EXPECT_EQ(lit(50, 50, 50, 100), 50 * 100);
    EXPECT_EQ(lit(100, 50, 50, 100), 0);
}

TEST_F(RendererTest, TextFieldsShowWhereToTypeTheirTextAndTheCaret) {
    TextField* field = TextField::create("账号", "", 20);
    field->setSize(Size(160, 30));
    field->setPosition(100, 100);
    const DisplayList empty = record(field);
    field->setPasswordEnabled(true);
    field->attachWithIME();
    field->insertText("秘密");
    const DisplayList typed = record(field);
    // Password characters are shown as one star each, never the text; the caret follows them.
    ASSERT_GE(typed.size(), 4u);
    EXPECT_NE(typed[2].image, empty[2].image);
    const DrawOp& caret = typed.back();
    EXPECT_EQ(caret.kind, DrawOp::Kind::Fill);
    EXPECT_FLOAT_EQ(caret.width, 2);
    field->detachWithIME();
    EXPECT_NE(record(field).back().kind, DrawOp::Kind::Fill);
}

TEST_F(RendererTest, AnUnchangedTreeRecordsTheSameFrame) {
    Layout* root = panel(0, 0, 200, 200, Color3B(10, 10, 10));
    ImageView* image = ImageView::create("none.png");
    image->setName("Img_card");
    image->setSize(Size(50, 50));
    root->addChild(image);
    root->addChild(Label::create("等级 1", "", 20));
    const DisplayList first = record(root);
    EXPECT_EQ(record(root), first);
    image->setPositionX(1);
    EXPECT_NE(record(root), first);
    image->setPositionX(0);
    EXPECT_EQ(record(root), first);
    image->setOpacity(200);
    EXPECT_NE(record(root), first);
}

TEST_F(RendererTest, ATransitionBlendsItsTwoScenes) {
    Scene* first = Scene::create();
    first->addChild(panel(0, 0, 200, 200, Color3B(200, 0, 0)));
    director()->runWithScene(first);
    frames(1);
    Scene* second = Scene::create();
    second->addChild(panel(0, 0, 200, 200, Color3B(0, 0, 200)));
    director()->replaceScene(TransitionCrossFade::create(1.0f, second));
    frames(32);  // half way
    desktop::paint(renderer_.record(director()->getRunningScene(), 1), canvas_, kSide, 1, kBlack);
    const Rgba mid = at(100, 100);
    EXPECT_NEAR(mid.r, 100, 6);
    EXPECT_NEAR(mid.b, 100, 6);
    frames(40);
    desktop::paint(renderer_.record(director()->getRunningScene(), 1), canvas_, kSide, 1, kBlack);
    EXPECT_EQ(at(100, 100), (Rgba{0, 0, 200, 255}));
}

TEST_F(RendererTest, TheGuidesMaskDarkensAllButTheHoleOverItsButton) {
    Scene* scene = Scene::create();
    Layer* owner = Layer::create();
    TouchGroup* group = TouchGroup::create();
    owner->addChild(group);
    Button* button = Button::create();
    button->setName("Btn_chouka");
    button->setSize(Size(100, 60));
    button->setPosition(200, 300);
    group->addWidget(button);
    scene->addChild(owner);
    director()->runWithScene(scene);
    frames(1);
    auto* overlay = tova::Xinshouyindao::create(button, nullptr, 1);
    ASSERT_NE(overlay, nullptr);
    owner->addChild(overlay, tova::Xinshouyindao::kZOrder, tova::Xinshouyindao::kTag);
    frames(1);
    // The first lines are the master's: everything is veiled, the button too.
    desktop::Canvas screen(640, 960);
    auto pixel = [&](float x, float y) { return screen.image().at(int(x), 959 - int(y)); };
    // On grey: the veil is the guide's own dark picture, which would leave black as it is.
    auto paintScreen = [&] {
        desktop::paint(renderer_.record(director()->getRunningScene(), 1), screen, 960, 1,
                       Rgba{128, 128, 128, 255});
    };
    overlay->setVisible(false);
    paintScreen();
    const Rgba bare = pixel(200, 300), bareFar = pixel(600, 40);
    overlay->setVisible(true);
    paintScreen();
    EXPECT_NE(pixel(200, 300), bare);
    // The hint line opens the hole: the button shows as it is (under the tap target, which is
    // taken away here), the rest stays veiled.
    for (int line = 0; line < 2; ++line) overlay->bigBtnTouch(nullptr);
    frames(1);
    Widget* target = Widget::findWidget(overlay->layoutRoot(), "myname");
    ASSERT_NE(target, nullptr);
    paintScreen();
    EXPECT_NE(pixel(200, 300), bare);
    target->setVisible(false);
    paintScreen();
    EXPECT_EQ(pixel(200, 300), bare);
    EXPECT_NE(pixel(600, 40), bareFar);
}

TEST_F(RendererTest, ListAndPageViewsShowTheItemsAndThePageTheyAreAt) {
    ListView* list = ListView::create();
    list->setSize(Size(100, 100));
    list->setPosition(0, 100);
    for (Color3B colour : {Color3B(255, 0, 0), Color3B(0, 255, 0), Color3B(0, 0, 255)})
        list->pushBackCustomItem(panel(0, 0, 100, 60, colour));
    draw(list);
    // Top to bottom from the top of the list; the third item is out of view below.
    EXPECT_EQ(at(50, 190), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(50, 120), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(50, 95), kBlack);
    list->jumpToBottom();
    draw(list);
    EXPECT_EQ(at(50, 105), (Rgba{0, 0, 255, 255}));

    PageView* pages = PageView::create();
    pages->setSize(Size(100, 80));
    for (Color3B colour : {Color3B(255, 0, 0), Color3B(0, 0, 255)})
        pages->addPage(panel(0, 0, 100, 80, colour));
    draw(pages);
    EXPECT_EQ(at(50, 40), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(150, 40), kBlack);  // the next page waits outside the view
    pages->scrollToPage(1);
    draw(pages);
    EXPECT_EQ(at(50, 40), (Rgba{0, 0, 255, 255}));
}
