#pragma once

#include "ui/Screen.h"

namespace engine {
class TextField;
}

namespace tova {

// The registration dialog over the login screen: name, password and its confirmation. An
// accepted registration fills the login screen's fields ("refresh_logininfo") and closes.
class Register : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Register* create();
    Register() : Screen(kUses) {}
    bool init() override;

    void regCallback(engine::Ref* sender);
    void cancelCallback(engine::Ref* sender);
    void sendRegData();

private:
    engine::TextField* username_ = nullptr;
    engine::TextField* password_ = nullptr;
    engine::TextField* confirm_ = nullptr;
};

}  // namespace tova
