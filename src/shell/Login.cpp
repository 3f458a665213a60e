#include "shell/Login.h"

#include <random>

#include "actions/IntervalActions.h"
#include "data/TovaData.h"
#include "net/AccountRequests.h"
#include "net/HttpManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/ProtectedStorage.h"
#include "platform/UserDefault.h"
#include "scene/Scene.h"
#include "shell/Register.h"
#include "shell/StartScene.h"
#include "shell/Xuanfu.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/WaitLayer.h"

namespace tova {

// Compares with explicit ranges, so the answer does not depend on the locale: "Ab1" passes, "a_1"
// stops at the underscore, and the bytes of a non-ASCII UTF-8 character fail too. The empty text
// needs its own test because the loop would let it through.
bool isValidAccountText(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// The listener keeps `layer` as a plain pointer, so the layer has to outlive the field's events.
// The two moves are relative and of equal size, so one detach undoes one attach.
void shiftWithKeyboard(engine::Layer* layer, engine::TextField* field, float distance) {
    if (!field) return;
    field->addEventListener(
        [layer, distance](engine::Ref* sender, engine::TextFieldEventType type) {
            auto* typed = static_cast<engine::TextField*>(sender);
            if (type == engine::TextFieldEventType::AttachWithIME) {
                typed->setText("");
                layer->runAction(engine::MoveBy::create(0.225f, engine::Vec2(0, distance)));
            } else if (type == engine::TextFieldEventType::DetachWithIME) {
                layer->runAction(engine::MoveBy::create(0.225f, engine::Vec2(0, -distance)));
            }
        });
}

namespace {
constexpr WidgetAt<engine::TextField> kTextFieldUsername{"img_zhong/TextField_username"};
constexpr WidgetAt<engine::TextField> kTextFieldPassword{"img_zhong/TextField_password"};
constexpr WidgetAt<engine::Button> kBtnReg{"img_zhong/Btn_reg"};
constexpr WidgetAt<engine::Button> kBtnLogin{"img_zhong/Btn_login"};
constexpr WidgetAt<engine::Button> kBtnFastlogin{"img_zhong/Btn_fastlogin"};
constexpr WidgetAt<engine::Label> kLabVer{"img_zhong/img_ver/Lab_ver"};
}  // namespace

const ScreenUses Login::kUses = {
    "Login",
    "tovaui/denglu.csb",
    {
        kTextFieldUsername,
        kTextFieldPassword,
        kBtnReg,
        kBtnLogin,
        kBtnFastlogin,
        kLabVer,
    },
    {1037, 1040, 1041, 1042, 1043, 1044, 1045, 1075},
    {},
};

engine::Scene* Login::scene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(SocketProtocolManager::create());
    if (Login* layer = create()) scene->addChild(layer, 1);
    return scene;
}

Login* Login::create() {
    return engine::createAutoreleased<Login>();
}

Login::Login() : Screen(kUses) {
    observe("refresh_logininfo", &Login::refreshLoginInfo);
    // The server selection on this scene links the connection; its loss leads back to the start.
    observe("to_root_scene", &Login::toRootScene);
}

void Login::toRootScene(engine::Ref*) {
    StartScene::comeBack();
}

bool Login::init() {
    if (!Screen::init() || !buildLayout()) return false;
    username_ = bind(kTextFieldUsername);
    password_ = bind(kTextFieldPassword);
    onTouchEnded(kBtnReg, &Login::jumpToRegCallback);
    onTouchEnded(kBtnLogin, &Login::loginCallback);
    onTouchEnded(kBtnFastlogin, &Login::fastloginCallback);
    version_ = bind(kLabVer);
    version_->setFontSize(0.8f * password_->getFontSize());
    version_->setText(text(1037, std::string("1.2.3")));
    shiftWithKeyboard(this, username_, kKeyboardShift);
    shiftWithKeyboard(this, password_, kKeyboardShift);

    const std::string name = RememberedAccount::name();
    const std::string password = RememberedAccount::password();
    if (!name.empty()) username_->setText(name);
    if (!password.empty()) {
        password_->setText(password);
        if (!name.empty()) sendFirstStartLoginData();
    }
    return true;
}

// The highest index is 35, so the terminating zero of the alphabet is never picked. Equal seeds
// repeat the account within one standard library; another library's uniform_int_distribution may
// pick other characters.
std::string Login::fastLoginAccount(std::time_t seed) {
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::mt19937 generator(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> pick(0, 35);
    std::string account;
    for (int i = 0; i < 8; ++i) account += kAlphabet[pick(generator)];
    return account;
}

void Login::loginCallback(engine::Ref* /*sender*/) {
    const std::string name = username_->getText();
    const std::string password = password_->getText();
    RememberedAccount::remember(name, password);
    sendLoginData();
}

void Login::jumpToRegCallback(engine::Ref* /*sender*/) {
    if (Register* dialog = Register::create()) addChild(dialog);
}

void Login::fastloginCallback(engine::Ref* /*sender*/) {
    sendFastLoginData();
}

void Login::refreshLoginInfo(engine::Ref* /*object*/) {
    TovaData* data = TovaData::getCData();
    const std::string name = data->regUsername;
    const std::string password = data->regPassword;
    if (name != "null") {
        username_->setText(name);
        engine::UserDefault::getInstance()->setStringForKey("username", name);
        engine::UserDefault::getInstance()->flush();
    }
    if (password != "null") {
        password_->setText(password);
        engine::ProtectedStorage::getInstance()->setString("password", password);
    }
}

void Login::sendLoginData() {
    const std::string name = username_->getText();
    const std::string password = password_->getText();
    if (name.empty() || password.empty()) {
        CustomPop::show(text(1045).c_str(), 0);
        return;
    }
    if (!isValidAccountText(name) || !isValidAccountText(password)) {
        CustomPop::show(text(1042).c_str(), 0);
        return;
    }
    onLoginResult(AccountRequests::send(AccountRequests::login(name, password)), false, false);
}

void Login::sendFirstStartLoginData() {
    const std::string name = RememberedAccount::name();
    const std::string password = RememberedAccount::password();
    if (!isValidAccountText(name) || !isValidAccountText(password)) return;
    onLoginResult(AccountRequests::send(AccountRequests::login(name, password)), false, true);
}

void Login::sendFastLoginData() {
    WaitLayer* wait = WaitLayer::create();
    if (wait) addChild(wait, 9999);
    const std::string account = fastLoginAccount(std::time(nullptr));
    RememberedAccount::remember(account, account);
    onLoginResult(AccountRequests::send(AccountRequests::fastLogin(account)), true, false);
    if (wait) wait->removeFromParentAndCleanup(true);
}

void Login::onLoginResult(int result, bool fast, bool quiet) {
    if (result == HttpManager::kAccepted && !TovaData::getCData()->serverList.empty()) {
        showServerSelection();
        return;
    }
    if (quiet) return;
    int textId = 0;
    switch (result) {
        case HttpManager::kAccepted:
            textId = 1075;  // no server that can be entered
            break;
        case HttpManager::kCannotConnect:
            textId = fast ? 1041 : 1044;
            break;
        case HttpManager::kEmptyReply:
        case HttpManager::kBadReply:
            textId = 1041;
            break;
        case HttpManager::kRefused4:
            textId = 1040;
            break;
        case HttpManager::kRefused3:
            textId = fast ? 0 : 1043;
            break;
        case HttpManager::kRefused:
            textId = fast ? 0 : 1040;
            break;
        default:
            break;
    }
    if (textId) CustomPop::show(text(textId).c_str(), 0);
}

void Login::showServerSelection() {
    if (Xuanfu* selection = Xuanfu::create()) addChild(selection);
}

}  // namespace tova
