#include "shell/GameApp.h"

#include "cards/TovaCardWidgets.h"
#include "data/PlayerFiles.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/Audio.h"
#include "platform/TextureKey.h"
#include "scene/Director.h"
#include "shell/StartScene.h"
#include "ui/CustomPop.h"
#include "ui/WaitLayer.h"

namespace tova {

bool GameApp::applicationDidFinishLaunching() {
    // Resource folder, writable path and the protected-resource read must be in place before the
    // data store reads the user defaults and the start scene reads its tables.
    const Settings& settings = Settings::get();
    settings.applyToEngine();
    seedDeviceFiles();
    installProtectedResourceDecoder();
    SocketManager::getInstance()->setWaitLayerHook(&WaitLayer::addToRunningScene);
    SocketProtocolManager::setPopUpHook(&CustomPop::show);
    registerCardWidgets();  // layouts place the card widgets by class name

    engine::Director* director = engine::Director::getInstance();
    director->setDepthTest(false);
    director->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FixedWidth);

    TovaData* data = TovaData::getCData();  // builds the store, which reads the music settings
    data->loginSkey.clear();

    for (int part = 0; part < 4; ++part)
        engine::setCompressedTextureKeyPart(part, settings.textureKey[part]);
    director->setAnimationInterval(1.0 / 60);
    if (data->musicOn)
        engine::AudioEngine::getInstance()->playBackgroundMusic("music/mlg.mp3", true);
    engine::setCompressedTexturesPremultiplied(true);

    director->runWithScene(StartScene::scene());
    return true;
}

void GameApp::applicationDidEnterBackground() {
    engine::Director* director = engine::Director::getInstance();
    director->stopAnimation();
    engine::AudioEngine::getInstance()->pauseBackgroundMusic();
    director->pause();
}

void GameApp::applicationWillEnterForeground() {
    engine::Director* director = engine::Director::getInstance();
    director->resume();
    director->startAnimation();
    engine::AudioEngine::getInstance()->resumeBackgroundMusic();
}

}  // namespace tova
