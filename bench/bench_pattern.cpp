#include <benchmark/benchmark.h>

#include "pattern/automaton.h"
#include "pattern/color_ramp.h"

namespace {

using vorinth::Hodgepodge;

// A seeded grid a few generations on, so the step meets a mix of all three kinds of cell.
Hodgepodge Advanced(int32_t w) {
    Hodgepodge m;
    m.SetResolution(w);
    vorinth::TRandom rnd;
    m.SeedGrid(rnd);
    for (int g = 0; g < 5; ++g) m.StepAutomaton([] {}, [] { return true; });
    return m;
}

template <bool Fast>
void BM_HodgepodgeStep(benchmark::State& state) {
    Hodgepodge m = Advanced(static_cast<int32_t>(state.range(0)));
    const std::function<void()> beforeRow = [] {};
    const std::function<bool()> commit = [] { return true; };
    for (auto _ : state) {
        if constexpr (Fast)
            m.StepAutomaton(beforeRow, commit);
        else
            m.StepLiteral(beforeRow, commit);
        benchmark::DoNotOptimize(m.Grid.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.Grid.size()));
}

void BM_BuildColorRamp(benchmark::State& state) {
    const std::vector<vorinth::TColor> keys = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};
    std::vector<vorinth::TColor> ramp(512);
    for (auto _ : state) {
        vorinth::BuildColorRamp(keys, ramp);
        benchmark::DoNotOptimize(ramp.data());
    }
}

}  // namespace

BENCHMARK(BM_HodgepodgeStep<false>)->Name("HodgepodgeStep/literal")->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HodgepodgeStep<true>)->Name("HodgepodgeStep/fast")->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildColorRamp)->Unit(benchmark::kMicrosecond);
