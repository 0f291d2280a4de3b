// The planner's 3D redraw. Needs no display:
//   build/bench/ui/vorinth_bench_polyhedra_ui
// With --write-png FILE it first writes the patterned icosahedron it times, at 600 x 600.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "../bench_seed.h"
#include "base/atomic_file.h"
#include "pattern/automaton.h"
#include "pattern/color_ramp.h"
#include "render/solid_renderer.h"
#include "sheet/triangle.h"

using namespace vorinth;

namespace {

// A grown hodgepodge pattern folded into the face, as the generator hands it to the main window.
FaceTexture GrownFaceImage(int32_t a, int32_t b, int32_t c, int32_t width) {
    Hodgepodge h;
    h.SetResolution(100);
    TRandom rnd(bench::kSeed);
    h.SeedGrid(rnd);
    for (int i = 0; i < 300; ++i) h.StepAutomaton([] {}, [] { return true; });
    const std::vector<TColor> keys = {RGB(250, 240, 205), RGB(40, 120, 185), RGB(250, 200, 60), RGB(205, 60, 60),
                                      RGB(60, 170, 120)};
    std::vector<TColor> palette(h.UseCol);
    BuildColorRamp(keys, palette);
    return MakeFaceTexture(ComputeTriangle(a, b, c), PatternView{h.PtnW, h.PtnH, h.Grid, palette}, width);
}

const Polyhedron& Solid(int32_t a, int32_t b, int32_t c, const char* key) {
    static std::vector<std::vector<Polyhedron>> keep;
    keep.push_back(PlanPolyhedra(a, b, c));
    if (const Polyhedron* p = FindSolid(keep.back(), key)) return *p;
    std::abort();
}

struct Case {
    int32_t a, b, c;
    const char* key;
};
const Case kCases[] = {{48, 48, 48, "icosahedron"}, {62, 62, 70, "pentakis-dodecahedron"}};

// One frame at 600 x 600: clear, then every front face with its image and shading. Arg 0 draws
// plain faces, 1 with images; the solid turns a little every frame as it does under the mouse.
void BM_Redraw3D(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const FaceTexture tex = GrownFaceImage(c.a, c.b, c.c, 300);
    SolidRenderer r;
    r.SetSolid(Solid(c.a, c.b, c.c, c.key));
    if (state.range(1)) r.SetTexture(tex);
    QImage frame(600, 600, QImage::Format_ARGB32_Premultiplied);
    SolidPose pose = SolidPose::Initial();
    int faces = 0;
    for (auto _ : state) {
        pose.Turn(0.01, 0.003);
        frame.fill(SolidRenderer::kBackground);
        QPainter p(&frame);
        faces = r.Render(p, QRectF(0, 0, 600, 600), pose);
    }
    state.counters["faces_drawn"] = faces;
    state.SetLabel(std::string(c.key) + (state.range(1) ? " with images" : " plain"));
}
// QPainter hands parts of a fill to worker threads, so CPU is the whole process's: on an idle
// machine a frame takes no longer than that. Time is the wall clock, which on a busy one is longer.
BENCHMARK(BM_Redraw3D)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--write-png") == 0) {
            const FaceTexture tex = GrownFaceImage(48, 48, 48, 300);
            const std::string png = SolidPng(Solid(48, 48, 48, "icosahedron"), QSize(600, 600), &tex);
            if (png.empty()) return 1;
            try {
                WriteFileAtomically(argv[i + 1], png);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            for (int j = i; j + 2 < argc; ++j) argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
