#include "art/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace art::synth {

namespace {

constexpr double pi = std::numbers::pi;

constexpr double zorbelSeconds = 0.15;
constexpr double newScoreSeconds = 1.0;
constexpr double musicBeatsPerMinute = 80;
constexpr int musicBars = 8;
constexpr double musicBeatSeconds = 60.0 / musicBeatsPerMinute;
constexpr double musicSeconds = musicBars * 4 * musicBeatSeconds;  // 24 s

// Stereo float mix. A looping buffer wraps notes that ring past its end around to its start,
// which is what makes the music loop seamless.
class Mix {
public:
    Mix(double seconds, int sampleRate, bool loops)
        : rate_(sampleRate),
          loops_(loops),
          left_(static_cast<std::size_t>(std::lround(seconds * sampleRate))),
          right_(left_.size()) {}

    int rate() const { return rate_; }
    std::size_t frames() const { return left_.size(); }
    bool loops() const { return loops_; }
    std::vector<float>& left() { return left_; }
    std::vector<float>& right() { return right_; }

    // Adds `value` at `frame`, placed by `pan` from -1 (left) to 1 (right) at constant power.
    void add(long frame, float value, float pan) {
        const long count = static_cast<long>(frames());
        if (loops_) {
            frame %= count;
            if (frame < 0) frame += count;
        } else if (frame < 0 || frame >= count) {
            return;
        }
        const float angle = static_cast<float>((pan + 1) * pi / 4);
        left_[static_cast<std::size_t>(frame)] += value * std::cos(angle);
        right_[static_cast<std::size_t>(frame)] += value * std::sin(angle);
    }

    // Renders `voice(t)` (t in seconds from the note's start) for `seconds` from `start`.
    template <typename Voice>
    void note(double start, double seconds, float pan, Voice voice) {
        const long first = std::lround(start * rate_);
        const long count = std::lround(seconds * rate_);
        if (!loops_) {
            const long end = std::min(first + count, static_cast<long>(frames()));
            for (long i = std::max(first, 0L); i < end; ++i) add(i, voice(static_cast<double>(i - first) / rate_), pan);
            return;
        }
        for (long i = 0; i < count; ++i) add(first + i, voice(static_cast<double>(i) / rate_), pan);
    }

private:
    int rate_;
    bool loops_;
    std::vector<float> left_;
    std::vector<float> right_;
};

// Table sine of a phase in cycles, far cheaper than std::sin in the per-sample loops.
float sine(double phase) {
    static const auto table = [] {
        std::array<float, 4097> values{};
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(std::sin(2 * pi * static_cast<double>(i) / 4096));
        return values;
    }();
    const double wrapped = phase - std::floor(phase);
    const double position = wrapped * 4096;
    const auto index = static_cast<std::size_t>(position);
    const float fraction = static_cast<float>(position - static_cast<double>(index));
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Attack, then hold at `level` until `hold`, then an exponential-looking release to zero.
float envelope(double t, double attack, double hold, double release) {
    if (t < attack) return static_cast<float>(t / attack);
    if (t < hold) return 1.0f;
    const double r = 1 - (t - hold) / release;
    return r <= 0 ? 0.0f : static_cast<float>(r * r);
}

// Deterministic white noise in [-1, 1].
class Noise {
public:
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
    }

private:
    std::uint32_t state_ = 0x1234567u;
};

// A bubble: a sine whose pitch sweeps quickly upwards as it fades, over a tiny noise click.
void composeZorbel(Mix& mix) {
    double phase = 0;
    double lastT = 0;
    mix.note(0, zorbelSeconds, 0, [&](double t) {
        const double sweep = 1 - std::exp(-t / 0.035);
        const double hz = 320 + 950 * sweep;
        phase += hz * (t - lastT);
        lastT = t;
        const double body = std::exp(-t / 0.04) * std::min(1.0, t / 0.002);
        return static_cast<float>(body * (sine(phase) + 0.25 * sine(phase * 2.02) * std::exp(-t / 0.015)));
    });
    Noise noise;
    float smoothed = 0;
    mix.note(0, 0.006, 0, [&](double t) {
        smoothed += 0.35f * (noise.next() - smoothed);
        return static_cast<float>(0.3 * smoothed * std::min(1.0, t / 0.0005) * (1 - t / 0.006));
    });
}

// A struck bell: frequency modulation whose brightness dies faster than its loudness.
float bell(double t, double hz, double ring) {
    const double index = 2.2 * std::exp(-t / 0.12);
    const double modulator = sine(hz * 2.0 * t);
    const double attack = std::min(1.0, t / 0.004);
    return static_cast<float>(attack * std::exp(-t / ring) * sine(hz * t + index * modulator / (2 * pi)));
}

void composeNewScore(Mix& mix) {
    struct Strike {
        double at;
        int note;
        double ring;
        float level;
    };
    static constexpr Strike strikes[] = {
        {0.00, 72, 0.30, 0.55}, {0.09, 76, 0.30, 0.55}, {0.18, 79, 0.30, 0.55}, {0.27, 84, 0.55, 0.70},
        {0.27, 88, 0.50, 0.35}, {0.27, 60, 0.45, 0.35}, {0.42, 91, 0.25, 0.22}, {0.50, 96, 0.22, 0.18},
    };
    for (const auto& s : strikes) {
        const double hz = midiHz(s.note);
        const float pan = static_cast<float>((s.note - 78) / 30.0);
        mix.note(s.at, newScoreSeconds - s.at, pan, [=](double t) { return s.level * bell(t, hz, s.ring); });
    }
}

// The music: eight bars of four beats, one chord per bar.
struct Chord {
    int bass;
    std::array<int, 4> pad;
};

constexpr std::array<Chord, musicBars> progression{{
    {48, {60, 64, 67, 71}},  // Cmaj7
    {45, {57, 60, 64, 67}},  // Am7
    {41, {57, 60, 64, 65}},  // Fmaj7
    {43, {55, 59, 62, 64}},  // G6
    {48, {60, 64, 67, 71}},  // Cmaj7
    {40, {55, 59, 62, 64}},  // Em7
    {41, {57, 60, 64, 65}},  // Fmaj7
    {43, {55, 60, 62, 67}},  // Gsus4, resolving into the first bar on the loop
}};

struct MelodyNote {
    double beat;
    double beats;
    int note;
};

constexpr MelodyNote melody[] = {
    {0, 1.5, 76}, {1.5, 0.5, 74}, {2, 1, 72},    {3, 1, 74},      {4, 2, 76},  {6, 1, 79},    {7, 1, 76},
    {8, 1.5, 81}, {9.5, 0.5, 79}, {10, 1, 76},   {11, 1, 72},     {12, 3, 74}, {16, 1.5, 76}, {17.5, 0.5, 79},
    {18, 1, 84},  {19, 1, 83},    {20, 2, 79},   {22, 1, 76},     {23, 1, 74}, {24, 1, 72},   {25, 1, 74},
    {26, 1, 76},  {27, 1, 81},    {28, 2.5, 79}, {30.5, 0.5, 74},
};

void composePad(Mix& mix) {
    const double barSeconds = 4 * musicBeatSeconds;
    for (int bar = 0; bar < musicBars; ++bar) {
        for (std::size_t v = 0; v < 4; ++v) {
            const double hz = midiHz(progression[bar].pad[v]);
            const float pan = v % 2 == 0 ? -0.35f : 0.35f;
            mix.note(bar * barSeconds, barSeconds + 1.6, pan, [=](double t) {
                const float level = 0.05f * envelope(t, 0.9, barSeconds, 1.6);
                const double a = sine(hz * 1.0023 * t) + sine(hz * 0.9977 * t + 0.3);
                const double b = sine(hz * 2 * t) * 0.18 + sine(hz * 3 * t) * 0.06;
                return static_cast<float>(level * (a + b));
            });
        }
    }
}

void composeBass(Mix& mix) {
    for (int bar = 0; bar < musicBars; ++bar) {
        const double hz = midiHz(progression[bar].bass);
        for (int half = 0; half < 2; ++half) {
            const double start = (bar * 4 + half * 2) * musicBeatSeconds;
            mix.note(start, 2 * musicBeatSeconds + 0.4, 0, [=](double t) {
                const float level = 0.2f * envelope(t, 0.015, 2 * musicBeatSeconds * 0.8, 0.6) *
                                    static_cast<float>(0.75 + 0.25 * std::exp(-t / 0.3));
                return level * (sine(hz * t) + 0.25f * sine(hz * 2 * t));
            });
        }
    }
}

// Soft electric-piano plucks running up and down the chord in eighth notes.
void composeArpeggio(Mix& mix) {
    static constexpr int pattern[] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int bar = 0; bar < musicBars; ++bar) {
        for (int step = 0; step < 8; ++step) {
            const double hz = midiHz(progression[bar].pad[pattern[step]] + 12);
            const double start = (bar * 4 + step * 0.5) * musicBeatSeconds;
            const float pan = step % 2 == 0 ? -0.55f : 0.55f;
            const float accent = step % 4 == 0 ? 1.0f : 0.75f;
            mix.note(start, 1.4, pan, [=](double t) {
                const double index = 1.2 * std::exp(-t / 0.15);
                const double tone = sine(hz * t + index * sine(hz * t) / (2 * pi));
                const double amp = std::exp(-t / 0.4) * std::min(1.0, t / 0.003);
                return static_cast<float>(0.045 * accent * amp * tone);
            });
        }
    }
}

void composeMelody(Mix& mix) {
    for (const auto& m : melody) {
        const double hz = midiHz(m.note);
        const double hold = m.beats * musicBeatSeconds * 0.92;
        double phase = 0;
        double lastT = 0;
        mix.note(m.beat * musicBeatSeconds, hold + 0.5, 0.15f, [=](double t) mutable {
            const double vibrato = 1 + 0.003 * std::min(1.0, t / 0.4) * sine(5.2 * t);
            phase += hz * vibrato * (t - lastT);
            lastT = t;
            const float level =
                0.11f * envelope(t, 0.04, hold, 0.5) * static_cast<float>(0.8 + 0.2 * std::exp(-t / 0.2));
            return level * (sine(phase) + 0.22f * sine(phase * 2) + 0.06f * sine(phase * 3));
        });
    }
}

// Ping-pong echo on the looping mix. It runs twice round the loop and keeps the second turn,
// so the echo that starts the loop is the one its end leaves behind.
void addEcho(Mix& mix, double delaySeconds, float feedback, float wet) {
    const std::size_t count = mix.frames();
    const auto delay = static_cast<std::size_t>(std::lround(delaySeconds * mix.rate()));
    if (delay == 0 || delay >= count) return;
    const std::vector<float> dryLeft = mix.left(), dryRight = mix.right();
    std::vector<float> lineLeft(delay), lineRight(delay);
    for (std::size_t i = 0; i < 2 * count; ++i) {
        const std::size_t slot = i % delay;
        const std::size_t frame = i % count;
        const float outLeft = lineLeft[slot], outRight = lineRight[slot];
        lineLeft[slot] = dryRight[frame] * 0.7f + outRight * feedback;
        lineRight[slot] = dryLeft[frame] * 0.7f + outLeft * feedback;
        if (i >= count) {
            mix.left()[frame] = dryLeft[frame] + wet * outLeft;
            mix.right()[frame] = dryRight[frame] + wet * outRight;
        }
    }
}

void composeMusic(Mix& mix) {
    composePad(mix);
    composeBass(mix);
    composeArpeggio(mix);
    composeMelody(mix);
    addEcho(mix, musicBeatSeconds * 0.75, 0.35f, 0.3f);
}

struct ClipRecipe {
    const char* name;
    double seconds;
    bool loops;
    float peak;  // loudest sample after normalising, of full scale
    void (*compose)(Mix&);
};

constexpr ClipRecipe clipRecipes[] = {
    {"Zorbel", zorbelSeconds, false, 0.8f, composeZorbel},
    {"NewScore", newScoreSeconds, false, 0.8f, composeNewScore},
    {"Music", musicSeconds, true, 0.55f, composeMusic},
};

const ClipRecipe& findClip(const std::string& name) {
    for (const auto& recipe : clipRecipes)
        if (name == recipe.name) return recipe;
    throw std::invalid_argument("unknown sound clip \"" + name + "\"");
}

// A one-shot clip must not end on a click: the last few milliseconds fade to silence.
void fadeTail(Mix& mix) {
    const std::size_t fade = std::min(mix.frames(), static_cast<std::size_t>(mix.rate() / 100));
    for (std::size_t i = 0; i < fade; ++i) {
        const float gain = static_cast<float>(i) / static_cast<float>(fade);
        const std::size_t frame = mix.frames() - 1 - i;
        mix.left()[frame] *= gain;
        mix.right()[frame] *= gain;
    }
}

// Lays the mix out in the requested channels, then scales it so its loudest sample sits at
// `peak` of full scale.
std::vector<std::int16_t> toPcm(Mix& mix, float peak, int channels) {
    std::vector<float> laidOut;
    laidOut.reserve(mix.frames() * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < mix.frames(); ++i) {
        if (channels == 1) {
            laidOut.push_back((mix.left()[i] + mix.right()[i]) * 0.7071f);
        } else {
            laidOut.push_back(mix.left()[i]);
            laidOut.push_back(mix.right()[i]);
        }
    }
    float loudest = 1e-9f;
    for (float value : laidOut) loudest = std::max(loudest, std::abs(value));
    const float gain = peak * 32767.0f / loudest;
    std::vector<std::int16_t> pcm;
    pcm.reserve(laidOut.size());
    for (float value : laidOut)
        pcm.push_back(static_cast<std::int16_t>(std::clamp(std::lround(value * gain), -32767L, 32767L)));
    return pcm;
}

}  // namespace

bool hasClip(const std::string& name) {
    return std::any_of(std::begin(clipRecipes), std::end(clipRecipes),
                       [&](const ClipRecipe& r) { return name == r.name; });
}

std::vector<std::string> allClipNames() {
    std::vector<std::string> names;
    for (const auto& recipe : clipRecipes) names.emplace_back(recipe.name);
    return names;
}

double clipSeconds(const std::string& name) { return findClip(name).seconds; }

bool clipLoops(const std::string& name) { return findClip(name).loops; }

std::vector<std::int16_t> synthesizeClip(const std::string& name, int sampleRate, int channels) {
    const ClipRecipe& recipe = findClip(name);
    if (sampleRate < minSampleRate || sampleRate > maxSampleRate)
        throw std::invalid_argument("sample rate " + std::to_string(sampleRate) + " is outside 8000 to 192000");
    if (channels != 1 && channels != 2)
        throw std::invalid_argument("channel count " + std::to_string(channels) + " is not 1 or 2");
    Mix mix(recipe.seconds, sampleRate, recipe.loops);
    recipe.compose(mix);
    if (!recipe.loops) fadeTail(mix);
    return toPcm(mix, recipe.peak, channels);
}

}  // namespace art::synth
