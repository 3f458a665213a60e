/*
 * Looks a screen name up in navigationRoutes() and runs the maker function found there. A layer is
 * returned or added to a parent, and a scene goes to the director. Each failure is logged where it
 * is found, so callers only test the result.
 */
#include "ui/Navigator.h"

#include "platform/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/Transition.h"

namespace tova::navigator {

namespace {

// The scan takes the first route with the name, so a later duplicate is never reached.
const Route* find(const std::string& screen) {
    for (const Route& route : navigationRoutes())
        if (screen == route.screen) return &route;
    engine::log("navigator: no screen \"%s\" is opened by name", screen.c_str());
    return nullptr;
}

engine::Scene* makeScene(const std::string& screen) {
    const Route* route = find(screen);
    if (!route) return nullptr;
    // A route without a scene maker and a maker that returns null end the same way, in one log
    // line and null.
    engine::Scene* scene = route->makeScene ? route->makeScene() : nullptr;
    if (!scene) engine::log("navigator: screen \"%s\" has no scene of its own", screen.c_str());
    return scene;
}

}  // namespace

engine::Layer* make(const std::string& screen) {
    const Route* route = find(screen);
    if (!route) return nullptr;
    engine::Layer* layer = route->makeLayer ? route->makeLayer() : nullptr;
    if (!layer) engine::log("navigator: screen \"%s\" could not be made", screen.c_str());
    return layer;
}

engine::Layer* open(const std::string& screen, engine::Node* parent, int zOrder) {
    // Checked before make(), so no screen is built that could not be added.
    if (!parent) {
        engine::log("navigator: screen \"%s\" has no parent to open on", screen.c_str());
        return nullptr;
    }
    engine::Layer* layer = make(screen);
    if (layer) parent->addChild(layer, zOrder);
    return layer;
}

bool pushScene(const std::string& screen) {
    engine::Scene* scene = makeScene(screen);
    if (scene) engine::Director::getInstance()->pushScene(scene);
    return scene;
}

bool replaceScene(const std::string& screen, float crossFadeSeconds) {
    engine::Scene* scene = makeScene(screen);
    if (!scene) return false;
    // The transition wraps the new scene and is itself handed to the director.
    if (crossFadeSeconds > 0) scene = engine::TransitionCrossFade::create(crossFadeSeconds, scene);
    engine::Director::getInstance()->replaceScene(scene);
    return true;
}

}  // namespace tova::navigator
