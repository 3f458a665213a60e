#include "platform/Audio.h"

#include <algorithm>

namespace engine {

AudioEngine* AudioEngine::getInstance() {
    static AudioEngine* audio = new AudioEngine();
    return audio;
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    current_ = path;
    loop_ = loop;
    paused_ = false;
    ++starts_;
}

void AudioEngine::stopBackgroundMusic() {
    current_.clear();
    paused_ = false;
}

void AudioEngine::pauseBackgroundMusic() {
    if (!current_.empty()) paused_ = true;
}

void AudioEngine::resumeBackgroundMusic() {
    paused_ = false;
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioEngine::reset() {
    *this = AudioEngine();
}

}  // namespace engine
