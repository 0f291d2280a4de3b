// Benchmarks that need the windows, the Qt printer or the event loop. Run headless:
//   QT_QPA_PLATFORM=offscreen build/bench/ui/vorinth_bench_ui
// Printing: --benchmark_filter=BM_PrintA4 compares the 32-bit page of before (old:1) with now (old:0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "../bench_seed.h"
#include "export/render_page.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/printer.h"
#include "ui/export_dialog.h"
#include "ui/image_mk_form.h"
#include "ui/main_form.h"
#include "ui/planner_form.h"
#include "ui/planner_link.h"

using namespace vorinth;

namespace {

struct Windows {
    QTemporaryDir dir;
    std::unique_ptr<TMainFm> main;
    std::unique_ptr<TImageMkFm> generator;
    Windows() {
        bench::ResetGlobalRandom();  // the pattern the generator grows starts from the same grid in every case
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

// The most memory the process holds while it lives: polls the resident set, so that cases in one
// run each get their own figure (the kernel's high-water mark only ever grows).
class ResidentPeak {
public:
    ResidentPeak() : thread_([this] { Poll(); }) {}
    ~ResidentPeak() {
        stop_ = true;
        thread_.join();
    }
    double Megabytes() const { return static_cast<double>(peakPages_.load()) * static_cast<double>(page_) / 1048576.0; }

private:
    void Poll() {
        while (!stop_) {
            std::ifstream statm("/proc/self/statm");
            long size = 0, resident = 0;
            statm >> size >> resident;
            if (resident > peakPages_) peakPages_ = resident;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    const long page_ = sysconf(_SC_PAGESIZE);
    std::atomic<long> peakPages_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Printing as it was before pages went out as one bit a pixel: the whole page converted to 32-bit
// pixels and handed to Qt, whatever its colours.
void PrintRgb32Page(TMainFm& form) {
    TPrinter& printer = Printer();
    printer.BeginDoc();
    form.RenderSheet(printer.Canvas(), printer.PageWidth(), printer.PageHeight());
    QPainter painter;
    if (!painter.begin(&printer.Native())) throw std::runtime_error("no document");
    painter.setRenderHint(QPainter::LosslessImageRendering);
    QImage page = ImageOf(*printer.Canvas().Surface()).convertToFormat(QImage::Format_RGB32);
    printer.Abort();
    painter.drawImage(QPoint(0, 0), page);
    painter.end();
}

// One "Print" of the A4 sheet at 600 dpi into a PDF file, bare (0) or with images (1); the second
// argument 1 prints as it was done before (a 32-bit page), 0 as the program does now.
void BM_PrintA4(benchmark::State& state) {
    Windows w;
    const QString pdf = w.dir.path() + "/sheet.pdf";
    Printer().SelectFile(pdf);
    if (state.range(0)) {
        w.GrowPattern(400, 20);
        Ctl<QCheckBox>(w.main, "ImageCbx")->setChecked(true);
    }
    const bool old = state.range(1) != 0;
    w.main->PrintBtnClick();  // the printer's resolution for the sheet, as the button sets it
    ResidentPeak peak;
    for (auto _ : state) {
        if (old) PrintRgb32Page(*w.main);
        else w.main->PrintBtnClick();
    }
    state.counters["faces"] = w.main->LastFaceCount();
    state.counters["dpi"] = Printer().PixelsPerInchX();
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(pdf.toStdString())) / 1e6;
    state.counters["peak_MB"] = peak.Megabytes();
}
BENCHMARK(BM_PrintA4)
    ->ArgNames({"images", "old"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Where the time of a print with images goes: 0 drawing the page (face image, compositing, outlines),
// 1 Qt's PDF stream alone for that page once it is in 32-bit pixels (what Qt's engine needs), which
// no change on this side of Qt can make faster.
void BM_PrintA4WithImagesParts(benchmark::State& state) {
    Windows w;
    const QString pdf = w.dir.path() + "/sheet.pdf";
    Printer().SelectFile(pdf);
    w.GrowPattern(400, 20);
    Ctl<QCheckBox>(w.main, "ImageCbx")->setChecked(true);
    w.main->PrintBtnClick();
    TPrinter& printer = Printer();
    QImage page;
    if (state.range(0)) {
        printer.BeginDoc();
        w.main->RenderSheet(printer.Canvas(), printer.PageWidth(), printer.PageHeight());
        page = ImageOf(*printer.Canvas().Surface()).convertToFormat(QImage::Format_RGB32);
        printer.Abort();
    }
    for (auto _ : state) {
        if (state.range(0)) {
            QPainter painter(&printer.Native());
            painter.setRenderHint(QPainter::LosslessImageRendering);
            painter.drawImage(QPoint(0, 0), page);
            painter.end();
        } else {
            printer.BeginDoc();
            w.main->RenderSheet(printer.Canvas(), printer.PageWidth(), printer.PageHeight());
            printer.Abort();
        }
    }
}
BENCHMARK(BM_PrintA4WithImagesParts)
    ->ArgNames({"pdf_stream"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
BENCHMARK(BM_ExportA4)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"png", "images"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The generator's whole loop at its defaults: one idle call = step, commit and view redraw.
void BM_GeneratorLoop(benchmark::State& state) {
    Windows w;
    w.GrowPattern(static_cast<int>(state.range(0)), 5);
    Ctl<TTrackBar>(w.generator, "PtnWidthTb")->SetPosition(100);
    bool done = true;
    for (auto _ : state) w.generator->IdleStep(done);
    state.counters["generations_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeneratorLoop)->Arg(400)->Arg(1200)->Unit(benchmark::kMillisecond);

// The planner window's recomputation when a side moves one step: plan, rows and list; the kit
// counts follow in idle time.
void BM_PlannerSideChange(benchmark::State& state) {
    TPolyhedraFm planner;
    planner.resize(900, 700);
    planner.show();
    planner.SetSides(50, 60, 70);
    QCoreApplication::processEvents();
    int32_t b = 60;
    for (auto _ : state) {
        b = b == 60 ? 61 : 60;
        planner.SetSides(50, b, 70);
    }
}
BENCHMARK(BM_PlannerSideChange)->Unit(benchmark::kMillisecond);

// The generator running with the planner closed (0) and open on a patterned icosahedron (1): the 3D
// view follows the pattern at its own pace and must not slow the generations down much.
void BM_GeneratorLoopWithPlanner(benchmark::State& state) {
    Windows w;
    TPolyhedraFm planner;
    LinkPlanner(*w.main, *w.generator, planner);
    w.GrowPattern(400, 5);
    if (state.range(0)) {
        planner.resize(900, 700);
        w.main->OnOpenPlanner();
        planner.Select("icosahedron");
        QCoreApplication::processEvents();
    }
    bool done = true;
    for (auto _ : state) w.generator->IdleStep(done);
    state.counters["generations_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeneratorLoopWithPlanner)->ArgName("planner")->Arg(0)->Arg(1)->MinTime(3)->Unit(benchmark::kMillisecond);

// The largest grid: one generation with its per-row message delivery, and the delivery alone.
void BM_GenerationLargestGrid(benchmark::State& state) {
    Windows w;
    Ctl<QCheckBox>(w.generator, "RunCbx")->setChecked(false);
    Ctl<TTrackBar>(w.generator, "PtnWidthTb")->setValue(500);
    Ctl<QCheckBox>(w.generator, "RunCbx")->setChecked(true);
    bool done = true;
    w.generator->IdleStep(done);              // seed
    Hodgepodge a = w.generator->Automaton();  // a copy of the seeded grid steps alike
    for (auto _ : state) {
        if (state.range(0)) a.StepAutomaton([] { TApplication::ProcessMessages(); }, [] { return true; });
        else a.StepAutomaton([] {}, [] { return true; });
    }
}
BENCHMARK(BM_GenerationLargestGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ProcessMessagesIdleQueue(benchmark::State& state) {
    Windows w;
    for (auto _ : state) TApplication::ProcessMessages();
}
BENCHMARK(BM_ProcessMessagesIdleQueue)->Unit(benchmark::kMicrosecond);

// Runs `body` once inside the application's idle processing, as the generator's idle step runs.
void InIdle(const std::function<void()>& body) {
    TApplication* app = TApplication::Instance();
    const auto saved = app->OnIdle;
    app->OnIdle = [&](bool& done) {
        body();
        done = true;
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(0, app, [] {});
    QCoreApplication::exec();
    app->OnIdle = saved;
}

// Message delivery on an empty queue as the automaton meets it: from inside the idle step.
void BM_ProcessMessagesInIdle(benchmark::State& state) {
    Windows w;
    constexpr int kCalls = 1000;  // one iteration; the per-call figure is the counter
    double total = 0;
    for (auto _ : state) {
        double seconds = 0;
        InIdle([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kCalls; ++i) TApplication::ProcessMessages();
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["ns_per_call"] = total / (static_cast<double>(state.iterations()) * kCalls) * 1e9;
}
BENCHMARK(BM_ProcessMessagesInIdle)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One generation of the largest grid inside the idle step, with delivery before every row (1)
// or none (0); the difference is what delivery costs a generation.
void BM_GenerationLargestGridInIdle(benchmark::State& state) {
    Windows w;
    TImageMkFm& gen = *w.generator;
    FindControl<QCheckBox>(&gen, QStringLiteral("RunCbx"))->setChecked(false);
    FindControl<TTrackBar>(&gen, QStringLiteral("PtnWidthTb"))->setValue(500);
    FindControl<QCheckBox>(&gen, QStringLiteral("RunCbx"))->setChecked(true);
    bool done = true;
    gen.IdleStep(done);  // seed
    Hodgepodge a;
    a.SetResolution(500);
    TRandom rnd(bench::kSeed);
    a.SeedGrid(rnd);
    const bool deliver = state.range(0) != 0;
    for (auto _ : state) {
        double seconds = 0;
        InIdle([&] {
            const auto start = std::chrono::steady_clock::now();
            if (deliver) a.StepAutomaton([] { TApplication::ProcessMessages(); }, [] { return true; });
            else a.StepAutomaton([] {}, [] { return true; });
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_GenerationLargestGridInIdle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The generator at its largest grid as the user sees it: idle step after idle step, each one
// generation with its deliveries, commit and a 400 pixel view drawn.
void BM_GeneratorLoopLargestGrid(benchmark::State& state) {
    Windows w;
    TImageMkFm& gen = *w.generator;
    gen.show();
    TPaintBox* view = FindControl<TPaintBox>(&gen, QStringLiteral("PaintBox3"));
    gen.resize(gen.width() + 400 - view->ClientWidth(), 520);
    QCoreApplication::processEvents();
    FindControl<QCheckBox>(&gen, QStringLiteral("RunCbx"))->setChecked(false);
    FindControl<TTrackBar>(&gen, QStringLiteral("PtnWidthTb"))->setValue(500);
    FindControl<QCheckBox>(&gen, QStringLiteral("RunCbx"))->setChecked(true);
    bool done = true;
    gen.IdleStep(done);  // seed
    double total = 0;
    for (auto _ : state) {
        double seconds = 0;
        InIdle([&] {
            const auto start = std::chrono::steady_clock::now();
            gen.IdleStep(done);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["generations_per_s"] = static_cast<double>(state.iterations()) / total;
}
BENCHMARK(BM_GeneratorLoopLargestGrid)->UseManualTime()->Unit(benchmark::kMillisecond);

// A user dragging a side of the triangle while the generator runs with its view `range(0)`
// pixels wide. Each step is timed from the track bar's change until the preview and the
// generator's view are both drawn anew: the preview at once, the view after the generation
// that the idle loop computes next, which has to map the new triangle.
void BM_DragSideWithGeneratorRunning(benchmark::State& state) {
    Windows w;
    const int viewWidth = static_cast<int>(state.range(0));
    TImageMkFm& gen = *w.generator;
    gen.show();
    TPaintBox* view = FindControl<TPaintBox>(&gen, QStringLiteral("PaintBox3"));
    for (int i = 0; i < 3 && view->ClientWidth() != viewWidth; ++i) {
        gen.resize(gen.width() + viewWidth - view->ClientWidth(), 520);
        QCoreApplication::processEvents();
    }
    if (view->ClientWidth() != viewWidth) {
        state.SkipWithError("the generator's view does not take the asked width");
        return;
    }
    FindControl<QCheckBox>(&gen, QStringLiteral("RunCbx"))->setChecked(true);
    bool done = true;
    for (int i = 0; i < 6; ++i) gen.IdleStep(done);  // seeded and a few generations on
    TTrackBar* side = FindControl<TTrackBar>(w.main.get(), QStringLiteral("SideLineTb1"));
    TPaintBox* preview = FindControl<TPaintBox>(w.main.get(), QStringLiteral("PaintBox1"));
    QCoreApplication::processEvents();

    std::vector<double> ms;
    int position = side->Position();
    for (auto _ : state) {
        position += position < side->Max() - 1 ? 1 : -1;
        const auto start = std::chrono::steady_clock::now();
        side->setValue(position);  // as a drag does: the change handler runs
        preview->repaint();        // the preview on screen
        gen.IdleStep(done);        // the next generation and its view, with the new triangle
        view->repaint();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_DragSideWithGeneratorRunning)
    ->Arg(400)
    ->Arg(1200)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
