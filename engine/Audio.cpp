#include "engine/Audio.h"

#include <algorithm>
#include <utility>

#include "engine/Scene.h"

namespace engine {

void RecordingAudioBackend::record(Event event) {
    if (events_.size() == kKeptEvents) events_.pop_front();
    events_.push_back(std::move(event));
    ++recorded_;
}

void RecordingAudioBackend::play(AudioSource& source) {
    record({source.scene().clock().time(), source.object().name(), "play", source.clip.name, source.pitch});
    if (std::find(playing_.begin(), playing_.end(), &source) == playing_.end()) playing_.push_back(&source);
}

void RecordingAudioBackend::stop(AudioSource& source) {
    record({source.scene().clock().time(), source.object().name(), "stop", source.clip.name, source.pitch});
    std::erase(playing_, &source);
}

void RecordingAudioBackend::playOneShot(AudioSource& source, const AudioClip& clip) {
    record({source.scene().clock().time(), source.object().name(), "oneshot", clip.name, source.pitch});
}

bool RecordingAudioBackend::isPlaying(const AudioSource& source) const {
    return std::find(playing_.begin(), playing_.end(), &source) != playing_.end();
}

void RecordingAudioBackend::forget(const AudioSource& source) { std::erase(playing_, &source); }

AudioSource::~AudioSource() { scene().audio().forget(*this); }

void AudioSource::play() { scene().audio().play(*this); }
void AudioSource::stop() { scene().audio().stop(*this); }
void AudioSource::playOneShot(const AudioClip& c) { scene().audio().playOneShot(*this, c); }
bool AudioSource::isPlaying() const { return scene().audio().isPlaying(*this); }

}  // namespace engine
