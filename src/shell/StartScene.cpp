/*
 * Shows the opening screen and takes the player through channel login, registration with the
 * server and the update check to the next scene. A tap asks the platform for a login until a token
 * has arrived by notification; a tap after that sends the token. An accepted reply leads to the
 * update check, which chooses between the update scene and the login scene. channelLoggedIn and
 * channelToken_ carry the state between these steps, and init resets both.
 */
#include "shell/StartScene.h"

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Value.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "net/AccountRequests.h"
#include "net/HttpManager.h"
#include "platform/PlatformBridge.h"
#include "scene/Armature.h"
#include "scene/ArmatureDataManager.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/Transition.h"
#include "shell/HotUpdateLayer.h"
#include "shell/Login.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace tova {

namespace {
constexpr WidgetAt<engine::Button> kButtonTap{"Button_tap"};
constexpr WidgetAt<engine::ImageView> kImageBg{"Button_tap/Image_bg"};
constexpr WidgetAt<engine::Label> kLabelTap{"Button_tap/Image_bg/Label_tap"};
}  // namespace

const ScreenUses StartScene::kUses = {
    "StartScene",
    "startscene/startscene.csb",
    {
        kButtonTap,
        kImageBg,
        kLabelTap,
    },
    {1001, 1002, 1040, 1041, 1043, 1044},
    {},
};

engine::Scene* StartScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (StartScene* layer = create()) scene->addChild(layer);
    return scene;
}

void StartScene::comeBack() {
    engine::Director* director = engine::Director::getInstance();
    // Nothing of the game stays below the start scene: a main scene under a battle would go on
    // observing (and one more would stay at each return).
    director->popToRootScene();
    // After the pop one scene is left, and the start scene takes its place, so the stack doesn't
    // grow with each return.
    director->replaceScene(engine::TransitionCrossFade::create(1.0f, StartScene::scene()));
}

StartScene* StartScene::create() {
    return engine::createAutoreleased<StartScene>();
}

StartScene::StartScene() : Screen(kUses) {
    observe("opopopopopopop", &StartScene::channelLoginCallback);
}

bool StartScene::init() {
    if (!Screen::init()) return false;
    // Loaded before text(1001) below, the first text this method asks for.
    readLanguageXml();
    readXinshouyindaoXml();

    if (!buildLayout()) return false;
    tapButton_ = bind(kButtonTap);
    tapBackground_ = bind(kImageBg);
    tapLabel_ = bind(kLabelTap);
    // The title animation gets z-order 2 under the same button, so 4 keeps the invitation in front
    // of it.
    tapBackground_->setZOrder(4);
    // Background and label start invisible and appear only when the blinking begins.
    tapBackground_->setOpacity(0);
    tapLabel_->setText(text(1001));
    tapLabel_->setOpacity(0);

    // The title animation, under the button.
    engine::ArmatureDataManager* armatures = engine::ArmatureDataManager::getInstance();
    // Two texture and plist pairs share one description file; both are registered before the
    // armature is created by name.
    armatures->addArmatureFileInfo("animate/start/start0.pvr.ccz", "animate/start/start0.plist",
                                   "animate/start/start.csb");
    armatures->addArmatureFileInfo("animate/start/start1.pvr.ccz", "animate/start/start1.plist",
                                   "animate/start/start.csb");
    engine::Armature* title = engine::Armature::create("start");
    if (title) {
        title->getAnimation()->playWithIndex(0);
        title->setZOrder(2);
        title->setScale(1);
    }

    if (tapButton_) {
        onTouchEnded(tapButton_, &StartScene::btnTouch);
        if (title) tapButton_->addChild(title);
        // The button fades in untouchable; then the invitation to tap blinks.
        tapButton_->setTouchEnabled(false);
        tapButton_->runAction(engine::Sequence::create(
            engine::FadeIn::create(1.0f), engine::CallFunc::create([this] {
                tapButton_->setTouchEnabled(true);
                // The tag marks a blink that is already running, so a second one isn't laid over
                // it.
                if (tapBackground_->getActionByTag(kBlinkTag)) return;
                for (engine::Widget* blinking : {static_cast<engine::Widget*>(tapBackground_),
                                                 static_cast<engine::Widget*>(tapLabel_)}) {
                    if (!blinking) continue;
                    // One round takes 1.5 seconds: 0.5 fading in, 0.5 standing, 0.5 fading out.
                    // The action is created inside the loop because one action object drives one
                    // target at a time.
                    engine::Action* blink = engine::RepeatForever::create(engine::Sequence::create(
                        engine::FadeIn::create(0.5f), engine::DelayTime::create(0.5f),
                        engine::FadeOut::create(0.5f)));
                    blink->setTag(kBlinkTag);
                    blinking->runAction(blink);
                }
            })));
    } else if (title) {
        // Without the button the title hangs on the layer itself.
        addChild(title);
    }

    setKeypadEnabled(true);
    // The flag lives in the shared TovaData and outlasts this layer, while the token belongs to
    // the layer. Resetting both keeps a new start screen from sending an empty token under an old
    // flag.
    TovaData::getCData()->channelLoggedIn = false;
    channelToken_.clear();
    return true;
}

void StartScene::readLanguageXml() {
    loadLanguageTable();
}

void StartScene::readXinshouyindaoXml() {
    loadGuideTalkTable();
}

void StartScene::channelLoginCallback(engine::Ref* token) {
    auto* text = dynamic_cast<engine::String*>(token);
    // The token is stored before the flag is set, so a tap that sees the flag also finds the
    // token.
    channelToken_ = text ? text->getCString() : "";
    TovaData::getCData()->channelLoggedIn = true;
}

void StartScene::btnTouch(engine::Ref* /*sender*/) {
    // The first branch needs the token's arrival; the login request itself sends nothing to the
    // server, so the player taps once more afterwards.
    if (TovaData::getCData()->channelLoggedIn)
        sendChannelRegData(channelToken_);
    else
        PlatformBridge::changeLogin(false);
}

void StartScene::sendChannelRegData(const std::string& token) {
    TovaData* data = TovaData::getCData();
    const int result = AccountRequests::send(AccountRequests::channelReg(token));
    int textId = 0;
    // Several codes share a text: an empty and a bad reply both show 1041. A code not listed
    // returns without a pop-up, so the initial textId 0 is never looked up.
    switch (result) {
        case HttpManager::kAccepted:
            // A missing channelUser skips the hand-over to the platform but not the move to the
            // next scene.
            if (const ChannelUserInfo* user = data->playerInfo->channelUser)
                PlatformBridge::setQihooUserInfo(user->uId, user->uName, user->uSex, user->uArea);
            // The argument has no effect, since the parameter is unused and the update check
            // starts at once.
            JumpToNextScene(0.2f);
            return;
        case HttpManager::kCannotConnect:
            textId = 1044;
            break;
        case HttpManager::kEmptyReply:
        case HttpManager::kBadReply:
            textId = 1041;
            break;
        case HttpManager::kRefused4:
        case HttpManager::kRefused:
            textId = 1040;
            break;
        case HttpManager::kRefused3:
            textId = 1043;
            break;
        default:
            return;
    }
    CustomPop::show(text(textId).c_str(), 0);
}

void StartScene::JumpToNextScene(float /*delay*/) {
    const int update = HttpManager::getInstance()->checkUpdate();
    // A result of -1 shows text 1002 and stays on this screen, where another tap can try again. 0
    // leads to the login scene, and any other value to the update scene.
    if (update == -1) {
        CustomPop::show(text(1002).c_str(), 0);
        return;
    }
    engine::Scene* next = update != 0 ? HotUpdateLayer::scene() : Login::scene();
    engine::Director::getInstance()->replaceScene(engine::TransitionCrossFade::create(1.0f, next));
}

}  // namespace tova
