#include <benchmark/benchmark.h>

#include "bench_seed.h"
#include "pattern/automaton.h"
#include "pattern/automaton_rule.h"
#include "pattern/color_ramp.h"

namespace {

using vorinth::Hodgepodge;

// A seeded grid a few generations on, so the step meets a mix of all three kinds of cell.
Hodgepodge Advanced(int32_t w) {
    Hodgepodge m;
    m.SetResolution(w);
    vorinth::TRandom rnd(vorinth::bench::kSeed);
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
        if constexpr (Fast) m.StepAutomaton(beforeRow, commit);
        else m.StepLiteral(beforeRow, commit);
        benchmark::DoNotOptimize(m.Grid.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.Grid.size()));
}

// The floor under any step that keeps the rule's order: each row is a chain in which a cell
// needs its left neighbour's new state. Every cell's other inputs are recorded from a real
// generation first; the loop timed here does nothing but the link from one cell to the next.
void BM_HodgepodgeChain(benchmark::State& state) {
    Hodgepodge m = Advanced(static_cast<int32_t>(state.range(0)));
    vorinth::hodgepodge::ChainRecorder recorded;
    Hodgepodge after = m;
    after.StepFast([] {}, [] { return true; }, &recorded);
    // Own state and block packed in one word, so the replay reads no more than it must.
    std::vector<uint64_t> inputs(recorded.Own.size());
    for (size_t i = 0; i < inputs.size(); ++i) inputs[i] = recorded.Rest[i] | (uint64_t{recorded.Own[i]} << 48);
    vorinth::hodgepodge::CellRule rule;
    rule.Set(m.UseCol, m.Coef1, m.Coef2, m.Coef3);
    const int32_t w = m.PtnW, h = m.PtnH;
    std::vector<uint16_t> out(inputs.size());
    for (auto _ : state) {
        const uint64_t* in = inputs.data();
        uint16_t* o = out.data();
        for (int32_t y = 0; y < h; ++y) {
            uint32_t left = recorded.FirstLeft[y];
#pragma GCC unroll 4
            for (int32_t x = 0; x < w; ++x) {
                const uint64_t v = *in++;
                left = rule.Next(static_cast<uint32_t>(v >> 48), v & 0xFFFFFFFFFFFFull, left);
                *o++ = static_cast<uint16_t>(left);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (out != after.Grid) state.SkipWithError("the replayed chain does not give the generation");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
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
BENCHMARK(BM_HodgepodgeChain)->Name("HodgepodgeStep/chain_alone")->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildColorRamp)->Unit(benchmark::kMicrosecond);
