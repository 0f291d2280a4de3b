// Benchmarks that need the windows, the Qt printer or the event loop. Run headless:
//   QT_QPA_PLATFORM=offscreen build/bench/ui/vorinth_bench_ui
// Peak memory is the process's high-water mark, so run a printing case alone to read its own figure:
//   --benchmark_filter=BM_PrintA4/0
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <filesystem>

#include "app/main_form.h"
#include "export/export_dialog.h"
#include "export/render_page.h"
#include "pattern/image_mk_form.h"
#include "platform/application.h"
#include "platform/printer.h"

using namespace vorinth;

namespace {

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

struct Windows {
    QTemporaryDir dir;
    std::unique_ptr<TMainFm> main;
    std::unique_ptr<TImageMkFm> generator;
    Windows() {
        const std::filesystem::path ini = std::filesystem::path(dir.path().toStdString()) / "vorinth.ini";
        main = std::make_unique<TMainFm>(ini);
        generator = std::make_unique<TImageMkFm>(ini);
        main->SetCompanions(nullptr, generator.get());
        main->show();
        QCoreApplication::processEvents();
    }
    void GrowPattern(int viewWidth, int generations) {
        generator->show();
        generator->resize(viewWidth + TImageMkFm::kPanelWidth + TImageMkFm::kSplitterWidth, 520);
        QCoreApplication::processEvents();
        Ctl<QCheckBox>(generator, "RunCbx")->setChecked(true);
        bool done = true;
        for (int i = 0; i < generations + 1; ++i) generator->IdleStep(done);
    }
};

// What a track-bar move costs: calibration (with its window resize and repaint) and the sheet.
void BM_PreviewRedraw(benchmark::State& state) {
    Windows w;
    for (auto _ : state) w.main->PrmTbChange(Ctl<TTrackBar>(w.main, "FlangeTb"));
    state.counters["faces"] = w.main->LastFaceCount();
}
BENCHMARK(BM_PreviewRedraw)->Unit(benchmark::kMillisecond);

// One "Print" of the A4 sheet at 600 dpi into a PDF file, bare (0) or with images (1).
void BM_PrintA4(benchmark::State& state) {
    Windows w;
    const QString pdf = w.dir.path() + "/sheet.pdf";
    Printer().SelectFile(pdf);
    if (state.range(0)) {
        w.GrowPattern(400, 20);
        Ctl<QCheckBox>(w.main, "ImageCbx")->setChecked(true);
    }
    for (auto _ : state) w.main->PrintBtnClick();
    state.counters["faces"] = w.main->LastFaceCount();
    state.counters["dpi"] = Printer().PixelsPerInchX();
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(pdf.toStdString())) / 1e6;
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_PrintA4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same sheet exported for the same printer page, to run beside BM_PrintA4: SVG or PNG at 300 dpi,
// bare or with images. The face image is made in the loop, as Print makes it for every page.
void BM_ExportA4(benchmark::State& state) {
    Windows w;
    Printer().SelectFile(w.dir.path() + "/sheet.pdf");
    const bool png = state.range(0) != 0, images = state.range(1) != 0;
    if (images) w.GrowPattern(400, 20);
    ExportJob job;
    job.File = std::filesystem::path(w.dir.path().toStdString()) / (png ? "sheet.png" : "sheet.svg");
    job.Format = png ? ExportFormat::Png : ExportFormat::Svg;
    job.Page = PageOfPrinter(Printer());
    if (png) job.PngDpi = 300;
    ExportResult result;
    for (auto _ : state) {
        TBitmap face;
        if (images) w.generator->MakeFaceImage(face, kSheetFaceImageWidth);
        job.FaceImage = images ? &face : nullptr;
        result = ExportSheet(job);
    }
    state.counters["faces"] = result.Faces;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(job.File)) / 1e6;
}
BENCHMARK(BM_ExportA4)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"png", "images"})->Unit(benchmark::kMillisecond)->Iterations(3);

// The generator's whole loop at its defaults: one idle call = step, commit and view redraw.
void BM_GeneratorLoop(benchmark::State& state) {
    Windows w;
    w.GrowPattern(static_cast<int>(state.range(0)), 5);
    Ctl<TTrackBar>(w.generator, "PtnWidthTb")->SetPosition(100);
    bool done = true;
    for (auto _ : state) w.generator->IdleStep(done);
    state.counters["generations_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeneratorLoop)->Arg(400)->Arg(1200)->Unit(benchmark::kMillisecond);

// The largest grid: one generation with its per-row message delivery, and the delivery alone.
void BM_GenerationLargestGrid(benchmark::State& state) {
    Windows w;
    Ctl<QCheckBox>(w.generator, "RunCbx")->setChecked(false);
    Ctl<TTrackBar>(w.generator, "PtnWidthTb")->setValue(500);
    Ctl<QCheckBox>(w.generator, "RunCbx")->setChecked(true);
    bool done = true;
    w.generator->IdleStep(done);  // seed
    Hodgepodge a = w.generator->Automaton();  // a copy of the seeded grid steps alike
    for (auto _ : state) {
        if (state.range(0))
            a.StepAutomaton([] { TApplication::ProcessMessages(); }, [] { return true; });
        else
            a.StepAutomaton([] {}, [] { return true; });
    }
}
BENCHMARK(BM_GenerationLargestGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ProcessMessagesIdleQueue(benchmark::State& state) {
    Windows w;
    for (auto _ : state) TApplication::ProcessMessages();
}
BENCHMARK(BM_ProcessMessagesIdleQueue)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
