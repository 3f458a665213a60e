/*
 * Runs a chain of five tap-through pages on one scene. The base class holds the whole cycle:
 * init() starts the fades, pictureShown() leads to showArrow(), which enables the tap, and
 * pageTouch() calls leave(), which swaps in the next page. Pages differ through their layout,
 * their page number and two virtual steps: the fourth overrides pictureShown(), the fifth leave().
 * The page number also fixes the tag under which a page is found and removed, so the two must stay
 * in step.
 */
#include "guide/NewGuide.h"

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "net/SocketProtocolManager.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Navigator.h"

namespace tova {

namespace {

// The pages' pictures are drawn for this window; larger windows scale the page up.
const engine::Size kPictureSize(750, 1334);

constexpr WidgetAt<engine::Button> kPage{"Button_Img"};
constexpr WidgetAt<engine::ImageView> kPicture{"Button_Img/Image_bg"};
constexpr WidgetAt<engine::ImageView> kArrow{"Button_Img/Image_next"};
constexpr WidgetAt<engine::ImageView> kEye{"Button_Img/Image_yan"};    // the fourth page
constexpr WidgetAt<engine::ImageView> kStar{"Button_Img/Image_star"};  // the fifth page
constexpr WidgetAt<engine::ImageView> kClosing{"Image_bg_guodu"};      // the fifth page

// Puts the three widgets common to all pages first, then the page's own; the fifth page ends up
// with five entries.
ScreenUses pageUses(const char* screen, const char* layout, std::vector<WidgetUse> extra = {}) {
    std::vector<WidgetUse> widgets = {kPage, kPicture, kArrow};
    widgets.insert(widgets.end(), extra.begin(), extra.end());
    return ScreenUses{screen, layout, std::move(widgets), {}, {}};
}

template <class Page>
Page* createPage() {
    return engine::createAutoreleased<Page>();
}

}  // namespace

const ScreenUses NewGuide::kUses = pageUses("NewGuide", "newguide/newguide_1.csb");
const ScreenUses NewGuideTwo::kUses = pageUses("NewGuideTwo", "newguide/newguide_2.csb");
const ScreenUses NewGuideThree::kUses = pageUses("NewGuideThree", "newguide/newguide_3.csb");
const ScreenUses NewGuideFour::kUses = pageUses("NewGuideFour", "newguide/newguide_4.csb", {kEye});
const ScreenUses NewGuideFive::kUses =
    pageUses("NewGuideFive", "newguide/newguide_5.csb", {kStar, kClosing});

engine::Scene* NewGuide::scene() {
    engine::Scene* scene = engine::Scene::create();
    // A sibling of the page, not its child, so it stays on the scene while pages are swapped by
    // tag.
    scene->addChild(SocketProtocolManager::create());
    scene->addChild(NewGuide::create(), 0, kFirstPageTag);
    return scene;
}

NewGuide* NewGuide::create() {
    return createPage<NewGuide>();
}

NewGuide::~NewGuide() = default;

bool NewGuide::init() {
    if (!Screen::init() || !buildLayout()) return false;
    buttonImg_ = onTouchEnded(kPage, &NewGuide::pageTouch);
    picture_ = bind(kPicture);
    arrow_ = bind(kArrow);
    observe("to_root_scene", &NewGuide::toRootScene);

    const engine::Size window = engine::Director::getInstance()->getWinSize();
    if (engine::Widget* root = layoutRoot()) root->setSize(window);
    buttonImg_->setPosition(window.width / 2, window.height / 2);
    // Scales only if both sides are larger: 1125 x 2001 gives 1.5 on each axis, while 1000 x 1334
    // stays at 1. The axes scale separately, so the picture fills the window even if its
    // proportions change.
    if (window.width > kPictureSize.width && window.height > kPictureSize.height)
        buttonImg_->setScale(window.width / kPictureSize.width,
                             window.height / kPictureSize.height);
    // The page takes its tap only once the arrow is there.
    buttonImg_->setTouchEnabled(false);
    buttonImg_->setOpacity(0);
    buttonImg_->runAction(engine::FadeIn::create(0.5f));
    arrow_->setOpacity(0);
    if (picture_) {
        picture_->setOpacity(0);
        // The callback is virtual, so a page can put its own step between the picture and the
        // arrow. Here 3.0 s pass before it, and the arrow's fade adds 0.5 s before taps count.
        picture_->runAction(engine::Sequence::create(
            engine::FadeIn::create(3.0f), engine::CallFunc::create([this] { pictureShown(); })));
    } else {
        pictureShown();
    }
    return true;
}

void NewGuide::toRootScene(engine::Ref*) {
    navigator::replaceScene("StartScene", 1.0f);
}

// Touch is enabled only at the end of the entrance and disabled again by the tap, so this is false
// before, during the fade-out and after.
bool NewGuide::isWaitingForTap() const {
    return !leaving_ && buttonImg_->isTouchEnabled();
}

void NewGuide::pictureShown() {
    showArrow();
}

void NewGuide::showArrow() {
    auto takeTaps = [this] { buttonImg_->setTouchEnabled(true); };
    if (isStandIn(arrow_)) {  // it runs no action: on at once
        takeTaps();
        return;
    }
    // Up to 15 points above its place, then between there and 15 below, 0.3 s each way.
    engine::ImageView* arrow = arrow_;
    // Captures the arrow itself, since the local lambda outlives this call inside the action. The
    // first move covers 15 points in 0.15 s, the same speed as the 30 points in 0.3 s that follow,
    // so the motion has no jerk.
    auto bob = [arrow] {
        arrow->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::MoveBy::create(0.3f, engine::Vec2(0, -30)),
                                     engine::MoveBy::create(0.3f, engine::Vec2(0, 30)))));
    };
    arrow_->runAction(engine::Sequence::create(
        engine::FadeIn::create(0.5f), engine::CallFunc::create(takeTaps),
        engine::MoveBy::create(0.15f, engine::Vec2(0, 15)), engine::CallFunc::create(bob)));
}

void NewGuide::pageTouch(engine::Ref* /*sender*/) {
    // One tap turns the page: a second one while it fades would add a second next page.
    if (leaving_) return;
    leaving_ = true;
    buttonImg_->setTouchEnabled(false);
    leave();
}

void NewGuide::leave() {
    for (engine::Widget* widget :
         {static_cast<engine::Widget*>(picture_), static_cast<engine::Widget*>(arrow_)})
        if (widget) widget->runAction(engine::FadeOut::create(1.0f));
    // Runs after the 1 s fade, so the next page is not even created while this one is still
    // visible.
    auto next = [this] {
        engine::Layer* page = nullptr;
        switch (page_) {
            case 1:
                page = NewGuideTwo::create();
                break;
            case 2:
                page = NewGuideThree::create();
                break;
            case 3:
                page = NewGuideFour::create();
                break;
            // Serves page 4: pages 1 to 3 have their own cases, and page 5 overrides leave() and
            // does not get here.
            default:
                page = NewGuideFive::create();
                break;
        }
        // The next page's tag is one above this page's: page 2 has tag 102 and puts page 3 under
        // 101 + 2 = 103.
        replaceWith(page, kFirstPageTag + page_);
    };
    if (!isStandIn(buttonImg_)) {  // a stand-in runs no action
        buttonImg_->runAction(engine::Sequence::create(engine::FadeOut::create(1.0f),
                                                       engine::CallFunc::create(next)));
    } else {
        next();
    }
}

// Relies on this page having been added under kFirstPageTag + page_ - 1, for example 104 for page
// 4; under another tag it would stay on the scene. The new page is added first, while this object
// is certain to be alive. With no parent or no next page, nothing is swapped.
void NewGuide::replaceWith(engine::Layer* next, int nextTag) {
    engine::Node* scene = getParent();
    if (!scene || !next) return;
    scene->addChild(next, 0, nextTag);
    // This page goes last: nothing may follow in the caller.
    scene->removeChildByTag(kFirstPageTag + page_ - 1);
}

NewGuideTwo* NewGuideTwo::create() {
    return createPage<NewGuideTwo>();
}
NewGuideTwo::~NewGuideTwo() = default;
// Adds nothing to the base entrance; the page number given to the constructor decides which page
// follows.
bool NewGuideTwo::init() {
    return NewGuide::init();
}

NewGuideThree* NewGuideThree::create() {
    return createPage<NewGuideThree>();
}
NewGuideThree::~NewGuideThree() = default;
bool NewGuideThree::init() {
    return NewGuide::init();
}

NewGuideFour* NewGuideFour::create() {
    return createPage<NewGuideFour>();
}
NewGuideFour::~NewGuideFour() = default;

bool NewGuideFour::init() {
    if (!NewGuide::init()) return false;
    eye_ = bind(kEye);
    eye_->setOpacity(0);
    return true;
}

// Inserts the eye's 0.4 s fade, so the tap is accepted after 3.0 + 0.4 + 0.5 = 3.9 s.
void NewGuideFour::pictureShown() {
    if (isStandIn(eye_)) {  // it runs no action: on at once
        showArrow();
        return;
    }
    eye_->runAction(engine::Sequence::create(engine::FadeIn::create(0.4f),
                                             engine::CallFunc::create([this] { showArrow(); })));
}

NewGuideFive* NewGuideFive::create() {
    return createPage<NewGuideFive>();
}
NewGuideFive::~NewGuideFive() = default;

bool NewGuideFive::init() {
    if (!NewGuide::init()) return false;
    star_ = bind(kStar);
    closing_ = bind(kClosing);
    star_->setOpacity(0);
    // Starts from opacity 0, so each 3 s round begins with the star appearing. It runs from the
    // start, independently of the picture and the arrow.
    star_->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::FadeIn::create(1.5f), engine::FadeOut::create(1.5f))));
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    closing_->setPosition(window.width / 2, window.height / 2);
    // Visible but fully transparent until leave() fades it in; a hidden widget would not show
    // however its opacity changed.
    closing_->setVisible(true);
    closing_->setOpacity(0);
    return true;
}

// Replaces the base fade-out: the picture and arrow keep their opacity while the closing picture
// comes in for 1.5 s. The closing picture is not a child of the page button, so the button's
// opacity does not affect it.
void NewGuideFive::leave() {
    auto createCharacter = [this] {
        // The new screen is no guide page, so it gets no page tag; this page is still removed by
        // its own, 105.
        replaceWith(navigator::make("CreateChar"), engine::kNodeTagInvalid);
    };
    if (!isStandIn(closing_)) {  // a stand-in runs no action
        closing_->runAction(engine::Sequence::create(engine::FadeIn::create(1.5f),
                                                     engine::CallFunc::create(createCharacter)));
    } else {
        createCharacter();
    }
}

}  // namespace tova
