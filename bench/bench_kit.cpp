#include <benchmark/benchmark.h>

#include <cmath>

#include "polyhedra/kit.h"
#include "polyhedra/solids.h"

using namespace vorinth;

namespace {

const ExportPage kA4 = PageOf({210, 297}, 5), kA5 = PageOf({148, 210}, 5);

// The kit of one solid with 5 mm margins, the search for non-overlapping nets included. The
// counters make the table of pieces and sheets; each case runs with the growing trees alone (old)
// and with the islands joined too (new), for the ratio of their times.
void KitOf(benchmark::State& state, int32_t a, int32_t b, int32_t c, const char* key, ExportPage area,
           KitSearch search) {
    const std::vector<Polyhedron> plan = PlanPolyhedra(a, b, c);
    const Polyhedron* solid = FindSolid(plan, key);
    if (!solid) {
        state.SkipWithError("the triangle does not build the solid");
        return;
    }
    const SheetSettings st{a, b, c, 5, 60};
    Kit kit;
    for (auto _ : state) {
        kit = BuildKit(*solid, st, area, search);
        benchmark::DoNotOptimize(kit.Sheets.data());
    }
    state.counters["faces"] = solid->Faces;
    state.counters["pieces"] = kit.Pieces;
    state.counters["sheets"] = static_cast<double>(kit.Sheets.size());
}

#define KIT_CASE(name, a, b, c, key, area)                                                                         \
    BENCHMARK_CAPTURE(KitOf, name##_old, a, b, c, key, area, KitSearch::TreesOnly)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(KitOf, name##_new, a, b, c, key, area, KitSearch::TreesAndIslands)->Unit(benchmark::kMillisecond)

// Targets: 100 ms for the sixty-face solids, 1 s for the largest solids the planner lists for
// the needle 10, 200, 200: the 62-sided bipyramid (124 faces) and the gyroelongated 36-sided one
// (144 faces).
KIT_CASE(icosahedron_48_A4, 48, 48, 48, "icosahedron", kA4);
KIT_CASE(icosahedron_48_A5, 48, 48, 48, "icosahedron", kA5);
KIT_CASE(pentakis_dodecahedron_38_38_43_A4, 38, 38, 43, "pentakis-dodecahedron", kA4);
KIT_CASE(pentakis_dodecahedron_38_38_43_A5, 38, 38, 43, "pentakis-dodecahedron", kA5);
KIT_CASE(triakis_octahedron_29_29_50_A4, 29, 29, 50, "triakis-octahedron", kA4);
KIT_CASE(triakis_octahedron_41_41_70_A5, 41, 41, 70, "triakis-octahedron", kA5);
KIT_CASE(triakis_icosahedron_29_29_50_A4, 29, 29, 50, "triakis-icosahedron", kA4);
KIT_CASE(triakis_icosahedron_29_29_50_A5, 29, 29, 50, "triakis-icosahedron", kA5);
KIT_CASE(gyroelongated_bipyramid_24_20_120_120_A4, 20, 120, 120, "gyroelongated-bipyramid-24", kA4);
KIT_CASE(disdyakis_dodecahedron_31_41_50_A4, 31, 41, 50, "disdyakis-dodecahedron-50-41-31", kA4);
KIT_CASE(disdyakis_triacontahedron_28_44_52_A4, 28, 44, 52, "disdyakis-triacontahedron-52-44-28", kA4);
KIT_CASE(bipyramid_62_10_200_200_A4, 10, 200, 200, "bipyramid-62", kA4);
KIT_CASE(gyroelongated_bipyramid_36_10_200_200_A4, 10, 200, 200, "gyroelongated-bipyramid-36", kA4);

}  // namespace
