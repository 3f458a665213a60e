/*
 * Takes a name from a new player, turns away an empty or unfit one with a pop-up, and sends the
 * rest to the server. init binds the text field that the button's handler later reads, so the
 * layout has to be built first. Sending does not change the scene: the answer arrives as a
 * notification the constructor subscribed to, and that handler moves on to the announcement.
 */
#include "shell/CreateChar.h"

#include "actions/IntervalActions.h"
#include "data/TovaData.h"
#include "net/TovaRequests.h"
#include "scene/Director.h"
#include "scene/Transition.h"
#include "shell/Gonggao.h"
#include "shell/Login.h"
#include "shell/StartScene.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"

namespace tova {

bool isValidCharacterName(const std::string& name) {
    // Read as unsigned, the bytes of a UTF-8 character are 0x80 or more and lie outside the
    // refused ranges. An empty name passes, so the sender tests for that itself.
    for (unsigned char c : name)
        if (c == 0x21 || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
            (c >= 0x7B && c <= 0x7E))
            return false;
    return true;
}

namespace {
constexpr WidgetAt<engine::TextField> kTextFieldJueseming{"img_zhong/TextField_jueseming"};
constexpr WidgetAt<engine::Button> kBtnChuangjianjuese{"img_zhong/Btn_chuangjianjuese"};
constexpr WidgetAt<engine::ImageView> kImgFazhen{"img_zhong/Img_fazhen"};
constexpr WidgetAt<engine::ImageView> kImgJuese{"img_zhong/Img_juese"};
}  // namespace

const ScreenUses CreateChar::kUses = {
    "CreateChar",
    "tovaui/chuangjianjuese.csb",
    {
        kTextFieldJueseming,
        kBtnChuangjianjuese,
        kImgFazhen,
        kImgJuese,
    },
    {1017, 1018, 1019},
    {},
};

CreateChar* CreateChar::create() {
    return engine::createAutoreleased<CreateChar>();
}

CreateChar::CreateChar() : Screen(kUses) {
    observe("MSG_CREATECHAR_201", &CreateChar::receiveCreateCharData);
    observe("to_root_scene", &CreateChar::toRootScene);
}

void CreateChar::toRootScene(engine::Ref*) {
    StartScene::comeBack();
}

bool CreateChar::init() {
    if (!Screen::init() || !buildLayout()) return false;
    name_ = bind(kTextFieldJueseming);
    onTouchEnded(kBtnChuangjianjuese, &CreateChar::createCharCallback);
    engine::ImageView* circle = bind(kImgFazhen);
    engine::ImageView* character = bind(kImgJuese);
    if (character) {
        const engine::Vec2 at = character->getPosition();
        // Raises the circle by 40 percent of the character's height: 200 units for a height of
        // 500.
        circle->setPosition(engine::Vec2(at.x, at.y + 0.4f * character->getSize().height));
    }
    // Each 1.2 second step turns 15 degrees, so a full turn takes 28.8 seconds.
    circle->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.2f, -15.0f)));
    shiftWithKeyboard(this, name_, kKeyboardShift);
    return true;
}

void CreateChar::createCharCallback(engine::Ref* /*sender*/) {
    sendCreateCharData();
}

void CreateChar::sendCreateCharData() {
    const std::string name = name_->getText();
    if (name.empty()) {
        CustomPop::show(text(1019).c_str(), 0);
        return;
    }
    if (!isValidCharacterName(name)) {
        CustomPop::show(text(1017).c_str(), 0);
        return;
    }
    // The request's own wait layer covers the screen until the answer; one of the screen's own
    // on top would outlive a refusal, which removes only the request's.
    TovaRequests::send(TovaRequests::createChar(name, text(1018)));
}

void CreateChar::receiveCreateCharData(engine::Ref* /*object*/) {
    engine::Director::getInstance()->replaceScene(
        engine::TransitionCrossFade::create(1.0f, Gonggao::scene()));
}

}  // namespace tova
