#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"

typedef struct _Mix_Music Mix_Music;
struct Mix_Chunk;

namespace desktop {

// Music and effects through SDL_mixer. Files are found and read through the engine's file
// utility (with its protected read), so the update folder and packed resources count as in the
// game; a missing or undecodable file stays silent, as on a device.
class SdlAudio : public engine::AudioBackend {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // False (with the reason) when no audio device opens; the game then plays silently.
    bool open(std::string* error);

    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    void playEffect(const std::string& path) override;
    void setEffectsVolume(float volume) override;

private:
    std::vector<unsigned char> read(const std::string& path) const;

    bool open_ = false;
    Mix_Music* music_ = nullptr;
    std::vector<unsigned char> musicBytes_;      // SDL_mixer streams from these while it plays
    std::map<std::string, Mix_Chunk*> effects_;  // null: missing or not decodable
    float effectsVolume_ = 1;
};

}  // namespace desktop
