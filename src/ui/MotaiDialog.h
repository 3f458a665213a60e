#pragma once

#include <functional>

#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
class Layout;
}  // namespace engine

namespace tova {

// The two-button confirmation dialog. Either button plays the closing animation, then calls the
// stored callback with the pressed button (told apart by its tag) and removes the dialog.
class MotaiDialog : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static MotaiDialog* create();
    MotaiDialog() : Screen(kUses) {}
    bool init() override;
    ~MotaiDialog() override;

    void setContentText(const char* text);
    // The target is not retained: it is the screen that holds the dialog.
    template <class T>
    void setCallbackFunc(T* target, void (T::*callback)(engine::Node*)) {
        target_ = target;
        callback_ = [target, callback](engine::Node* button) { (target->*callback)(button); };
    }
    void buttonTouchEvent(engine::Ref* sender, engine::TouchEventType type);
    void cleanThisDialog();

private:
    engine::ImageView* frame_ = nullptr;
    engine::Layout* panel_ = nullptr;
    engine::Button* confirm_ = nullptr;
    engine::Button* cancel_ = nullptr;
    engine::ImageView* textBackground_ = nullptr;
    engine::Label* text_ = nullptr;
    engine::Ref* target_ = nullptr;
    std::function<void(engine::Node*)> callback_;
    bool closing_ = false;  // a button was pressed: the dialog is on its way out
};

}  // namespace tova
