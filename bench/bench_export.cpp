// Exporting the default A4 sheet: SVG and PNG at 300 dpi, bare and with face images, beside the
// page raster that "Print" draws at 600 dpi before it hands the page to Qt. The full Print, Qt's
// PDF engine included, runs beside the same exports in vorinth_bench_ui (BM_PrintA4, BM_ExportA4).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "export/export_sheet.h"
#include "export/png_writer.h"
#include "export/render_page.h"
#include "kaleidoscope/face_image.h"
#include "pattern/automaton.h"
#include "pattern/color_ramp.h"
#include "sheet/triangle.h"

using namespace vorinth;

namespace {

// The generator's defaults grown for a while, as the window would show it.
const TBitmap& FaceImage() {
    static TBitmap bmp;
    static const bool made = [] {
        Hodgepodge a;
        a.SetResolution(100);
        TRandom rnd;
        a.SeedGrid(rnd);
        for (int i = 0; i < 30; ++i) a.StepAutomaton([] {}, [] { return true; });
        std::vector<TColor> keys{clBlack, RGB(255, 128, 0), clWhite}, palette(static_cast<size_t>(a.UseCol));
        BuildColorRamp(keys, palette);
        FaceImageRenderer r;
        r.SetTriangle(ComputeTriangle(48, 48, 48));
        r.MakeFaceImage(PatternView{a.PtnW, a.PtnH, a.Grid, palette}, bmp, kSheetFaceImageWidth);
        return true;
    }();
    (void)made;
    return bmp;
}

std::filesystem::path Scratch(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("vorinth-bench-") + std::to_string(::getpid()) + name);
}

// The default A4 sheet written as an SVG (format 0) or a 300 dpi PNG (format 1), bare or with images.
void BM_ExportSheet(benchmark::State& state) {
    const bool png = state.range(0) != 0;
    ExportJob job;
    job.File = Scratch(png ? ".png" : ".svg");
    if (png) {
        job.Format = ExportFormat::Png;
        job.PngDpi = 300;
    }
    job.FaceImage = state.range(1) ? &FaceImage() : nullptr;
    ExportResult result;
    for (auto _ : state) result = ExportSheet(job);
    state.counters["faces"] = result.Faces;
    state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(job.File)) / 1e3;
    std::filesystem::remove(job.File);
}
BENCHMARK(BM_ExportSheet)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"png", "images"})
    ->Unit(benchmark::kMillisecond);

// What the PNG's packing costs at each zlib level, on the A4 page at 300 dpi with images.
void BM_PngLevel(benchmark::State& state) {
    const SheetSettings s;
    ExportPage page;
    page.Dpi = 300;
    const PixelBuffer paper = RenderPaper(page, s, ComputeTriangle(48, 48, 48), &FaceImage());
    size_t bytes = 0;
    for (auto _ : state) bytes = EncodePng(paper, 300, static_cast<int>(state.range(0))).size();
    state.counters["file_kB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_PngLevel)->Arg(1)->Arg(6)->ArgNames({"level"})->Unit(benchmark::kMillisecond);

// The raster "Print" draws for the stand-in page (A4 at 600 dpi), bare and with images.
void BM_PrintRaster600(benchmark::State& state) {
    const ExportPage page = StandInPage();
    const SheetSettings s;
    const TTriangle tri = ComputeTriangle(48, 48, 48);
    int32_t faces = 0;
    for (auto _ : state) {
        PixelBuffer raster(page.WidthPx(), page.HeightPx());
        TCanvas canvas(&raster);
        faces = RenderSheetPage(canvas, page.Scale(), page.WidthPx(), page.HeightPx(), s, tri,
                                state.range(0) ? &FaceImage() : nullptr);
        benchmark::DoNotOptimize(raster.Data());
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_PrintRaster600)->Arg(0)->Arg(1)->ArgNames({"images"})->Unit(benchmark::kMillisecond);

}  // namespace
