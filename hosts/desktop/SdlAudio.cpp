/*
 * Plays one music track at a time and short, overlapping effects through SDL_mixer, from bytes
 * that read() fetches through the engine's file utility. open() must succeed first: until then the
 * playback calls return without touching the mixer, and setEffectsVolume() just stores its number.
 * Music is streamed, so its bytes stay in a member for as long as the track is loaded. Effects are
 * decoded once and kept by path until the destructor frees them.
 */
#include "SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <limits>

#include "platform/FileUtils.h"

namespace desktop {

namespace {

int mixVolume(float volume) {
    // fmax returns its other argument for a NaN, so a NaN volume becomes 0. With SDL_mixer's
    // maximum of 128, 0.5 gives 64 and 1.7 is cut to 128.
    return int(std::lround(std::fmin(std::fmax(volume, 0.0f), 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

SdlAudio::~SdlAudio() {
    if (!open_) return;
    // Playback stops first, then what it used is freed, and the device closes after that.
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    if (music_) Mix_FreeMusic(music_);
    for (auto& effect : effects_)
        if (effect.second) Mix_FreeChunk(effect.second);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::open(std::string* error) {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        if (error) *error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    open_ = true;
    return true;
}

std::vector<unsigned char> SdlAudio::read(const std::string& path) const {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(path);
    if (full.empty()) return {};
    const engine::Data bytes = files->getFileDataFromEncrpy(full);
    if (bytes.isNull()) return {};
    return std::vector<unsigned char>(bytes.getBytes(), bytes.getBytes() + bytes.getSize());
}

void SdlAudio::playMusic(const std::string& path, bool loop) {
    if (!open_) return;
    stopMusic();
    musicBytes_ = read(path);
    // SDL_RWFromConstMem takes the size as an int. An empty or larger file leaves silence, since
    // the old track has already been stopped.
    if (musicBytes_.empty() || musicBytes_.size() > size_t(std::numeric_limits<int>::max())) return;
    SDL_RWops* source = SDL_RWFromConstMem(musicBytes_.data(), int(musicBytes_.size()));
    music_ = source ? Mix_LoadMUS_RW(source, 1) : nullptr;
    if (music_) Mix_PlayMusic(music_, loop ? -1 : 1);
}

void SdlAudio::stopMusic() {
    if (!open_) return;
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    // Cleared only after the track is freed, because the track reads from these bytes.
    musicBytes_.clear();
}

void SdlAudio::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void SdlAudio::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

void SdlAudio::setMusicVolume(float volume) {
    if (open_) Mix_VolumeMusic(mixVolume(volume));
}

void SdlAudio::playEffect(const std::string& path) {
    if (!open_) return;
    auto it = effects_.find(path);
    if (it == effects_.end()) {
        Mix_Chunk* chunk = nullptr;
        const std::vector<unsigned char> bytes = read(path);
        if (!bytes.empty() && bytes.size() <= size_t(std::numeric_limits<int>::max())) {
            // A chunk is decoded whole, so the bytes need not outlive the load.
            if (SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), int(bytes.size())))
                chunk = Mix_LoadWAV_RW(source, 1);
        }
        // A failure is stored as null too, so a missing file is looked up once and not on each
        // play.
        it = effects_.emplace(path, chunk).first;
    }
    if (!it->second) return;
    // Set at each play, since setEffectsVolume() does not touch chunks already loaded.
    Mix_VolumeChunk(it->second, mixVolume(effectsVolume_));
    // -1 takes the first free channel; when none is free the effect is dropped.
    Mix_PlayChannel(-1, it->second, 0);
}

void SdlAudio::setEffectsVolume(float volume) {
    effectsVolume_ = volume;
}

}  // namespace desktop
