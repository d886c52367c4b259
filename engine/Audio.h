#pragma once
// Audio sources over a back end. A source plays its own clip (play, stop) or overlays one-shot
// clips (playOneShot), with a pitch. The back end turns these into sound (SDL) or records them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {

struct AudioClip {
    std::string name;  // the back end supplies the samples for a clip by its name
    bool valid() const { return !name.empty(); }
};

class AudioSource;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(AudioSource& source) = 0;  // restarts the source's own clip
    virtual void stop(AudioSource& source) = 0;
    virtual void playOneShot(AudioSource& source, const AudioClip& clip) = 0;  // overlaps what plays
    virtual bool isPlaying(const AudioSource& source) const = 0;
    virtual void forget(const AudioSource& source) { (void)source; }
};

// A back end that plays nothing and records the requests, for headless runs and tests. It keeps
// the latest kKeptEvents of them and a count of all, so that a long run stays within bounded
// memory.
class RecordingAudioBackend : public AudioBackend {
public:
    static constexpr std::size_t kKeptEvents = 4096;
    struct Event {
        double time;
        std::string source;  // name of the source's scene object
        std::string kind;    // "play", "stop" or "oneshot"
        std::string clip;
        float pitch;
    };
    void play(AudioSource& source) override;
    void stop(AudioSource& source) override;
    void playOneShot(AudioSource& source, const AudioClip& clip) override;
    bool isPlaying(const AudioSource& source) const override;
    void forget(const AudioSource& source) override;
    // The latest requests, oldest first.
    const std::deque<Event>& events() const { return events_; }
    // Every request since the start or the last clear, kept or not.
    std::uint64_t recordedCount() const { return recorded_; }
    void clear() {
        events_.clear();
        recorded_ = 0;
    }

private:
    void record(Event event);

    std::deque<Event> events_;
    std::uint64_t recorded_ = 0;
    std::vector<const AudioSource*> playing_;
};

class AudioSource : public Component {
public:
    ~AudioSource() override;
    AudioClip clip;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool loop = false;
    void play();
    void stop();
    void playOneShot(const AudioClip& c);
    bool isPlaying() const;
};

}  // namespace engine
