#pragma once

#include "ui/Screen.h"

namespace engine {
class Button;
class Label;
class ListView;
class PageView;
enum class PageViewEventType;
}  // namespace engine

namespace tova {

// The story tab's chapter map: one page per chapter's map picture and, below it, the sections of
// the chapter shown with the player's normal progress in each (cleared of all, locked). A section
// opens its stage map (GushiNei) as a child of this layer. Guide step 8 lies over the first
// section.
class GushiWaiNew : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static GushiWaiNew* create();
    GushiWaiNew();
    ~GushiWaiNew() override;
    bool init() override;

    // Refills the section list for chapter `zhang`.
    void initXiaojieList(int zhang);
    void pageViewEvent(engine::Ref* sender, engine::PageViewEventType type);
    void itemTouch(engine::Ref* sender);
    void prevTouch(engine::Ref* sender, engine::TouchEventType type);
    void nextTouch(engine::Ref* sender, engine::TouchEventType type);

    engine::ListView* sectionList() const { return list_; }
    engine::Layer* guideOverlay() const { return guide_; }

private:
    void refreshZhang(engine::Ref* object);
    void guideStep9(engine::Ref* object);
    void applyArrowRule();
    void openSection();

    engine::PageView* pages_ = nullptr;
    engine::ListView* list_ = nullptr;
    engine::Label* title_ = nullptr;
    engine::Button* prev_ = nullptr;
    engine::Button* next_ = nullptr;
    engine::Layer* guide_ = nullptr;  // a child while shown
    size_t lastPage_ = 0;
};

}  // namespace tova
