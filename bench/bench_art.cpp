// Start-up cost of the generated assets: drawing every sprite at a window scale, and
// synthesising each sound clip at 44100 Hz stereo.
#include "art/SoundSynth.h"
#include "art/SpriteArt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// Argument: window scale in percent (100 = one pixel per canvas unit).
void BM_DrawAllSprites(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0)) / 100.0;
    const auto names = art::allSpriteNames();
    for (auto _ : state) {
        for (const auto& name : names) {
            const auto size = art::naturalSpriteSize(name);
            benchmark::DoNotOptimize(art::drawSprite(name, static_cast<int>(std::lround(size.width * scale)),
                                                     static_cast<int>(std::lround(size.height * scale))));
        }
    }
    state.SetLabel(std::to_string(names.size()) + " sprites");
}
BENCHMARK(BM_DrawAllSprites)->Arg(50)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_SynthesizeClip(benchmark::State& state, const char* name) {
    for (auto _ : state) benchmark::DoNotOptimize(art::synth::synthesizeClip(name, 44100, 2));
}
BENCHMARK_CAPTURE(BM_SynthesizeClip, Zorbel, "Zorbel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthesizeClip, NewScore, "NewScore")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthesizeClip, Music, "Music")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
