#include "shell/StartScene.h"

#include "data/TableLoader.h"
#include "scene/Scene.h"

namespace tova {

engine::Scene* StartScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (StartScene* layer = create()) scene->addChild(layer);
    return scene;
}

StartScene* StartScene::create() {
    return engine::createAutoreleased<StartScene>();
}

bool StartScene::init() {
    if (!engine::Layer::init()) return false;
    readLanguageXml();
    readXinshouyindaoXml();
    return true;
}

void StartScene::readLanguageXml() {
    loadLanguageTable();
}

void StartScene::readXinshouyindaoXml() {
    loadGuideTalkTable();
}

}  // namespace tova
