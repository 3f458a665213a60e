#pragma once

#include "data/TovaRecords.h"

namespace tova {

// Where a section stands against a progress (the next stage to play), in chapter-then-section
// order.
enum class StoryPlace { Before, At, After };

inline StoryPlace storyPlace(int zhang, int jie, const FbJindu& progress) {
    if (zhang < progress.zhang || (zhang == progress.zhang && jie < progress.jie))
        return StoryPlace::Before;
    if (zhang == progress.zhang && jie == progress.jie) return StoryPlace::At;
    return StoryPlace::After;
}

// The player's progress in a difficulty (0 normal, any other hard); the first stage before the
// progress answer has arrived.
FbJindu storyProgress(int mode);

}  // namespace tova
