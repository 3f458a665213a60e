#pragma once

#include <string>

namespace engine {

// Background music and effect volumes. Headless: nothing is heard, but the state is kept exactly
// so that the game's music rules can be observed.
class AudioEngine {
public:
    static AudioEngine* getInstance();

    // (Re)starts `path` from the beginning, replacing whatever plays.
    void playBackgroundMusic(const std::string& path, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // False while paused or stopped.
    bool isBackgroundMusicPlaying() const { return !current_.empty() && !paused_; }

    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

    // What the stand-in exposes for tests and the headless player.
    const std::string& currentBackgroundMusic() const { return current_; }
    bool isBackgroundMusicPaused() const { return !current_.empty() && paused_; }
    bool isLooping() const { return loop_; }
    int timesStarted() const { return starts_; }
    void reset();

private:
    std::string current_;
    bool paused_ = false;
    bool loop_ = false;
    int starts_ = 0;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
};

}  // namespace engine
