#pragma once

#include <string>

namespace engine {

// What a host plays sound through (the desktop window, a phone). Paths are as the game names
// them; the backend finds and reads the files itself and stays silent for one that is missing.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual void playEffect(const std::string& path) = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// Background music and effect volumes. Without a backend nothing is heard, but the state is kept
// exactly so that the game's music rules can be observed; with one, every change is also played.
class AudioEngine {
public:
    static AudioEngine* getInstance();

    // Not owned; null goes back to silence. The backend takes over the music and volumes as they
    // stand.
    void setBackend(AudioBackend* backend);
    AudioBackend* getBackend() const { return backend_; }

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
    // Plays a short sound once, over the music.
    void playEffect(const std::string& path);

    // What the stand-in exposes for tests and the headless player.
    const std::string& currentBackgroundMusic() const { return current_; }
    bool isBackgroundMusicPaused() const { return !current_.empty() && paused_; }
    bool isLooping() const { return loop_; }
    int timesStarted() const { return starts_; }
    // Back to the launch state; the backend stays.
    void reset();

private:
    AudioBackend* backend_ = nullptr;
    std::string current_;
    bool paused_ = false;
    bool loop_ = false;
    int starts_ = 0;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
};

}  // namespace engine
