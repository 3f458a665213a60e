#pragma once

#include <ctime>
#include <string>

#include "data/RememberedAccount.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class Label;
class Scene;
class TextField;
enum class TextFieldEventType;
}  // namespace engine

namespace tova {

// Not empty, and every byte an ASCII digit or letter: the rule for account names and passwords.
bool isValidAccountText(const std::string& text);

// Moves `layer` up by `distance` over 0.225 s while one of its text fields holds the keyboard,
// and back down when it lets it go; a field that takes the keyboard is cleared.
void shiftWithKeyboard(engine::Layer* layer, engine::TextField* field, float distance);

// The login screen: name and password, registration, the one-tap fast login, and the automatic
// login with the remembered account. A login that the account service accepts opens the server
// selection (Xuanfu) over it.
class Login : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr float kKeyboardShift = 250;

    // The dispatcher first, then the login layer at z-order 1.
    static engine::Scene* scene();
    static Login* create();
    Login();
    bool init() override;
    // A lost connection's pop-up closed: back to the start scene, to log in again.
    void toRootScene(engine::Ref* object);

    // The account a fast login makes up: eight characters of 0-9 and a-z from a generator seeded
    // with `seed` (the clock second), so two fast logins in one second share the account.
    static std::string fastLoginAccount(std::time_t seed);

    void loginCallback(engine::Ref* sender);
    void jumpToRegCallback(engine::Ref* sender);
    void fastloginCallback(engine::Ref* sender);
    // Observer of "refresh_logininfo": a registration filled in its account.
    void refreshLoginInfo(engine::Ref* object);

    void sendLoginData();
    // The automatic login with the remembered account: silent unless it is accepted.
    void sendFirstStartLoginData();
    void sendFastLoginData();

private:
    // Adds the server selection when `result` is 1, or else the pop-up of the refusal (its text
    // by result code, as the login or the fast login names them); nothing when `quiet`.
    void onLoginResult(int result, bool fast, bool quiet);
    void showServerSelection();

    engine::TextField* username_ = nullptr;
    engine::TextField* password_ = nullptr;
    engine::Label* version_ = nullptr;
};

}  // namespace tova
