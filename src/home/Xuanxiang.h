#pragma once

#include "ui/Screen.h"

namespace tova {

// The options tab: friends, settings, log-out (after a confirmation) and the daily sign-in.
class Xuanxiang : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kDialogTag = 161;
    static constexpr int kConfirmTag = 111;  // the dialog's confirm button

    static Xuanxiang* create();
    Xuanxiang() : Screen(kUses) {}
    bool init() override;

    void haoyouTouch(engine::Ref* sender);
    void shezhiTouch(engine::Ref* sender);
    void tuichuTouch(engine::Ref* sender);
    void qiandaoTouch(engine::Ref* sender);
    // The log-out dialog's answer, with the button pressed.
    void changeToMainScene(engine::Node* button);
};

}  // namespace tova
