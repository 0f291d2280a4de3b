// Exporting the default A4 sheet: SVG and PNG at 300 dpi, bare and with face images, beside the
// page raster that "Print" draws at 600 dpi before it hands the page to Qt. The full Print, Qt's
// PDF engine included, runs beside the same exports in vorinth_bench_ui (BM_PrintA4, BM_ExportA4).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "bench_seed.h"
#include "export/cut_paths.h"
#include "export/export_sheet.h"
#include "export/png_writer.h"
#include "export/render_page.h"
#include "export/sheet_geometry.h"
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
        TRandom rnd(bench::kSeed);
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
BENCHMARK(BM_ExportSheet)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"png", "images"})->Unit(benchmark::kMillisecond);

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

// Peak memory of a 1000 x 1000 mm plotter page written as a 600 dpi PNG: the whole page in memory
// (the old way, arg 0) against the banded export (arg 1). Each run happens in a child process, whose
// peak resident size the kernel reports when it ends.
void BM_LargePngPeakMemory(benchmark::State& state) {
    const bool banded = state.range(0) != 0;
    ExportJob job;
    job.File = Scratch(banded ? "-banded.png" : "-whole.png");
    job.Format = ExportFormat::Png;
    job.Page.Paper = PaperSize{1000, 1000};
    job.Page.Dpi = 600;
    job.PngDpi = 600;
    double peakMb = 0;
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (banded) {
                ExportSheet(job);
            } else {
                const PixelBuffer paper = RenderPaper(job.Page, job.Settings, ComputeTriangle(48, 48, 48), nullptr);
                WriteFileAtomically(job.File, EncodePng(paper, 600, 1));
            }
            ::_exit(0);
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the export failed");
        peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    }
    state.counters["peak_MB"] = peakMb;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(job.File)) / 1e6;
    std::filesystem::remove(job.File);
}
BENCHMARK(BM_LargePngPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(5)->Unit(benchmark::kSecond);

// Cutting every line once on a square plotter page, no margins, of 10 mm faces without flaps: the literal
// merge and join (arg 0) against the fast ones (arg 1), on pages of 250, 500 and 1000 mm a side.
void BM_CutOnce(benchmark::State& state) {
    const bool fast = state.range(0) != 0;
    ExportPage page;
    page.Paper = PaperSize{static_cast<Extended>(state.range(1)), static_cast<Extended>(state.range(1))};
    page.Margins = PageMargins{0, 0, 0, 0};
    SheetSettings settings;
    settings.SideA = settings.SideB = settings.SideC = 10;
    settings.FlapWidth = 0;
    const SheetGeometry sheet = BuildSheetGeometry(page, settings, ComputeTriangle(10, 10, 10));
    size_t paths = 0;
    for (auto _ : state) {
        const std::vector<CutPath> cut =
            fast ? JoinCutLines(MergedCutLines(sheet)) : JoinCutLinesLiteral(MergedCutLinesLiteral(sheet));
        paths = cut.size();
        benchmark::DoNotOptimize(cut.data());
    }
    state.counters["faces"] = static_cast<double>(sheet.Faces.size());
    state.counters["paths"] = static_cast<double>(paths);
}
BENCHMARK(BM_CutOnce)
    ->ArgsProduct({{0, 1}, {250, 500, 1000}})
    ->ArgNames({"fast", "mm"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
