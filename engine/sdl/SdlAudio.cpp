#include "engine/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Platform.h"
#include "engine/SceneObject.h"
#include "art/SoundSynth.h"

namespace engine::sdl {

namespace {

constexpr int kRequestedRate = 44100;
constexpr int kBufferFrames = 1024;  // about 23 ms: low enough latency for a pop under the finger
constexpr int kOneShotGroup = 1;
constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;

int pitchSteps(float pitch) {
    if (!std::isfinite(pitch)) pitch = 1;
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    return static_cast<int>(std::lround(pitch / SdlAudio::kPitchStep));
}

extern "C" void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib writes its own complaints (no sound card, no default device) to the error stream; a
// missing device is reported once by this back end instead. The library stays loaded, so the
// copy SDL opens is this one, handler included.
void quietAlsaMessages() {
    static void* const alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (void* set = dlsym(alsa, "snd_lib_error_set_handler"))
        reinterpret_cast<int (*)(Handler)>(set)(ignoreAlsaMessage);
}

}  // namespace

std::vector<std::int16_t> resamplePcm(const std::vector<std::int16_t>& samples, int channels, float pitch) {
    if (channels < 1 || samples.empty() || !(pitch > 0)) return samples;
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    if (frames == 0 || pitch == 1.0f) return samples;
    const std::size_t outFrames = std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(frames / pitch)));
    std::vector<std::int16_t> out(outFrames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double position = static_cast<double>(i) * pitch;
        const std::size_t i0 = std::min(static_cast<std::size_t>(position), frames - 1);
        const std::size_t i1 = std::min(i0 + 1, frames - 1);
        const double t = std::clamp(position - static_cast<double>(i0), 0.0, 1.0);
        for (int c = 0; c < channels; ++c) {
            const double a = samples[i0 * channels + c], b = samples[i1 * channels + c];
            out[i * channels + c] = static_cast<std::int16_t>(std::lround(a + (b - a) * t));
        }
    }
    return out;
}

SdlAudio::SdlAudio() {
    quietAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        consoleLog(std::string("lumen: no audio device (") + SDL_GetError() + "); the game runs silent");
        return;
    }
    // Only the rate may differ from the request; SDL converts anything else for us.
    if (Mix_OpenAudioDevice(kRequestedRate, AUDIO_S16SYS, 2, kBufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        consoleLog(std::string("lumen: no audio device (") + Mix_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Uint16 format = 0;
    Mix_QuerySpec(&rate_, &format, &channels_);
    rate_ = std::clamp(rate_, art::synth::minSampleRate, art::synth::maxSampleRate);
    channels_ = channels_ == 1 ? 1 : 2;
    open_ = true;
    const int total = Mix_AllocateChannels(kSourceChannels + kOneShotChannels);
    Mix_ReserveChannels(kSourceChannels);  // never handed out to one-shots
    Mix_GroupChannels(kSourceChannels, total - 1, kOneShotGroup);
    voices_.assign(static_cast<std::size_t>(total), {});
    // Every clip is made once at start-up: the short ones at once, the long ones by a worker.
    std::vector<std::string> longClips;
    for (const std::string& name : art::synth::allClipNames()) {
        if (art::synth::clipSeconds(name) < kLongClipSeconds)
            chunkFor(name, 1.0f);
        else
            longClips.push_back(name);
    }
    if (!longClips.empty())
        loading_ = std::async(std::launch::async, [longClips, rate = rate_, channels = channels_] {
            std::map<std::string, std::vector<std::int16_t>> made;
            for (const std::string& name : longClips) made[name] = art::synth::synthesizeClip(name, rate, channels);
            return made;
        });
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    if (loading_.valid()) loading_.wait();
    Mix_HaltChannel(-1);
    for (auto& [key, sound] : sounds_) Mix_FreeChunk(sound->chunk);
    sounds_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::pump() {
    if (!loading_.valid() || loading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    installLoadedClips();
}

void SdlAudio::finishLoading() {
    if (loading_.valid()) installLoadedClips();
}

void SdlAudio::installLoadedClips() {
    for (auto& [name, samples] : loading_.get()) {
        auto sound = std::make_unique<Sound>();
        sound->samples = std::move(samples);
        sound->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound->samples.data()),
                                         static_cast<Uint32>(sound->samples.size() * sizeof(std::int16_t)));
        if (sound->chunk != nullptr) sounds_[{name, pitchSteps(1.0f)}] = std::move(sound);
    }
    std::vector<PendingPlay> waiting;
    waiting.swap(pending_);
    for (const PendingPlay& p : waiting)
        if (p.source->clip.name == p.clip)
            if (Mix_Chunk* chunk = chunkFor(p.clip, p.source->pitch)) startOwnClip(*p.source, chunk);
}

Mix_Chunk* SdlAudio::chunkFor(const std::string& clip, float pitch) {
    if (!art::synth::hasClip(clip)) return nullptr;
    const int steps = pitchSteps(pitch);
    const auto key = std::make_pair(clip, steps);
    if (auto it = sounds_.find(key); it != sounds_.end()) return it->second->chunk;
    auto sound = std::make_unique<Sound>();
    const int unchanged = pitchSteps(1.0f);
    if (steps == unchanged) {
        if (loading_.valid() && art::synth::clipSeconds(clip) >= kLongClipSeconds)
            return nullptr;  // the worker makes it
        sound->samples = art::synth::synthesizeClip(clip, rate_, channels_);
    } else {
        Mix_Chunk* base = chunkFor(clip, 1.0f);
        if (base == nullptr) return nullptr;
        sound->samples = resamplePcm(sounds_.at({clip, unchanged})->samples, channels_, steps * kPitchStep);
    }
    if (sound->samples.empty()) return nullptr;
    sound->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound->samples.data()),
                                     static_cast<Uint32>(sound->samples.size() * sizeof(std::int16_t)));
    if (sound->chunk == nullptr) return nullptr;
    Mix_Chunk* chunk = sound->chunk;
    sounds_[key] = std::move(sound);
    return chunk;
}

int SdlAudio::channelOf(const AudioSource& source) {
    if (auto it = sourceChannels_.find(&source); it != sourceChannels_.end()) return it->second;
    std::vector<bool> taken(kSourceChannels, false);
    for (const auto& [owner, ch] : sourceChannels_) taken[static_cast<std::size_t>(ch)] = true;
    int channel = -1;
    for (int ch = 0; ch < kSourceChannels && channel < 0; ++ch)
        if (!taken[static_cast<std::size_t>(ch)]) channel = ch;
    if (channel < 0) {
        // More sources than kept channels: take over one that has gone quiet.
        for (const auto& [owner, ch] : sourceChannels_)
            if (Mix_Playing(ch) == 0) {
                channel = ch;
                sourceChannels_.erase(owner);
                break;
            }
    }
    if (channel < 0) return -1;
    sourceChannels_[&source] = channel;
    return channel;
}

int SdlAudio::takeOneShotChannel() {
    int channel = Mix_GroupAvailable(kOneShotGroup);
    if (channel >= 0) return channel;
    channel = Mix_GroupOldest(kOneShotGroup);  // every channel busy: the oldest effect gives way
    if (channel >= 0) Mix_HaltChannel(channel);
    return channel;
}

void SdlAudio::applyVolume(int channel, float volume) {
    if (!std::isfinite(volume)) volume = 1;
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void SdlAudio::play(AudioSource& source) {
    if (!source.clip.valid()) return;
    if (!open_) {
        const double seconds = art::synth::hasClip(source.clip.name) ? art::synth::clipSeconds(source.clip.name) : 0;
        const double pitch = std::clamp(source.pitch > 0 ? source.pitch : 1.0f, kMinPitch, kMaxPitch);
        silentPlays_[&source] = {
            std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(seconds / pitch)),
            source.loop};
        return;
    }
    std::erase_if(pending_, [&](const PendingPlay& p) { return p.source == &source; });
    Mix_Chunk* chunk = chunkFor(source.clip.name, source.pitch);
    if (chunk == nullptr && loading_.valid() && art::synth::hasClip(source.clip.name)) {
        if (auto it = sourceChannels_.find(&source); it != sourceChannels_.end()) Mix_HaltChannel(it->second);
        pending_.push_back({&source, source.clip.name});
        return;
    }
    if (chunk != nullptr) startOwnClip(source, chunk);
}

void SdlAudio::startOwnClip(AudioSource& source, Mix_Chunk* chunk) {
    const int channel = channelOf(source);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    applyVolume(channel, source.volume);
    if (Mix_PlayChannel(channel, chunk, source.loop ? -1 : 0) >= 0)
        voices_[static_cast<std::size_t>(channel)] = {&source, chunk};
}

void SdlAudio::stop(AudioSource& source) {
    silentPlays_.erase(&source);
    std::erase_if(pending_, [&](const PendingPlay& p) { return p.source == &source; });
    haltVoicesOf(source);  // like a real source, stopping silences its one-shots too
}

void SdlAudio::haltVoicesOf(const AudioSource& source) {
    if (!open_) return;
    for (std::size_t ch = 0; ch < voices_.size(); ++ch) {
        Voice& v = voices_[ch];
        if (v.owner != &source) continue;
        if (Mix_Playing(static_cast<int>(ch)) != 0 && Mix_GetChunk(static_cast<int>(ch)) == v.chunk)
            Mix_HaltChannel(static_cast<int>(ch));
        v = {};
    }
}

void SdlAudio::playOneShot(AudioSource& source, const AudioClip& clip) {
    if (!open_ || !clip.valid()) return;
    Mix_Chunk* chunk = chunkFor(clip.name, source.pitch);
    if (chunk == nullptr) return;
    const int channel = takeOneShotChannel();
    if (channel < 0) return;
    applyVolume(channel, source.volume);
    if (Mix_PlayChannel(channel, chunk, 0) >= 0) voices_[static_cast<std::size_t>(channel)] = {&source, chunk};
}

bool SdlAudio::isPlaying(const AudioSource& source) const {
    if (!open_) {
        auto it = silentPlays_.find(&source);
        return it != silentPlays_.end() && (it->second.loops || std::chrono::steady_clock::now() < it->second.ends);
    }
    for (const PendingPlay& p : pending_)
        if (p.source == &source) return true;  // starts as soon as its clip is made
    auto it = sourceChannels_.find(&source);
    if (it == sourceChannels_.end()) return false;
    const Voice& v = voices_[static_cast<std::size_t>(it->second)];
    return v.owner == &source && Mix_Playing(it->second) != 0 && Mix_GetChunk(it->second) == v.chunk;
}

void SdlAudio::forget(const AudioSource& source) {
    silentPlays_.erase(&source);
    std::erase_if(pending_, [&](const PendingPlay& p) { return p.source == &source; });
    haltVoicesOf(source);
    sourceChannels_.erase(&source);
}

int SdlAudio::channelsPlaying() const { return open_ ? Mix_Playing(-1) : 0; }

}  // namespace engine::sdl
