#pragma once

#include <string>
#include <vector>

namespace engine {
class Layer;
class Node;
class Scene;
}  // namespace engine

namespace tova {

// Opens one screen from another by the screen's name, so that no subsystem includes another: the
// preparation opens the partner choice, the partner choice the battle, the result the add-friend
// offer, the stage map the preparation, the last guide page the character creation (and the
// start scene when the connection is lost). What the
// next screen needs travels in the store's cross-screen selections (the stage, the partner, the
// battle's outcome), never as arguments.
//
// The app holds the table of the screens opened this way (navigationRoutes(), defined beside its
// registry of screens in src/shell/), so this folder names no screen itself.
namespace navigator {

// One screen that is opened by name: how its layer is made, and for a screen that lives on a
// scene of its own (the battle) how that scene is made.
struct Route {
    const char* screen;
    engine::Layer* (*makeLayer)();
    engine::Scene* (*makeScene)();  // null when the screen is only ever a layer
};

// A new screen of that name (autoreleased), or null after one log line when no route has the name
// or the screen could not be made.
engine::Layer* make(const std::string& screen);

// Makes the screen and adds it to `parent` at `zOrder`; the screen, or null (logged) when it could
// not be made or there is no parent.
engine::Layer* open(const std::string& screen, engine::Node* parent, int zOrder = 0);

// Pushes the screen's own scene over the running one; false (logged) when the screen has no scene
// of its own or it could not be made.
bool pushScene(const std::string& screen);

// Replaces the running scene with the screen's own scene, through a cross-fade of that many
// seconds when it is above 0; false (logged) as for pushScene.
bool replaceScene(const std::string& screen, float crossFadeSeconds = 0);

}  // namespace navigator

// Every screen that is opened by name; defined by the app (src/shell/).
const std::vector<navigator::Route>& navigationRoutes();

}  // namespace tova
