/*
 * Keeps the music and volume state and passes changes on to a backend if one is set. State is
 * updated whether or not there is a backend, which lets setBackend bring a new one up to the
 * present track, volumes and pause.
 */
#include "platform/Audio.h"

#include <algorithm>

namespace engine {

AudioEngine* AudioEngine::getInstance() {
    static AudioEngine* audio = new AudioEngine();
    return audio;
}

void AudioEngine::setBackend(AudioBackend* backend) {
    if (backend_) backend_->stopMusic();
    backend_ = backend;
    if (!backend_) return;
    // Volumes go first so that the music starts at the right level.
    backend_->setMusicVolume(musicVolume_);
    backend_->setEffectsVolume(effectsVolume_);
    if (current_.empty()) return;
    backend_->playMusic(current_, loop_);
    // The track is started and then paused, so that a later resumeMusic has something to resume.
    // This start does not count in starts_.
    if (paused_) backend_->pauseMusic();
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    current_ = path;
    loop_ = loop;
    paused_ = false;
    ++starts_;
    if (backend_) backend_->playMusic(path, loop);
}

void AudioEngine::stopBackgroundMusic() {
    current_.clear();
    paused_ = false;
    if (backend_) backend_->stopMusic();
}

void AudioEngine::pauseBackgroundMusic() {
    if (current_.empty()) return;
    paused_ = true;
    if (backend_) backend_->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    if (!paused_) return;
    paused_ = false;
    if (backend_) backend_->resumeMusic();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (backend_) backend_->setMusicVolume(musicVolume_);
}

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (backend_) backend_->setEffectsVolume(effectsVolume_);
}

void AudioEngine::playEffect(const std::string& path) {
    if (backend_ && !path.empty()) backend_->playEffect(path);
}

void AudioEngine::reset() {
    // Saved because assigning a fresh engine also sets backend_ to null.
    AudioBackend* backend = backend_;
    if (backend) backend->stopMusic();
    *this = AudioEngine();
    backend_ = backend;
    if (backend_) {
        backend_->setMusicVolume(musicVolume_);
        backend_->setEffectsVolume(effectsVolume_);
    }
}

}  // namespace engine
