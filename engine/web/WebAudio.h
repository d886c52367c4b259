#pragma once
// Sound in the browser: each request goes to the page's Web Audio player (Module.lumenSound in
// tools/web/lumen-page.js), which plays the clips synthesised at build time (sounds/NAME.wav).
// A source is known to the page by its address.
#include "engine/Audio.h"

namespace engine::web {

class WebAudio : public AudioBackend {
public:
    void play(AudioSource& source) override;
    void stop(AudioSource& source) override;
    void playOneShot(AudioSource& source, const AudioClip& clip) override;
    bool isPlaying(const AudioSource& source) const override;
    void forget(const AudioSource& source) override;
};

}  // namespace engine::web
