/*
 * Copies the normal or hard progress out of the player data, or 1-1-1 while that pointer is null.
 */
#include "story/StoryProgress.h"

#include "data/TovaData.h"

namespace tova {

FbJindu storyProgress(int mode) {
    const PlayerInfo* player = TovaData::getCData()->playerInfo;
    const FbJindu* progress = mode == 0 ? player->ptJindu : player->hdJindu;
    return progress ? *progress : FbJindu{1, 1, 1};
}

}  // namespace tova
