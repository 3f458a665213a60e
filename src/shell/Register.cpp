/*
 * Checks the three fields of the registration dialog, sends the account request and acts on its
 * result code. sendRegData tests for empty or unequal fields first and for allowed text next, and
 * each failed test ends the attempt before a request is sent. An accepted account is stored in
 * TovaData and then announced; after other results the dialog stays open for another try.
 */
#include "shell/Register.h"

#include "data/TextCopy.h"
#include "data/TovaData.h"
#include "net/AccountRequests.h"
#include "net/HttpManager.h"
#include "platform/NotificationCenter.h"
#include "shell/Login.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/TextField.h"
#include "ui/WaitLayer.h"

namespace tova {

namespace {
constexpr WidgetAt<engine::TextField> kTextFieldUsername{"img_zhong/TextField_username"};
constexpr WidgetAt<engine::TextField> kTextFieldPassword{"img_zhong/TextField_password"};
constexpr WidgetAt<engine::TextField> kTextFieldConfirmPassword{
    "img_zhong/TextField_confirm_password"};
constexpr WidgetAt<engine::Button> kBtnCancel{"img_zhong/Btn_cancel"};
constexpr WidgetAt<engine::Button> kBtnReg{"img_zhong/Btn_reg"};
}  // namespace

// The six numbers are the text ids that sendRegData looks up; a new message there needs its id
// here too.
const ScreenUses Register::kUses = {
    "Register",
    "tovaui/zhuce.csb",
    {
        kTextFieldUsername,
        kTextFieldPassword,
        kTextFieldConfirmPassword,
        kBtnCancel,
        kBtnReg,
    },
    {1028, 1029, 1030, 1031, 1032, 1033},
    {},
};

Register* Register::create() {
    return engine::createAutoreleased<Register>();
}

bool Register::init() {
    if (!Screen::init() || !buildLayout()) return false;
    username_ = bind(kTextFieldUsername);
    password_ = bind(kTextFieldPassword);
    confirm_ = bind(kTextFieldConfirmPassword);
    onTouchEnded(kBtnCancel, &Register::cancelCallback);
    onTouchEnded(kBtnReg, &Register::regCallback);
    for (engine::TextField* field : {username_, password_, confirm_})
        shiftWithKeyboard(this, field, Login::kKeyboardShift);
    return true;
}

void Register::regCallback(engine::Ref* /*sender*/) {
    sendRegData();
}

void Register::cancelCallback(engine::Ref* /*sender*/) {
    removeFromParentAndCleanup(true);
}

void Register::sendRegData() {
    const std::string name = username_->getText();
    const std::string password = password_->getText();
    const std::string confirm = confirm_->getText();
    if (name.empty() || password.empty() || confirm.empty() || confirm != password) {
        // A mismatch decides the text even when a field is empty: password "abc" with no
        // confirmation shows 1033, while an empty name with two equal passwords shows 1032.
        CustomPop::show(text(confirm != password ? 1033 : 1032).c_str(), 0);
        return;
    }
    if (!isValidAccountText(name) || !isValidAccountText(password)) {
        CustomPop::show(text(1028).c_str(), 0);
        return;
    }
    WaitLayer* wait = WaitLayer::create();
    // The high z-order puts the wait layer above the dialog's widgets while the request runs.
    if (wait) addChild(wait, 9999);
    const int result = AccountRequests::send(AccountRequests::reg(name, password));
    if (result == HttpManager::kAccepted) {
        CustomPop::show(text(1029).c_str(), 0);
        TovaData* data = TovaData::getCData();
        // Both values are stored before the notification goes out, so that an observer reading
        // them gets the new ones.
        copyText(data->regUsername, name);
        copyText(data->regPassword, password);
        engine::NotificationCenter::getInstance()->postNotification("refresh_logininfo");
        removeFromParentAndCleanup(true);  // the wait layer goes with the dialog
        return;
    }
    if (result == HttpManager::kRefused) CustomPop::show(text(1030).c_str(), 0);
    if (result == HttpManager::kEmptyReply) CustomPop::show(text(1031).c_str(), 0);
    // The dialog and its typed text remain, so only the wait layer has to go.
    if (wait) wait->removeFromParentAndCleanup(true);
}

}  // namespace tova
