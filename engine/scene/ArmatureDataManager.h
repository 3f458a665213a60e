#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One named animation of a skeleton: the stand-in keeps its length and whether it loops by
// default, which is what the game's timing depends on.
struct ArmatureAnimationData {
    std::string name;
    float duration = 0;
    bool loop = false;
};

struct ArmatureData {
    std::string name;
    std::vector<ArmatureAnimationData> animations;  // in file order; "play by index" counts here

    const ArmatureAnimationData* find(const std::string& animation) const;
};

// Skeleton descriptions by armature name, read from armature files (our own JSON, see
// content/README-layouts.md). Armatures copy a shared handle to their data when created, so data
// dropped while an armature plays does not disturb it.
class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();

    // Loads the sheet (`plistPath`, its picture `imagePath`) into the sprite-frame cache and the
    // skeletons of `configPath`. Missing files are skipped silently, as missing pictures are; a
    // malformed skeleton file logs one line. Adding the same files again replaces their data.
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configPath);
    void addArmatureFileInfo(const std::string& configPath);
    // Drops the skeletons that `configPath` brought (armatures already made keep theirs).
    void removeArmatureFileInfo(const std::string& configPath);

    std::shared_ptr<const ArmatureData> getArmatureData(const std::string& name) const;
    void removeAll();

private:
    std::map<std::string, std::shared_ptr<const ArmatureData>> armatures_;
    std::map<std::string, std::vector<std::string>> files_;  // config file -> armatures it added
};

}  // namespace engine
