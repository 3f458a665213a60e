#include "ui/SceneReader.h"

namespace engine {

namespace {
SceneReader* shared = nullptr;
}  // namespace

SceneReader* SceneReader::getInstance() {
    if (!shared) shared = new SceneReader();
    return shared;
}

void SceneReader::purge() {
    if (shared != this) return;  // a reader already purged
    shared = nullptr;
    delete this;
}

}  // namespace engine
