#pragma once
// The audio back end on SDL2_mixer. Each source's own clip plays on a mixer channel kept for that
// source (play restarts it, music loops when the source loops); one-shots take any free channel,
// so two pops overlap. Pitch is applied by resampling. Without an audio device the game runs
// silent: the back end says so once on the console and then only keeps track of what would play.
// Long clips (the music) are synthesised on a worker thread so the window opens at once; a source
// that asks for one meanwhile starts as soon as it is ready (pump(), every frame).
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"

struct Mix_Chunk;

namespace engine::sdl {

// The samples resampled for a pitch (1 = unchanged, 2 = an octave up and half as long), frames of
// `channels` interleaved values, by linear interpolation.
std::vector<std::int16_t> resamplePcm(const std::vector<std::int16_t>& samples, int channels, float pitch);

class SdlAudio : public AudioBackend {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void play(AudioSource& source) override;
    void stop(AudioSource& source) override;
    void playOneShot(AudioSource& source, const AudioClip& clip) override;
    bool isPlaying(const AudioSource& source) const override;
    void forget(const AudioSource& source) override;

    bool silent() const { return !open_; }
    // Takes in clips finished by the worker and starts the plays that waited for them.
    void pump();
    // Waits for the worker (tests, and before the first frame where a stall does not matter).
    void finishLoading();
    // Mixer channels sounding now (for tests and diagnostics).
    int channelsPlaying() const;

    static constexpr int kSourceChannels = 8;        // one per source that plays its own clip
    static constexpr int kOneShotChannels = 24;      // shared by the overlapping effects
    static constexpr float kPitchStep = 0.01f;       // pitches are rounded to this before resampling
    static constexpr double kLongClipSeconds = 3.0;  // clips this long are made by the worker

private:
    struct Sound {
        std::vector<std::int16_t> samples;
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        const AudioSource* owner = nullptr;
        const Mix_Chunk* chunk = nullptr;
    };
    // Silent mode: when a source's own clip would end (looping clips never do).
    struct SilentPlay {
        std::chrono::steady_clock::time_point ends;
        bool loops = false;
    };

    struct PendingPlay {
        AudioSource* source;
        std::string clip;
    };

    Mix_Chunk* chunkFor(const std::string& clip, float pitch);
    void startOwnClip(AudioSource& source, Mix_Chunk* chunk);
    void installLoadedClips();
    int channelOf(const AudioSource& source);
    int takeOneShotChannel();
    void applyVolume(int channel, float volume);
    void haltVoicesOf(const AudioSource& source);

    bool open_ = false;
    int rate_ = 44100;
    int channels_ = 2;
    std::map<std::pair<std::string, int>, std::unique_ptr<Sound>> sounds_;  // by clip and pitch step
    std::map<const AudioSource*, int> sourceChannels_;
    std::vector<Voice> voices_;  // by mixer channel
    std::map<const AudioSource*, SilentPlay> silentPlays_;
    std::future<std::map<std::string, std::vector<std::int16_t>>> loading_;
    std::vector<PendingPlay> pending_;
};

}  // namespace engine::sdl
