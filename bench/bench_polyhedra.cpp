#include <benchmark/benchmark.h>

#include "cli/plan_table.h"
#include "polyhedra/solids.h"

using namespace vorinth;

namespace {

// What the planner pays for each move of a side track bar: the equilateral eight, an isosceles
// triangle with bipyramids and a Catalan solid, and a needle whose 123 bipyramids and as many
// gyroelongated ones are measured until most turn out flat.
void BM_PlanPolyhedra(benchmark::State& state) {
    const int32_t a = static_cast<int32_t>(state.range(0)), b = static_cast<int32_t>(state.range(1)),
                  c = static_cast<int32_t>(state.range(2));
    size_t solids = 0;
    for (auto _ : state) {
        const std::vector<Polyhedron> plan = PlanPolyhedra(a, b, c);
        solids = plan.size();
        benchmark::DoNotOptimize(plan.data());
    }
    state.counters["solids"] = static_cast<double>(solids);
}
BENCHMARK(BM_PlanPolyhedra)
    ->Args({48, 48, 48})
    ->Args({62, 62, 70})
    ->Args({200, 200, 10})
    ->Unit(benchmark::kMicrosecond);

// What --plan computes for scalene triangles: every symmetric family solved for the sides, and
// the table. The second closes a 48-face and a 120-face solid.
void BM_PlanTableScalene(benchmark::State& state) {
    const int32_t a = static_cast<int32_t>(state.range(0)), b = static_cast<int32_t>(state.range(1)),
                  c = static_cast<int32_t>(state.range(2));
    for (auto _ : state) {
        int32_t flat = 0;
        const std::vector<Polyhedron> plan = PlanPolyhedra(a, b, c, {false, &flat});
        benchmark::DoNotOptimize(FormatPlanTable(a, b, c, plan, 10, flat, true));
    }
}
BENCHMARK(BM_PlanTableScalene)->Args({50, 60, 70})->Args({54, 85, 100})->Unit(benchmark::kMicrosecond);

// The planner window's model work when a side track bar moves one step: the plan and its rows.
void BM_ReplanAfterSideChange(benchmark::State& state) {
    int32_t b = 60;
    for (auto _ : state) {
        b = b == 60 ? 61 : 60;
        const std::vector<Polyhedron> plan = PlanPolyhedra(50, b, 70);
        benchmark::DoNotOptimize(FoldPlan(plan));
    }
}
BENCHMARK(BM_ReplanAfterSideChange)->Unit(benchmark::kMicrosecond);

// A triangle that closes nothing also looks for the nearest one that does.
void BM_NearestSturdyTriangle(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NearestSturdyTriangle(10, 100, 105));
}
BENCHMARK(BM_NearestSturdyTriangle)->Unit(benchmark::kMicrosecond);

}  // namespace
