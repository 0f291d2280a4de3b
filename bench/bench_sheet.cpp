/*
 * Times the drawing of a sheet of triangles into memory at preview size and at A4 size, and the
 * counting of its faces without drawing. The cases use default sheet settings and compute the
 * triangle before the loop, so its cost stays out of the figures. The A4 drawing and the count
 * share page size and scale, so the gap between them shows what drawing adds.
 */
#include <benchmark/benchmark.h>

#include "base/canvas.h"
#include "sheet/layout.h"
#include "sheet/scale.h"
#include "sheet/triangle.h"
#include "sheet/turned_image.h"

using namespace vorinth;

namespace {

void BM_SheetPreviewRedraw(benchmark::State& state) {
    PixelBuffer box(378, 520);
    TCanvas canvas(&box);
    const SheetSettings settings;
    const TTriangle tri = ComputeTriangle(settings.SideA, settings.SideB, settings.SideC);
    for (auto _ : state) {
        // The scale is worked out inside the loop, so its cost counts as part of a redraw.
        const DeviceScale scale = PreviewScale(378, 520, 4800, 6600, 600, 600);
        benchmark::DoNotOptimize(DrawSheet(canvas, scale, 378, 520, settings, tri, nullptr, nullptr));
    }
}
BENCHMARK(BM_SheetPreviewRedraw)->Unit(benchmark::kMillisecond);

void BM_SheetA4At600(benchmark::State& state) {
    const bool withImages = state.range(0) != 0;
    // A4 at 600 dpi: 210 / 25.4 * 600 = 4960.6 and 297 / 25.4 * 600 = 7015.7, rounded up.
    constexpr int32_t w = 4961, h = 7016;
    PixelBuffer page(w, h);
    TCanvas canvas(&page);
    const SheetSettings settings;
    const TTriangle tri = ComputeTriangle(settings.SideA, settings.SideB, settings.SideC);
    TBitmap image, turned;
    image.SetPixelFormat(TPixelFormat::pf24bit);
    image.SetSize(300, 260);
    // A gradient whose channels stay within a byte: x = 299 gives 299 * 255 / 300 = 254.
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 300; ++x)
            image.Pixels().Set(x, y,
                               RGB(static_cast<uint8_t>(x * 255 / 300), static_cast<uint8_t>(y * 255 / 260), 128));
    MakeTurnedImage(image, turned);
    const DeviceScale scale{600, 600};
    int32_t faces = 0;
    for (auto _ : state) {
        // Set before each draw, so that an iteration doesn't depend on the mode the one before it
        // left.
        canvas.CopyMode = SRCCOPY;
        faces = DrawSheet(canvas, scale, w, h, settings, tri, withImages ? &image : nullptr,
                          withImages ? &turned : nullptr);
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_SheetA4At600)->Arg(0)->Arg(1)->ArgNames({"images"})->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// What the status bar pays on every move of a track bar: the printer's layout, counted, not drawn.
void BM_CountSheetFacesA4At600(benchmark::State& state) {
    const SheetSettings settings;
    const TTriangle tri = ComputeTriangle(settings.SideA, settings.SideB, settings.SideC);
    for (auto _ : state) benchmark::DoNotOptimize(CountSheetFaces(DeviceScale{600, 600}, 4961, 7016, settings, tri));
}
BENCHMARK(BM_CountSheetFacesA4At600)->Unit(benchmark::kMillisecond);

}  // namespace
