#include <benchmark/benchmark.h>

#include <cmath>

#include "polyhedra/kit.h"
#include "polyhedra/solids.h"

using namespace vorinth;

namespace {

// The kit of one solid on A4 portrait with 5 mm margins, the search for non-overlapping nets included.
void KitOf(benchmark::State& state, int32_t a, int32_t b, int32_t c, const char* key) {
    const std::vector<Polyhedron> plan = PlanPolyhedra(a, b, c);
    const Polyhedron* solid = FindSolid(plan, key);
    if (!solid) {
        state.SkipWithError("the triangle does not build the solid");
        return;
    }
    const SheetSettings st{a, b, c, 5, 60};
    const KitArea area{210, 297, 5, 5, 5, 5};
    Kit kit;
    for (auto _ : state) {
        kit = BuildKit(*solid, st, area);
        benchmark::DoNotOptimize(kit.Sheets.data());
    }
    state.counters["faces"] = solid->Faces;
    state.counters["pieces"] = kit.Pieces;
    state.counters["sheets"] = static_cast<double>(kit.Sheets.size());
}

// Targets: 100 ms for the sixty-face solids, 1 s for the largest bipyramid the planner lists
// (the needle 10, 200, 200 closes the 125-sided one, 250 faces).
BENCHMARK_CAPTURE(KitOf, icosahedron_48, 48, 48, 48, "icosahedron")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KitOf, pentakis_dodecahedron_38_38_43, 38, 38, 43, "pentakis-dodecahedron")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KitOf, triakis_icosahedron_29_29_50, 29, 29, 50, "triakis-icosahedron")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KitOf, bipyramid_125_10_200_200, 10, 200, 200, "bipyramid-125")->Unit(benchmark::kMillisecond);

}  // namespace
