// Benchmarks that need the windows, the Qt printer or the event loop. Run headless:
//   QT_QPA_PLATFORM=offscreen build/bench/ui/vorinth_bench_ui
// Peak memory is the process's high-water mark, so run a printing case alone to read its own figure:
//   --benchmark_filter=BM_PrintA4/0
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/main_form.h"
#include "pattern/image_mk_form.h"
#include "platform/application.h"
#include "platform/controls.h"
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
        generator->RunCbx->setChecked(true);
        bool done = true;
        for (int i = 0; i < generations + 1; ++i) generator->IdleStep(done);
    }
};

// What a track-bar move costs: calibration (with its window resize and repaint) and the sheet.
void BM_PreviewRedraw(benchmark::State& state) {
    Windows w;
    for (auto _ : state) w.main->PrmTbChange(w.main->FlangeTb);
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
        w.main->ImageCbx->setChecked(true);
    }
    for (auto _ : state) w.main->PrintBtnClick();
    state.counters["faces"] = w.main->LastFaceCount();
    state.counters["dpi"] = Printer().PixelsPerInchX();
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(pdf.toStdString())) / 1e6;
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_PrintA4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The generator's whole loop at its defaults: one idle call = step, commit and view redraw.
void BM_GeneratorLoop(benchmark::State& state) {
    Windows w;
    w.GrowPattern(static_cast<int>(state.range(0)), 5);
    w.generator->PtnWidthTb->SetPosition(100);
    bool done = true;
    for (auto _ : state) w.generator->IdleStep(done);
    state.counters["generations_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeneratorLoop)->Arg(400)->Arg(1200)->Unit(benchmark::kMillisecond);

// The largest grid: one generation with its per-row message delivery, and the delivery alone.
void BM_GenerationLargestGrid(benchmark::State& state) {
    Windows w;
    w.generator->RunCbx->setChecked(false);
    w.generator->PtnWidthTb->setValue(500);
    w.generator->RunCbx->setChecked(true);
    bool done = true;
    w.generator->IdleStep(done);  // seed
    Hodgepodge& a = w.generator->FAutomaton;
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
    TRandom rnd;
    a.SeedGrid(rnd);
    const bool deliver = state.range(0) != 0;
    for (auto _ : state) {
        double seconds = 0;
        InIdle([&] {
            const auto start = std::chrono::steady_clock::now();
            if (deliver)
                a.StepAutomaton([] { TApplication::ProcessMessages(); }, [] { return true; });
            else
                a.StepAutomaton([] {}, [] { return true; });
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
BENCHMARK(BM_DragSideWithGeneratorRunning)->Arg(400)->Arg(1200)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
