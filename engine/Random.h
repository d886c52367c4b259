#pragma once
// The shared uniform random generator of the game. Seeded once; the same seed gives the same
// sequence on every machine (its draws do not depend on the standard library's distributions).
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 5489u) { setSeed(seed); }
    void setSeed(std::uint64_t seed);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    float value();

private:
    std::mt19937_64 engine_;
};

}  // namespace engine
