#include "engine/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace engine::web {

namespace {

EM_JS(void, lumen_sound_play, (const void* id, const char* clip, float pitch, float volume, int loop, int oneShot), {
    if (Module.lumenSound) Module.lumenSound.play(id, UTF8ToString(clip), pitch, volume, loop != 0, oneShot != 0);
});

EM_JS(void, lumen_sound_stop, (const void* id), {
    if (Module.lumenSound) Module.lumenSound.stop(id);
});

EM_JS(int, lumen_sound_playing, (const void* id),
      { return Module.lumenSound && Module.lumenSound.isPlaying(id) ? 1 : 0; });

float usable(float value, float low, float high) { return std::isfinite(value) ? std::clamp(value, low, high) : 1.0f; }

}  // namespace

void WebAudio::play(AudioSource& source) {
    if (!source.clip.valid()) return;
    lumen_sound_play(&source, source.clip.name.c_str(), usable(source.pitch, 0.25f, 4), usable(source.volume, 0, 1),
                     source.loop ? 1 : 0, 0);
}

void WebAudio::stop(AudioSource& source) { lumen_sound_stop(&source); }

void WebAudio::playOneShot(AudioSource& source, const AudioClip& clip) {
    if (!clip.valid()) return;
    lumen_sound_play(&source, clip.name.c_str(), usable(source.pitch, 0.25f, 4), usable(source.volume, 0, 1), 0, 1);
}

bool WebAudio::isPlaying(const AudioSource& source) const { return lumen_sound_playing(&source) != 0; }

void WebAudio::forget(const AudioSource& source) { lumen_sound_stop(&source); }

}  // namespace engine::web
