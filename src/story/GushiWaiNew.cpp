/*
 * Fills a pager with one map page for each chapter and a list with the sections of the current
 * chapter. The chapter is kept in TovaData's curZhangId, not here: a swipe moves it by one and
 * refills the list from it. A tap on a section stores its id in curJieId and lays a GushiNei over
 * this layer, so both selections must be set before openSection() runs. The beginner's guide takes
 * the same path, through an overlay on the first section and then the MSG_XSYD_9 notification.
 */
#include "story/GushiWaiNew.h"

#include <string>

#include "base/Array.h"
#include "base/Value.h"
#include "data/TableRow.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "story/GushiNei.h"
#include "story/StoryProgress.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

namespace tova {

namespace {

constexpr WidgetAt<engine::ListView> kListXiaojie{"panel_zhongtu/Image_di/List_xiaojie"};
constexpr WidgetAt<engine::Button> kBtnPrev{"panel_tou/btn_prev"};
constexpr WidgetAt<engine::Button> kBtnNext{"panel_tou/btn_next"};
constexpr WidgetAt<engine::Label> kLabZhangjieming{"panel_tou/img_zhangjiedi/lab_zhangjieming"};
constexpr WidgetAt<engine::PageView> kPageViewDitu{"panel_tou/PageView_ditu"};
constexpr WidgetAt<engine::Layout> kPanelMuban{"Panel_muban"};
constexpr WidgetAt<engine::Button> kBtnItembg{"Panel_muban/btn_itembg"};
constexpr WidgetAt<engine::Label> kLabGuanqiaming{"Panel_muban/lab_guanqiaming"};
constexpr WidgetAt<engine::ImageView> kImgStatus{"Panel_muban/img_status"};
constexpr WidgetAt<engine::Label> kLabJindu{"Panel_muban/lab_jindu"};
}  // namespace

const ScreenUses GushiWaiNew::kUses = {
    "GushiWaiNew",
    "gushi0/gushi0.csb",
    {
        kListXiaojie,
        kBtnPrev,
        kBtnNext,
        kLabZhangjieming,
        kPageViewDitu,
        kPanelMuban,
        // The row's parts, looked up again in each copy.
        kBtnItembg,
        kLabGuanqiaming,
        kImgStatus,
        kLabJindu,
    },
    {1006},  // the chapter title
    {},
};

GushiWaiNew* GushiWaiNew::create() {
    return engine::createAutoreleased<GushiWaiNew>();
}

GushiWaiNew::~GushiWaiNew() = default;

// Both notifications can lead to work on the widgets: refresh_zhang refills the list for the
// current chapter, and MSG_XSYD_9 lifts the guide overlay and opens section 1.
GushiWaiNew::GushiWaiNew() : Screen(kUses) {
    observe("refresh_zhang", &GushiWaiNew::refreshZhang);
    observe("MSG_XSYD_9", &GushiWaiNew::guideStep9);
}

bool GushiWaiNew::init() {
    if (!Screen::init()) return false;
    TovaData* data = TovaData::getCData();
    // Stored before anything else is built, because the page loop, the range check on the opening
    // page and the arrow rule all read it from the shared data.
    data->maxZhangId = data->getMaxZhangId();

    if (!buildLayout()) return false;
    list_ = bind(kListXiaojie);
    prev_ = bind(kBtnPrev);
    next_ = bind(kBtnNext);
    title_ = bind(kLabZhangjieming);
    pages_ = bind(kPageViewDitu);
    // The template is the list's item model only; it is not drawn itself.
    if (auto* model = bind(kPanelMuban)) {
        // The parts are bound while the template still hangs under the layout root, where these
        // full paths start. The results are dropped; the copies find their own parts by bare name
        // in initXiaojieList().
        for (const char* part : {"Panel_muban/btn_itembg", "Panel_muban/lab_guanqiaming",
                                 "Panel_muban/img_status", "Panel_muban/lab_jindu"})
            bind<engine::Widget>(part);
        list_->setItemModel(model);
        model->removeFromParentAndCleanup(false);
    }

    // Chapters count from 1 and pages from 0, so chapter 3 is page 2. The pages must be added in
    // chapter order for that to hold.
    for (int zhang = 1; zhang <= data->maxZhangId; ++zhang) {
        engine::Layout* page = engine::Layout::create();
        page->setSize(pages_->getSize());
        engine::ImageView* map = engine::ImageView::create("map" + std::to_string(zhang) + ".png",
                                                           engine::TextureSource::Frame);
        map->setPosition(engine::Vec2(pages_->getSize().width / 2, pages_->getSize().height / 2));
        page->addChild(map);
        pages_->addPage(page);
    }
    // The map opens on the chapter the list shows, so page and list agree from the start.
    if (data->curZhangId >= 1 && data->curZhangId <= data->maxZhangId)
        pages_->scrollToPage(static_cast<size_t>(data->curZhangId - 1));
    // Taken before the listener is attached, so the first event is compared with the opening page
    // and not with the default 0.
    lastPage_ = pages_->getCurPageIndex();
    pages_->addEventListener(this, &GushiWaiNew::pageViewEvent);
    prev_->addTouchEventListener(this, &GushiWaiNew::prevTouch);
    next_->addTouchEventListener(this, &GushiWaiNew::nextTouch);
    applyArrowRule();

    initXiaojieList(data->curZhangId);

    // The overlay needs the first section's button, so it can only be laid once the list is
    // filled. With an empty list no guide is shown.
    if (data->isXinshou && list_->getItem(0)) {
        engine::Widget* first = list_->getItem(0)->getChildByName("btn_itembg");
        guide_ = Xinshouyindao::layOver(
            this, first,
            [this](engine::Ref* sender, engine::TouchEventType type) {
                if (type == engine::TouchEventType::Ended) itemTouch(sender);
            },
            8);
    }
    return true;
}

// With a single chapter there is nowhere to page to, so both arrows are hidden and disabled.
// Nothing here shows them again.
void GushiWaiNew::applyArrowRule() {
    if (TovaData::getCData()->maxZhangId != 1) return;
    for (engine::Button* arrow : {prev_, next_}) {
        if (!arrow) continue;
        arrow->setEnabled(false);
        arrow->setVisible(false);
    }
}

// Only the direction of the swipe counts: going from page 1 to page 3 asks turnChapter() for one
// step forward. The list is refilled only when that call reports success, while lastPage_ follows
// the pager either way.
void GushiWaiNew::pageViewEvent(engine::Ref*, engine::PageViewEventType) {
    TovaData* data = TovaData::getCData();
    const size_t current = pages_->getCurPageIndex();
    // The chapter moves by one per event, whatever the distance between the pages.
    if (current != lastPage_ && data->turnChapter(current > lastPage_))
        initXiaojieList(data->curZhangId);
    applyArrowRule();
    lastPage_ = current;
}

// Rebuilds the list from nothing, so a refill needs no undoing of earlier locks or hidden badges.
// The title is set first and changes even when there is no item model to build rows from.
void GushiWaiNew::initXiaojieList(int zhang) {
    TovaData* data = TovaData::getCData();
    title_->setText(data->getTextByIdWithIntValue(1006, zhang));
    list_->removeAllItems();
    if (!list_->getItemModel()) return;
    engine::Array* sections = data->getFbZhangJieInfoById(zhang, 0);
    // Only the normal progress drives the list.
    const FbJindu reached = storyProgress(0);
    for (const engine::Ref* section : *sections) {
        const int jie = rowInt(section, "jie_id");
        // The count before the insertion is the index of the new last row, which keeps the rows in
        // table order.
        const size_t index = list_->getItems().size();
        list_->insertDefaultItem(index);
        engine::Widget* item = list_->getItem(index);
        if (!item) continue;
        auto* background = item->getChildByName<engine::Button>("btn_itembg");
        auto* name = item->getChildByName<engine::Label>("lab_guanqiaming");
        auto* status = item->getChildByName<engine::ImageView>("img_status");
        auto* progress = item->getChildByName<engine::Label>("lab_jindu");
        if (background) {
            // The tag carries the section id to itemTouch(), which has no other way to know which
            // row was tapped.
            background->setTag(jie);
            onTouchEnded(background, &GushiWaiNew::itemTouch);
        }
        if (name) name->setText(rowText(section, "desc"));
        const int total = static_cast<int>(data->getFbJieInfoById(zhang, jie, 0)->count());
        if (status) status->loadTexture("new.png", engine::TextureSource::Frame);

        int cleared = 0;
        // With progress at chapter 2, section 3, stage 4 and five stages in each section, section
        // 2 reads 5-5, section 3 reads 3-5 and section 4 reads 0-5 and is locked.
        switch (storyPlace(zhang, jie, reached)) {
            case StoryPlace::Before:
                cleared = total;
                break;
            case StoryPlace::At:
                // guan is the next stage to play, counted from 1, so the stages cleared are one
                // fewer.
                cleared = reached.guan - 1;
                break;
            case StoryPlace::After:
                // A locked row stays in the list but is dimmed, takes no touch and loses its
                // badge; its count remains 0.
                if (background) {
                    background->setBright(false);
                    background->setTouchEnabled(false);
                }
                if (status) status->setVisible(false);
                break;
        }
        // Comparing the counts also covers the section the player stands in: with five stages,
        // guan 6 gives 5 cleared and the clear badge.
        if (cleared == total && status)
            status->loadTexture("clear.png", engine::TextureSource::Frame);
        if (progress) progress->setText(std::to_string(cleared) + "-" + std::to_string(total));
    }
}

// The sender must be a node whose tag is a section id. Anything else is ignored and leaves
// curJieId as it was.
void GushiWaiNew::itemTouch(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    TovaData::getCData()->curJieId = button->getTag();
    openSection();
}

void GushiWaiNew::openSection() {
    if (GushiNei* stages = GushiNei::create()) addChild(stages);
}

// The arrows only show the way: paging is by swiping the map.
void GushiWaiNew::prevTouch(engine::Ref*, engine::TouchEventType) {}
void GushiWaiNew::nextTouch(engine::Ref*, engine::TouchEventType) {}

void GushiWaiNew::refreshZhang(engine::Ref*) {
    initXiaojieList(TovaData::getCData()->curZhangId);
}

// The overlay is lifted before the stage map is added. Section 1 is set here because no row was
// tapped to supply the id.
void GushiWaiNew::guideStep9(engine::Ref*) {
    Xinshouyindao::lift(this, guide_);
    TovaData::getCData()->curJieId = 1;
    openSection();
}

}  // namespace tova
