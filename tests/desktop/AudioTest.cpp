/*
 * Runs the engine's audio calls through the SDL backend and asks SDL_mixer itself what is playing.
 * Sounds are generated into a scratch content folder, the backend is opened and attached to the
 * shared AudioEngine, and it is detached again at the end.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SdlAudio.h"
#include "engine/ui/UiTestSupport.h"
#include "platform/Audio.h"

namespace {

// A second of silence as a 16-bit mono WAV file.
std::string silentWav() {
    const uint32_t rate = 22050, samples = rate, dataBytes = samples * 2;
    std::string wav;
    // Writes the low byte first whatever the host's byte order, as WAV requires: 22050 (0x5622)
    // becomes 22 56 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint16_t v) {
        wav += char(v & 0xff);
        wav += char(v >> 8);
    };
    wav += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + dataBytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(dataBytes);
    wav += std::string(dataBytes, '\0');
    return wav;
}

}  // namespace

TEST(SdlAudioTest, MusicAndEffectsPlayWhereTheirFileExistsAndAreSilentElsewhere) {
    // This must precede open, since SDL picks its driver when audio is initialised.
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card on a build machine
    engine::test::ContentFolder content("desktop-audio");
    content.write("music/mbg.wav", silentWav());
    content.write("sound/click.wav", silentWav());
    content.write("music/broken.mp3", "not a sound");

    desktop::SdlAudio audio;
    std::string error;
    ASSERT_TRUE(audio.open(&error)) << error;
    engine::AudioEngine* engineAudio = engine::AudioEngine::getInstance();
    engineAudio->reset();
    engineAudio->setBackend(&audio);

    engineAudio->playBackgroundMusic("music/mbg.wav");
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    engineAudio->pauseBackgroundMusic();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    engineAudio->resumeBackgroundMusic();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    engineAudio->setBackgroundMusicVolume(0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);

    // A missing or undecodable track stops the old one and plays nothing, as on a device.
    engineAudio->playBackgroundMusic("music/missing.mp3");
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    engineAudio->playBackgroundMusic("music/broken.mp3");
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(engineAudio->currentBackgroundMusic(), "music/broken.mp3");

    engineAudio->playEffect("sound/click.wav");
    EXPECT_EQ(Mix_Playing(-1), 1);
    engineAudio->playEffect("sound/missing.wav");
    // The one-second click still occupies its channel, so a count of 1 means the missing effect
    // took none.
    EXPECT_EQ(Mix_Playing(-1), 1);

    // The engine holds a pointer to a local object, so it must let go before that object is
    // destroyed.
    engineAudio->setBackend(nullptr);
    engineAudio->reset();
}
