#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_seed.h"
#include "kaleidoscope/face_image.h"

using namespace vorinth;

namespace {

struct Setup {
    TTriangle triangle = {SglPoint(0, 0), SglPoint(48, 0), SglPoint(24, 24 * std::sqrt(3.0L))};
    std::vector<uint16_t> grid;
    std::vector<TColor> palette;
    PatternView view;

    // The generator's default grid: 100 x 173 cells, 256 colours.
    Setup() : grid(100 * 173), palette(256) {
        TRandom rnd(bench::kSeed);
        for (auto& s : grid) s = static_cast<uint16_t>(rnd.Next(256));
        for (auto& c : palette) c = rnd.Next(0x1000000);
        view = {100, 173, grid, palette};
    }
    // Stands for the next generation, so no call sees the same states twice.
    void Step() {
        for (auto& s : grid) s = static_cast<uint16_t>((s + 1) & 255);
    }
};

// Every call draws into a freshly created bitmap, as the program does.
void BM_FaceImageLiteral(benchmark::State& state) {
    Setup s;
    const int32_t w = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        s.Step();
        TBitmap bmp;
        MakeFaceImageLiteral(s.triangle, s.view, bmp, w);
        benchmark::DoNotOptimize(bmp.Pixels().Data());
    }
}
BENCHMARK(BM_FaceImageLiteral)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_FaceImageRendererNewGeneration(benchmark::State& state) {
    Setup s;
    const int32_t w = static_cast<int32_t>(state.range(0));
    FaceImageRenderer r;
    r.SetTriangle(s.triangle);
    {
        TBitmap warm;  // the pixel map is built once, outside the timing
        r.MakeFaceImage(s.view, warm, w);
    }
    for (auto _ : state) {
        s.Step();
        TBitmap bmp;
        r.MakeFaceImage(s.view, bmp, w);
        benchmark::DoNotOptimize(bmp.Pixels().Data());
    }
}
BENCHMARK(BM_FaceImageRendererNewGeneration)->Arg(400)->Arg(1200)->Unit(benchmark::kMillisecond);

// The price of a changed triangle: the map is rebuilt.
void BM_FaceImageRendererNewTriangle(benchmark::State& state) {
    Setup s;
    const int32_t w = static_cast<int32_t>(state.range(0));
    FaceImageRenderer r;
    for (auto _ : state) {
        r.SetTriangle(s.triangle);
        TBitmap bmp;
        r.MakeFaceImage(s.view, bmp, w);
        benchmark::DoNotOptimize(bmp.Pixels().Data());
    }
}
BENCHMARK(BM_FaceImageRendererNewTriangle)->Arg(400)->Arg(1200)->Unit(benchmark::kMillisecond);

// The pixel-to-cell map alone, geometry included: per pixel as the literal image does it (what a
// new triangle cost before), against the double-precision map the renderer builds.
template <bool Fast>
void BM_FaceImageMap(benchmark::State& state) {
    Setup s;
    const int32_t w = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const FaceGeometry g = ComputeFaceGeometry(s.triangle, w, s.view.W, s.view.H);
        if constexpr (Fast) {
            benchmark::DoNotOptimize(PixelCells(g, s.view.W, s.view.H, w).data());
        } else {
            std::vector<int32_t> cells(static_cast<size_t>(w) * g.Height);
            for (int32_t y = 0; y < g.Height; ++y)
                for (int32_t x = 0; x < w; ++x)
                    cells[static_cast<size_t>(y) * w + x] = PixelCell(g, s.view.W, s.view.H, x, y);
            benchmark::DoNotOptimize(cells.data());
        }
    }
}
BENCHMARK(BM_FaceImageMap<false>)->Name("FaceImageMap/literal")->Arg(400)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceImageMap<true>)->Name("FaceImageMap/fast")->Arg(400)->Arg(1200)->Unit(benchmark::kMillisecond);

// A new triangle's fill alone, for the view (fill 0: what touches the triangle) and the sheet (1:
// the whole image): every pixel asked and searched from, against the pixels along the edges only.
template <bool Fast>
void BM_FaceImageFill(benchmark::State& state) {
    Setup s;
    const int32_t w = static_cast<int32_t>(state.range(0));
    const FaceFill fill = state.range(1) ? FaceFill::Box : FaceFill::Triangle;
    const FaceGeometry g = ComputeFaceGeometry(s.triangle, w, s.view.W, s.view.H);
    const std::vector<int32_t> cells = PixelCells(g, s.view.W, s.view.H, w);
    for (auto _ : state) {
        if constexpr (Fast) benchmark::DoNotOptimize(FillCells(g.Scaled, cells, w, fill).data());
        else benchmark::DoNotOptimize(FillCellsLiteral(g.Scaled, cells, w, fill).data());
    }
}
BENCHMARK(BM_FaceImageFill<false>)
    ->Name("FaceImageFill/literal")
    ->ArgNames({"w", "box"})
    ->ArgsProduct({{400, 1200}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceImageFill<true>)
    ->Name("FaceImageFill/fast")
    ->ArgNames({"w", "box"})
    ->ArgsProduct({{400, 1200}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
