#include "shell/Gonggao.h"

#include "actions/IntervalActions.h"
#include "data/Settings.h"
#include "data/TableLoader.h"
#include "data/TextCopy.h"
#include "data/TextUtils.h"
#include "data/TovaData.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "net/TovaRequests.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/Transition.h"
#include "shell/MainScene.h"
#include "shell/StartScene.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/WaitLayer.h"

namespace tova {

namespace {

// One link of the loading chain: the request that follows an answer, and the progress it sets.
void nextLink(Gonggao* screen, int percent, Request (*next)()) {
    // The next request goes out before the bar moves: at 100 the bar hands over at once.
    if (next) {
        Request request = next();
        request.withWaitLayer = false;
        TovaRequests::send(request);
    }
    screen->linkSent();
    screen->sendNotificationPercent(percent);
}

constexpr WidgetAt<engine::Label> kLabelGonggao{"img_zhong/Label_gonggao"};
constexpr WidgetAt<engine::Button> kBtnOk{"img_zhong/Btn_ok"};
constexpr WidgetAt<engine::ImageView> kImageGonggaobg{"Image_gonggaobg"};
constexpr WidgetAt<engine::Label> kLabelGonggaotitle{"Image_gonggaobg/Label_gonggaotitle"};
constexpr WidgetAt<engine::ImageView> kImagePrgbg{"Image_prgbg"};
constexpr WidgetAt<engine::ImageView> kImagePrg{"Image_prgbg/Image_prg"};
constexpr WidgetAt<engine::ImageView> kImageBaidi{"Image_baidi"};
constexpr WidgetAt<engine::Label> kLabelLoading{"Label_loading"};
}  // namespace

const ScreenUses Gonggao::kUses = {
    "Gonggao",
    "tovaui/gonggao.csb",
    {
        kLabelGonggao,
        kBtnOk,
        kImageGonggaobg,
        kLabelGonggaotitle,
        kImagePrgbg,
        kImagePrg,
        kImageBaidi,
        kLabelLoading,
    },
    {},
    {},
};

engine::Scene* Gonggao::scene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(SocketProtocolManager::create());
    // If the layer cannot be created, the scene is still returned and holds only the dispatcher.
    if (Gonggao* layer = create()) scene->addChild(layer);
    return scene;
}

Gonggao* Gonggao::create() {
    return engine::createAutoreleased<Gonggao>();
}

Gonggao::Gonggao() : Screen(kUses) {
    observe("MSG_GETPROPINFO_212", &Gonggao::receiveGetPropInfoData);
    observe("MSG_GETMATERIAL_217", &Gonggao::receiveGetMaterialInfoData);
    observe("MSG_GETEQUIPINFO_213", &Gonggao::receiveGetEquipInfoData);
    observe("MSG_GETALLCARD_214", &Gonggao::receiveGetAllCardData);
    observe("MSG_GETJINDU_215", &Gonggao::receiveGetJinduData);
    observe("MSG_GETCHARINFO_211", &Gonggao::receiveGetCharInfoData);
    observe("MSG_STORELIST_301", &Gonggao::receiveGetStoreListData);
    observe("MSG_GETTRANSITINFO_219", &Gonggao::receiveGetTransitInfoData);
    observe("MSG_GETSOCIALCARDINFO_220", &Gonggao::receiveGetSocialCardData);
    observe("MSG_GETDIAMONDLIST_304", &Gonggao::receiveGetDiamondListData);
    observe("to_root_scene", &Gonggao::toRootScene);
}

void Gonggao::toRootScene(engine::Ref*) {
    StartScene::comeBack();
}

void Gonggao::linkSent() {
    waitedSeconds_ = 0;
    linkSentAt_ = std::chrono::steady_clock::now();
}

void Gonggao::watchLoading(float dt) {
    if (left_) {
        unschedule(&Gonggao::watchLoading);
        return;
    }
    if (CustomPop* pop = CustomPop::currentPop) {
        // Nothing of the chain goes on after a refusal; the pop-up's closing is the way on.
        pop->leadToStartScene();
        return;
    }
    waitedSeconds_ += dt;
    if (!WaitLayer::isAnswerOverdue(waitedSeconds_, linkSentAt_)) return;
    unschedule(&Gonggao::watchLoading);
    engine::log("Gonggao: no answer to the loading within %d ms", Settings::get().answerTimeoutMs);
    SocketManager::getInstance()->answerOverdue();
}

bool Gonggao::init() {
    if (!Screen::init()) return false;
    TovaData* data = TovaData::getCData();
    copyText(resourceDir_, data->resourceDir);

    // A file of the resource update overrides the packaged one of the same name.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    const std::string updates = files->getWritablePath() + "resources/";
    if (paths.empty() || paths.front() != updates) paths.insert(paths.begin(), updates);
    files->setSearchPaths(paths);

    tables_ = tableLoadList();
    readAllXmls();

    if (!buildLayout()) return false;
    announcement_ = bind(kLabelGonggao);
    announcement_->setText(transformStrWithPattern(data->gonggaoContent, '.'));
    ok_ = static_cast<engine::Button*>(onTouchEnded(kBtnOk, &Gonggao::okCallback));
    noticeBackground_ = bind(kImageGonggaobg);
    bind(kLabelGonggaotitle);
    progressBackground_ = bind(kImagePrgbg);
    progressBar_ = bind(kImagePrg);
    base_ = bind(kImageBaidi);
    loading_ = bind(kLabelLoading);
    return true;
}

void Gonggao::readAllXmls() {
    loadAllTables();
}

void Gonggao::okCallback(engine::Ref* /*sender*/) {
    // The button is disabled by the first tap; a second one on the same frame changes nothing.
    if (ok_ && !ok_->isEnabled()) return;
    showLoadingPanel();
    Request first = TovaRequests::getPropInfo();
    first.withWaitLayer = false;
    TovaRequests::send(first);
    linkSent();
    schedule(&Gonggao::watchLoading, 0);
}

void Gonggao::showLoadingPanel() {
    progressBackground_->setVisible(true);
    loading_->setVisible(true);
    base_->setScaleY(0.4f);
    noticeBackground_->setVisible(false);
    announcement_->setVisible(false);
    if (ok_) ok_->setEnabled(false);
}

void Gonggao::sendNotificationPercent(int percent) {
    progress_ = percent;
    progressBar_->runAction(engine::ScaleTo::create(0.2f, percent / 100.0f, 1.0f));
    if (percent == 100) jumpIntoShouyeScene();
}

void Gonggao::jumpIntoShouyeScene() {
    // Should the last answer arrive again while this screen is still alive, for example during the
    // 1.5 s fade, the flag stops a second main scene from being built.
    if (left_) return;
    left_ = true;
    engine::Director::getInstance()->replaceScene(
        engine::TransitionFade::create(1.5f, MainScene::scene()));
}

// The notification's object is ignored in all these handlers; the arrival alone moves the chain. A
// link added or removed shifts the percentages after it, and the last must still be 100.
void Gonggao::receiveGetPropInfoData(engine::Ref*) {
    nextLink(this, 10, &TovaRequests::getMaterialInfo);
}
void Gonggao::receiveGetMaterialInfoData(engine::Ref*) {
    nextLink(this, 20, &TovaRequests::getEquipInfo);
}
void Gonggao::receiveGetEquipInfoData(engine::Ref*) {
    nextLink(this, 30, &TovaRequests::getAllCard);
}
void Gonggao::receiveGetAllCardData(engine::Ref*) {
    nextLink(this, 40, &TovaRequests::getJindu);
}
void Gonggao::receiveGetJinduData(engine::Ref*) {
    nextLink(this, 50, &TovaRequests::getCharInfo);
}
void Gonggao::receiveGetCharInfoData(engine::Ref*) {
    nextLink(this, 60, &TovaRequests::getStoreList);
}
void Gonggao::receiveGetStoreListData(engine::Ref*) {
    nextLink(this, 70, &TovaRequests::getTransitInfo);
}
void Gonggao::receiveGetTransitInfoData(engine::Ref*) {
    nextLink(this, 80, &TovaRequests::getSocialCard);
}
void Gonggao::receiveGetSocialCardData(engine::Ref*) {
    nextLink(this, 90, &TovaRequests::getDiamondList);
}
// With no next request, nextLink only moves the bar, and the 100 leads straight to the main scene.
void Gonggao::receiveGetDiamondListData(engine::Ref*) {
    nextLink(this, 100, nullptr);
}

}  // namespace tova
