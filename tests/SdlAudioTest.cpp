// The SDL2_mixer back end: own clips restart and loop, one-shots overlap, stop silences a source,
// pitch resampling, the music made while play begins, and the silent mode without a device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/sdl/SdlAudio.h"

namespace {

using engine::sdl::SdlAudio;

// A scene whose audio goes through SdlAudio on the named SDL audio driver.
class SdlAudioScene : public testing::Test {
protected:
    void open(const char* driver) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
        engine::setConsoleSink([this](const std::string& line) { console.push_back(line); });
        auto backend = std::make_unique<SdlAudio>();
        audio = backend.get();
        scene.setAudioBackend(std::move(backend));
        engine::setConsoleSink(nullptr);
        audio->finishLoading();
        music = scene.canvas().createChild("Music").addComponent<engine::AudioSource>();
        music->clip = {"Music"};
        music->loop = true;
        effects = scene.canvas().createChild("Effects").addComponent<engine::AudioSource>();
        effects->clip = {"Zorbel"};
        scene.begin();
    }
    void TearDown() override { SDL_ResetHint(SDL_HINT_AUDIODRIVER); }

    engine::Scene scene;
    SdlAudio* audio = nullptr;
    engine::AudioSource* music = nullptr;
    engine::AudioSource* effects = nullptr;
    std::vector<std::string> console;
};

TEST_F(SdlAudioScene, OwnClipRestartsOnItsChannelAndStops) {
    open("dummy");
    ASSERT_FALSE(audio->silent()) << "the dummy driver should open";
    music->play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(audio->channelsPlaying(), 1);
    music->play();  // a restart, not a second copy
    EXPECT_EQ(audio->channelsPlaying(), 1);
    EXPECT_FALSE(effects->isPlaying());
    music->stop();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(audio->channelsPlaying(), 0);
}

TEST_F(SdlAudioScene, OneShotsOverlapAndStopWithTheirSource) {
    open("dummy");
    ASSERT_FALSE(audio->silent());
    music->play();
    effects->pitch = 1.03f;
    effects->playOneShot({"Zorbel"});
    effects->pitch = 0.97f;
    effects->playOneShot({"Zorbel"});
    effects->playOneShot({"NewScore"});
    EXPECT_EQ(audio->channelsPlaying(), 4);  // the music and three effects at once
    EXPECT_FALSE(effects->isPlaying());      // one-shots are not the source's own clip
    effects->stop();
    EXPECT_EQ(audio->channelsPlaying(), 1);
    EXPECT_TRUE(music->isPlaying());
}

TEST(SdlAudioLoading, MusicAskedForBeforeItIsMadeStartsWhenReady) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    engine::Scene scene;
    auto backend = std::make_unique<SdlAudio>();
    SdlAudio* audio = backend.get();
    scene.setAudioBackend(std::move(backend));
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    ASSERT_FALSE(audio->silent());
    auto* music = scene.canvas().createChild("Music").addComponent<engine::AudioSource>();
    music->clip = {"Music"};
    music->loop = true;
    music->play();
    EXPECT_TRUE(music->isPlaying());  // waiting for its clip counts as playing
    audio->finishLoading();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(audio->channelsPlaying(), 1);
}

TEST_F(SdlAudioScene, MoreOneShotsThanChannelsReplaceTheOldest) {
    open("dummy");
    ASSERT_FALSE(audio->silent());
    for (int i = 0; i < SdlAudio::kOneShotChannels + 5; ++i) effects->playOneShot({"NewScore"});
    EXPECT_EQ(audio->channelsPlaying(), SdlAudio::kOneShotChannels);
}

TEST_F(SdlAudioScene, WithoutADeviceTheGameRunsSilentAndSaysSoOnce) {
    open("no-such-audio-driver");
    EXPECT_TRUE(audio->silent());
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("silent"), std::string::npos);
    music->play();
    EXPECT_TRUE(music->isPlaying());  // a looping clip keeps "playing" while nobody hears it
    effects->playOneShot({"Zorbel"});
    effects->play();
    music->stop();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(audio->channelsPlaying(), 0);
}

TEST_F(SdlAudioScene, ADestroyedSourceFallsQuiet) {
    open("dummy");
    ASSERT_FALSE(audio->silent());
    music->play();
    effects->playOneShot({"Zorbel"});
    music->object().destroy();
    effects->object().destroy();
    scene.step(1.0 / 60);
    EXPECT_EQ(audio->channelsPlaying(), 0);
}

TEST(SdlResample, PitchChangesLengthAndKeepsTheWave) {
    const std::vector<std::int16_t> stereo{0, 100, 1000, 1100, 2000, 2100, 3000, 3100};  // four frames
    struct Case {
        float pitch;
        size_t frames;
    };
    for (const Case c : std::array<Case, 3>{{{1.0f, 4}, {2.0f, 2}, {0.5f, 8}}}) {
        SCOPED_TRACE(c.pitch);
        const auto out = engine::sdl::resamplePcm(stereo, 2, c.pitch);
        ASSERT_EQ(out.size(), c.frames * 2);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 100);
    }
    const auto slow = engine::sdl::resamplePcm(stereo, 2, 0.5f);
    EXPECT_EQ(slow[2], 500);  // half-way between the first two frames, each channel on its own
    EXPECT_EQ(slow[3], 600);
    EXPECT_EQ(slow[14], 3000);  // past the end it holds the last frame
    EXPECT_TRUE(engine::sdl::resamplePcm({}, 2, 1.5f).empty());
}

}  // namespace
