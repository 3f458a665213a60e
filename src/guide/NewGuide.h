#pragma once

#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Scene;
}  // namespace engine

namespace tova {

// The five opening story pages a new player sees before creating a character. Each page is a
// full-window picture button: it fades in, then its arrow appears and bobs, and only then a tap
// turns the page. Pages 1 to 4 fade out and put the next page on the scene (tags 101 ... 105, the
// old page removed by its tag); page 5 fades its closing picture in and hands over to the
// character creation. The entrance takes 3.5 s (page 4: 3.9 s); a tap before it ends is lost, so
// a script waits that long on each page before it taps "Button_Img".
//
// The first page lives on a scene of its own with the protocol dispatcher (scene()); it keeps the
// heartbeat going, as every page does.
class NewGuide : public Screen<HeartbeatLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kFirstPageTag = 101;

    // The dispatcher and the first page (tag 101).
    static engine::Scene* scene();
    static NewGuide* create();
    NewGuide() : NewGuide(kUses, 1) {}
    ~NewGuide() override;
    bool init() override;

    int getPage() const { return page_; }
    // True once the entrance is over and the page takes its tap.
    bool isWaitingForTap() const;
    // A lost connection's pop-up closed: back to the start scene, to log in again.
    void toRootScene(engine::Ref* object);

protected:
    NewGuide(const ScreenUses& uses, int page) : Screen(uses), page_(page) {}

    // The picture is in: what appears before the arrow (page 4: the eye), then the arrow.
    virtual void pictureShown();
    // The page was tapped: what leads away from it.
    virtual void leave();
    void showArrow();
    // Puts `next` on this page's scene in its place.
    void replaceWith(engine::Layer* next, int nextTag);

    engine::Button* buttonImg_ = nullptr;
    engine::ImageView* picture_ = nullptr;
    engine::ImageView* arrow_ = nullptr;

private:
    void pageTouch(engine::Ref* sender);

    int page_ = 1;
    bool leaving_ = false;
};

class NewGuideTwo : public NewGuide {
public:
    static const ScreenUses kUses;
    static NewGuideTwo* create();
    NewGuideTwo() : NewGuide(kUses, 2) {}
    ~NewGuideTwo() override;
    bool init() override;
};

class NewGuideThree : public NewGuide {
public:
    static const ScreenUses kUses;
    static NewGuideThree* create();
    NewGuideThree() : NewGuide(kUses, 3) {}
    ~NewGuideThree() override;
    bool init() override;
};

// The eye opens before the arrow appears.
class NewGuideFour : public NewGuide {
public:
    static const ScreenUses kUses;
    static NewGuideFour* create();
    NewGuideFour() : NewGuide(kUses, 4) {}
    ~NewGuideFour() override;
    bool init() override;

protected:
    void pictureShown() override;

private:
    engine::ImageView* eye_ = nullptr;
};

// A blinking star; the tap fades the closing picture in and opens the character creation.
class NewGuideFive : public NewGuide {
public:
    static const ScreenUses kUses;
    static NewGuideFive* create();
    NewGuideFive() : NewGuide(kUses, 5) {}
    ~NewGuideFive() override;
    bool init() override;

protected:
    void leave() override;

private:
    engine::ImageView* star_ = nullptr;
    engine::ImageView* closing_ = nullptr;
};

}  // namespace tova
