/*
 * Sets scenes and layers up alike: init() gives the node the director's window size at that
 * moment, then runs Node::init(). A later change of window size is not picked up here.
 */
#include "scene/Scene.h"

#include "scene/Director.h"

namespace engine {

namespace {
void fillWindow(Node* node) {
    node->ignoreAnchorPointForPosition(true);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setContentSize(Director::getInstance()->getWinSize());
}
}  // namespace

Scene::Scene() = default;

Scene* Scene::create() {
    return createAutoreleased<Scene>();
}

bool Scene::init() {
    fillWindow(this);
    return Node::init();
}

Layer::Layer() = default;

Layer* Layer::create() {
    return createAutoreleased<Layer>();
}

bool Layer::init() {
    fillWindow(this);
    return Node::init();
}

void Layer::keyBackClicked() {}

}  // namespace engine
