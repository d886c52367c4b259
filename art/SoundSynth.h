#pragma once
// Every sound of the game, synthesised at start-up: no audio file ships with the game.
//   "Zorbel"   a short bubble pop for a removed group (0.15 s)
//   "NewScore" a rising bell jingle for a new best or a completed stage (1 s)
//   "Music"    a calm 24 s piece (pad chords, bass, plucked arpeggio, melody and echo) whose end
//              runs straight into its start, so it loops without a seam
#include <cstdint>
#include <string>
#include <vector>

namespace art::synth {

constexpr int minSampleRate = 8000;
constexpr int maxSampleRate = 192000;

bool hasClip(const std::string& name);
std::vector<std::string> allClipNames();

// Length of the clip in seconds; the sample frame count at rate R is round(seconds * R).
// Throws std::invalid_argument for unknown names.
double clipSeconds(const std::string& name);

// True for clips meant to be played looping ("Music").
bool clipLoops(const std::string& name);

// Synthesises the clip as signed 16-bit PCM in native byte order (AUDIO_S16SYS), `channels`
// 1 (mono) or 2 (stereo, interleaved left then right). The result holds
// round(clipSeconds(name) * sampleRate) frames. Throws std::invalid_argument for an unknown
// name, a rate outside minSampleRate to maxSampleRate or another channel count.
std::vector<std::int16_t> synthesizeClip(const std::string& name, int sampleRate, int channels);

}  // namespace art::synth
