/*
 * Builds a node anchored at its centre that records the effect's file name as given; nothing here
 * opens the file.
 */
#include "scene/ParticleSystem.h"

namespace engine {

ParticleSystem* ParticleSystem::create(const std::string& fileName) {
    auto* system = new ParticleSystem();
    return autoreleasedOrNull(system, system->initWithFile(fileName));
}

bool ParticleSystem::initWithFile(const std::string& fileName) {
    if (!init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    fileName_ = fileName;
    return true;
}

}  // namespace engine
