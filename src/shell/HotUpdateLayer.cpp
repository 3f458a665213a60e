#include "shell/HotUpdateLayer.h"

#include <cstdio>
#include <memory>

#include "data/TovaData.h"
#include "platform/FileUtils.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/Transition.h"
#include "shell/Login.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LoadingBar.h"

namespace tova {

namespace {

// Made on first use and kept for the process; its delegate is the screen now shown.
std::unique_ptr<engine::AssetsManager>& updater() {
    // Held through a plain pointer, so no destructor runs for the updater at process exit.
    static auto* kept = new std::unique_ptr<engine::AssetsManager>();
    return *kept;
}

constexpr WidgetAt<engine::Button> kBtnUpdate{"img_zhong/Btn_update"};
constexpr WidgetAt<engine::Label> kLabelGonggao{"img_zhong/Label_gonggao"};
constexpr WidgetAt<engine::LoadingBar> kPrgJindu{"img_zhong/Prg_jindu"};
constexpr WidgetAt<engine::Label> kLabelJindu{"img_zhong/Label_jindu"};
}  // namespace

const ScreenUses HotUpdateLayer::kUses = {
    "HotUpdateLayer",
    "tovaui/gengxin.csb",
    {
        kBtnUpdate,
        kLabelGonggao,
        kPrgJindu,
        kLabelJindu,
    },
    {1003},
    {},
};

engine::Scene* HotUpdateLayer::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (HotUpdateLayer* layer = create()) scene->addChild(layer);
    return scene;
}

HotUpdateLayer* HotUpdateLayer::create() {
    return engine::createAutoreleased<HotUpdateLayer>();
}

HotUpdateLayer::~HotUpdateLayer() {
    if (updater() && updater()->getDelegate() == this) updater()->setDelegate(nullptr);
}

void HotUpdateLayer::onExit() {
    // A download nobody watches any more would unpack under the next screens' feet.
    if (updater() && updater()->getDelegate() == this) updater()->cancel();
    Screen::onExit();
}

bool HotUpdateLayer::init() {
    if (!Screen::init()) return false;
    createDownloadedDir();
    if (!buildLayout()) return false;
    updateButton_ = bind(kBtnUpdate);
    notice_ = bind(kLabelGonggao);
    progress_ = bind(kPrgJindu);
    status_ = bind(kLabelJindu);
    progress_->setVisible(false);
    status_->setText("");
    text(1003);  // declared: the notice is that text filled with the size
    notice_->setText(TovaData::getCData()->getTextByIdWithIntValue(
        1003, TovaData::getCData()->updatePackageSize));
    onTouchEnded(updateButton_, &HotUpdateLayer::update);
    return true;
}

void HotUpdateLayer::createDownloadedDir() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Gonggao searches this same folder first, so the two names must stay equal or the downloaded
    // files would not be found there.
    downloadDir_ = files->getWritablePath() + "resources";
    if (!files->isDirectoryExist(downloadDir_)) files->createDirectory(downloadDir_);
}

// Addresses and folder are fixed when the updater is built; a later change of accountServerUrl
// does not reach the kept one. The delegate is set on every call, because a kept updater may still
// have an earlier screen's or none.
engine::AssetsManager* HotUpdateLayer::getAssetsManager() {
    if (!updater()) {
        const std::string& base = TovaData::getCData()->accountServerUrl;
        updater() = std::make_unique<engine::AssetsManager>(
            base + "/ResourcesAndroid.zip", base + "/versionAndroid.txt", downloadDir_);
        updater()->setConnectionTimeout(3);
    }
    updater()->setDelegate(this);
    return updater().get();
}

void HotUpdateLayer::update(engine::Ref* /*sender*/) {
    if (updating_) return;
    status_->setText("");
    progress_->setPercent(0);
    progress_->setVisible(true);
    updateButton_->setEnabled(false);
    updateButton_->setVisible(false);
    updating_ = true;
    getAssetsManager()->update();
}

void HotUpdateLayer::onProgress(int percent) {
    char line[20];
    std::snprintf(line, sizeof line, "downloading %d%%", percent);
    status_->setText(line);
    progress_->setPercent(percent);
}

void HotUpdateLayer::onSuccess() {
    status_->setText("download ok");
    engine::Director::getInstance()->replaceScene(
        engine::TransitionFade::create(2.0f, Login::scene()));
}

void HotUpdateLayer::onError(int errorCode) {
    if (errorCode == engine::AssetsManager::kNetwork) status_->setText("network error");
}

}  // namespace tova
