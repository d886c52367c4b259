#pragma once
// Audio sources over a back end. A source plays its own clip (play, stop) or overlays one-shot
// clips (playOneShot), with a pitch. The back end turns these into sound (SDL) or records them.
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

// A back end that plays nothing and remembers every request, for headless runs and tests.
class RecordingAudioBackend : public AudioBackend {
public:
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
    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<Event> events_;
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
