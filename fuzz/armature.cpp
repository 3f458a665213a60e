// Armature files: an arbitrary skeleton file is loaded, an armature made from every skeleton it
// named, the data dropped again.
#include "scene/Armature.h"

#include "FuzzSupport.h"
#include "base/Ref.h"
#include "scene/ArmatureDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = tova::fuzz::writeScratch("skeleton.ExportJson", data, size);
    engine::ArmatureDataManager* manager = engine::ArmatureDataManager::getInstance();
    manager->addArmatureFileInfo(path);
    for (const char* name : {"hero", "boss", "a", ""}) {
        if (auto armatureData = manager->getArmatureData(name)) {
            for (const auto& animation : armatureData->animations)
                armatureData->find(animation.name);
            engine::Armature* armature = engine::Armature::create(name);
            if (armature) armature->update(0.5f);
        }
    }
    manager->removeArmatureFileInfo(path);
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
