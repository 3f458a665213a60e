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
    static auto* kept = new std::unique_ptr<engine::AssetsManager>();
    return *kept;
}

}  // namespace

const ScreenUses HotUpdateLayer::kUses = {
    "HotUpdateLayer",
    "tovaui/gengxin.csb",
    {
        {"img_zhong/Btn_update", WidgetKind::Button},
        {"img_zhong/Label_gonggao", WidgetKind::Label},
        {"img_zhong/Prg_jindu", WidgetKind::LoadingBar},
        {"img_zhong/Label_jindu", WidgetKind::Label},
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
    if (updater() && updating_) updater()->setDelegate(nullptr);
}

bool HotUpdateLayer::init() {
    if (!Screen::init()) return false;
    createDownloadedDir();
    if (!buildLayout()) return false;
    updateButton_ = bind<engine::Button>("img_zhong/Btn_update");
    notice_ = bind<engine::Label>("img_zhong/Label_gonggao");
    progress_ = bind<engine::LoadingBar>("img_zhong/Prg_jindu");
    status_ = bind<engine::Label>("img_zhong/Label_jindu");
    if (progress_) progress_->setVisible(false);
    if (status_) status_->setText("");
    if (notice_) {
        text(1003);  // declared: the notice is that text filled with the size
        notice_->setText(TovaData::getCData()->getTextByIdWithIntValue(
            1003, TovaData::getCData()->updatePackageSize));
    }
    if (updateButton_) updateButton_->addTouchEventListener(this, &HotUpdateLayer::update);
    return true;
}

void HotUpdateLayer::createDownloadedDir() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    downloadDir_ = files->getWritablePath() + "resources";
    if (!files->isDirectoryExist(downloadDir_)) files->createDirectory(downloadDir_);
}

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

void HotUpdateLayer::update(engine::Ref* /*sender*/, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended || updating_) return;
    if (status_) status_->setText("");
    if (progress_) {
        progress_->setPercent(0);
        progress_->setVisible(true);
    }
    if (updateButton_) {
        updateButton_->setEnabled(false);
        updateButton_->setVisible(false);
    }
    updating_ = true;
    getAssetsManager()->update();
}

void HotUpdateLayer::onProgress(int percent) {
    char line[20];
    std::snprintf(line, sizeof line, "downloading %d%%", percent);
    if (status_) status_->setText(line);
    if (progress_) progress_->setPercent(percent);
}

void HotUpdateLayer::onSuccess() {
    if (status_) status_->setText("download ok");
    engine::Director::getInstance()->replaceScene(
        engine::TransitionFade::create(2.0f, Login::scene()));
}

void HotUpdateLayer::onError(int errorCode) {
    if (errorCode == engine::AssetsManager::kNetwork && status_) status_->setText("network error");
}

}  // namespace tova
