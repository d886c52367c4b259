#include "art/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

using art::synth::synthesizeClip;

namespace {

struct ClipCase {
    const char* name;
    double shortest;  // seconds
    double longest;
};

constexpr ClipCase clipCases[] = {
    {"Zorbel", 0.1, 0.2},
    {"NewScore", 0.8, 1.2},
    {"Music", 20, 40},
};

double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Synthesising the music takes a moment under the sanitizers, so each layout is made once.
const std::vector<std::int16_t>& clip(const std::string& name, int rate, int channels) {
    static std::map<std::tuple<std::string, int, int>, std::vector<std::int16_t>> made;
    auto key = std::tuple{name, rate, channels};
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, synthesizeClip(name, rate, channels)).first;
    return found->second;
}

}  // namespace

TEST(SoundSynthClips, LengthFollowsTheRateAndChannels) {
    for (const auto& c : clipCases) {
        SCOPED_TRACE(c.name);
        const double seconds = art::synth::clipSeconds(c.name);
        EXPECT_GE(seconds, c.shortest);
        EXPECT_LE(seconds, c.longest);
        for (auto [rate, channels] : {std::pair{44100, 2}, {22050, 1}, {48000, 1}}) {
            const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
            EXPECT_EQ(clip(c.name, rate, channels).size(), frames * channels) << rate << " Hz";
        }
    }
}

TEST(SoundSynthClips, AreAudibleWithoutClipping) {
    for (const auto& c : clipCases) {
        const auto& samples = clip(c.name, 44100, 2);
        const int peak = std::abs(*std::max_element(samples.begin(), samples.end(),
                                                    [](auto a, auto b) { return std::abs(a) < std::abs(b); }));
        EXPECT_GT(rms(samples, 0, samples.size()), 1500) << c.name;
        EXPECT_GT(peak, 8000) << c.name;
        EXPECT_LT(peak, 32767) << c.name;
    }
}

TEST(SoundSynthClips, OneShotsStartAndEndInSilence) {
    for (const char* name : {"Zorbel", "NewScore"}) {
        const auto& samples = clip(name, 44100, 1);
        EXPECT_LT(std::abs(samples.front()), 200) << name;
        EXPECT_LT(std::abs(samples.back()), 200) << name;
        EXPECT_FALSE(art::synth::clipLoops(name));
    }
}

// Played in a loop, the music's end must run into its start with no click and no gap.
TEST(SoundSynthClips, MusicLoopsWithoutASeam) {
    ASSERT_TRUE(art::synth::clipLoops("Music"));
    const auto& samples = clip("Music", 44100, 1);
    int largestStep = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
    EXPECT_LE(std::abs(samples.back() - samples.front()), largestStep);

    const std::size_t window = 44100 / 20;
    const double tail = rms(samples, samples.size() - window, window);
    const double head = rms(samples, 0, window);
    EXPECT_GT(tail, 500);
    EXPECT_GT(head, 500);
    EXPECT_LT(std::max(head, tail) / std::min(head, tail), 2.0);
}

TEST(SoundSynthClips, StereoMusicIsSpreadAcrossBothSides) {
    const auto& samples = clip("Music", 22050, 2);
    double difference = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) difference += std::abs(samples[i] - samples[i + 1]);
    EXPECT_GT(difference / static_cast<double>(samples.size() / 2), 100);
}

TEST(SoundSynthClips, UnknownNamesAndBadFormatsAreRejected) {
    EXPECT_FALSE(art::synth::hasClip("Boing"));
    EXPECT_THROW(synthesizeClip("Boing", 44100, 2), std::invalid_argument);
    EXPECT_THROW(art::synth::clipSeconds("Boing"), std::invalid_argument);
    EXPECT_THROW(synthesizeClip("Zorbel", 44100, 3), std::invalid_argument);
    EXPECT_THROW(synthesizeClip("Zorbel", 44100, 0), std::invalid_argument);
    EXPECT_THROW(synthesizeClip("Zorbel", 0, 2), std::invalid_argument);
    EXPECT_THROW(synthesizeClip("Zorbel", 1000000, 2), std::invalid_argument);
    for (const auto& c : clipCases) EXPECT_TRUE(art::synth::hasClip(c.name));
}
