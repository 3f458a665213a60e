/*
 * Reads skeleton descriptions from JSON files into a table keyed by armature name and hands out
 * shared, read-only handles to them. A second table remembers which names each file brought, so a
 * file can be dropped or loaded again as a unit. Loading touches both tables only after the file
 * has been parsed and its list checked.
 */
#include "scene/ArmatureDataManager.h"

#include "platform/FileUtils.h"
#include "platform/JsonFile.h"
#include "platform/Log.h"
#include "scene/SpriteFrameCache.h"

namespace engine {

// Linear search: the first of several animations with the same name wins, and null means none
// matched. The pointer leads into the vector, so it is good only while this data exists unchanged.
const ArmatureAnimationData* ArmatureData::find(const std::string& animation) const {
    for (const auto& candidate : animations)
        if (candidate.name == animation) return &candidate;
    return nullptr;
}

ArmatureDataManager* ArmatureDataManager::getInstance() {
    static ArmatureDataManager* manager = new ArmatureDataManager();
    return manager;
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath,
                                              const std::string& plistPath,
                                              const std::string& configPath) {
    // An empty or absent plist skips only the sheet; the skeletons are still read.
    if (!plistPath.empty() && FileUtils::getInstance()->isFileExist(plistPath))
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    addArmatureFileInfo(configPath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configPath) {
    if (!FileUtils::getInstance()->isFileExist(configPath)) return;
    Json::Value document;
    std::string error;
    if (!readJsonFile(configPath, document, error)) {
        log("armature file %s: %s", configPath.c_str(), error.c_str());
        return;
    }
    // A document that is not an object becomes a null value, which the array test below turns
    // away.
    const Json::Value& list = document.isObject() ? document["armatures"] : Json::Value();
    if (!list.isArray()) {
        log("armature file %s: no \"armatures\" list", configPath.c_str());
        return;
    }
    // Comes after the checks, so a file that fails to parse leaves the earlier data in place. It
    // also drops armatures the file no longer lists.
    removeArmatureFileInfo(configPath);
    std::vector<std::string>& names = files_[configPath];
    for (const Json::Value& entry : list) {
        if (!entry.isObject() || !entry["name"].isString()) {
            log("armature file %s: an armature without a \"name\" is skipped", configPath.c_str());
            continue;
        }
        auto data = std::make_shared<ArmatureData>();
        data->name = entry["name"].asString();
        const Json::Value& animations = entry["animations"];
        if (animations.isArray()) {
            for (const Json::Value& item : animations) {
                if (!item.isObject() || !item["name"].isString()) continue;
                ArmatureAnimationData animation;
                animation.name = item["name"].asString();
                const Json::Value& duration = item["duration"];
                // Missing, non-numeric and negative durations all become 0: -2 gives 0, 1.5 stays
                // 1.5.
                animation.duration =
                    duration.isNumeric() && duration.asFloat() > 0 ? duration.asFloat() : 0.0f;
                animation.loop = item["loop"].isBool() && item["loop"].asBool();
                data->animations.push_back(animation);
            }
        }
        // The last entry with a given name wins; handles given out earlier keep the old object.
        armatures_[data->name] = data;
        names.push_back(data->name);
    }
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configPath) {
    auto it = files_.find(configPath);
    if (it == files_.end()) return;
    for (const auto& name : it->second) armatures_.erase(name);
    files_.erase(it);
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureData(
    const std::string& name) const {
    auto it = armatures_.find(name);
    return it == armatures_.end() ? nullptr : it->second;
}

void ArmatureDataManager::removeAll() {
    armatures_.clear();
    files_.clear();
}

}  // namespace engine
