// The window's side of the export: the raster it prints is the one the export writes, and the
// save helper the window calls, with its dialogs replaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>
#include <QStatusBar>
#include <QtTest/QTest>

#include "../settings/temp_dir.h"
#include "app/main_form.h"
#include "cli/pattern_image.h"
#include "export/export_dialog.h"
#include "export/render_page.h"
#include "pattern/image_mk_form.h"
#include "platform/printer.h"
#include "png_read.h"
#include "settings/ini_file.h"
#include "sheet/triangle.h"

using namespace vorinth;
using vorinth::testing::ReadBytes;
using vorinth::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A generator whose pattern is ready and whose face image is a fixed colour field.
class FixedGenerator : public IPatternGenerator {
public:
    // The triangle is ignored: the picture depends on the requested width alone, so two calls with
    // one width give identical pixels and the test can rebuild the face the window drew.
    void SetTriangle(std::span<const TSglPoint>) override {}
    bool PatternReady() const override { return true; }
    // Red follows the column and green the row, so a shifted, flipped or rescaled face changes the
    // raster instead of passing unnoticed. Both wrap at 256: row 85 gives green 255, row 86 gives
    // 258, stored as 2. Height is cut to whole pixels, so width 100 gives 87.
    void MakeFaceImage(TBitmap& bitmap, int32_t width) override {
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        bitmap.SetSize(width, width * 7 / 8);
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            for (int32_t x = 0; x < width; ++x) bitmap.Pixels().Set(x, y, RGB(uint8_t(x), uint8_t(y * 3), 200));
    }
    void ShowGenerator() override {}
};

// Records what the replaced dialogs were asked. A later question overwrites the suggestion, while
// errors pile up, so a log used for two saves still shows an error from the first.
struct SaveLog {
    QString suggested;
    std::vector<QString> errors;
};

// Builds dialogs that answer at once without opening a window. The log is captured by reference
// and must outlive the returned object; the answer is copied. A null QString as answer plays the
// user cancelling.
SheetSaveDialogs Dialogs(SaveLog& log, QString answer) {
    SheetSaveDialogs d;
    d.AskFileName = [&log, answer](QWidget*, const QString&, const QString& suggested, const QString&) {
        log.suggested = suggested;
        return answer;
    };
    d.ShowError = [&log](QWidget*, const QString& text) { log.errors.push_back(text); };
    return d;
}

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

// Print draws through the window's RenderSheet; the export draws through RenderSheetPage. Both must
// give the same page, with and without face images.
TEST(ExportWindow, PrintRasterIsTheExportRaster) {
    // Declared first and so destroyed last, after the window that was given a path inside it.
    TempDir dir;
    TMainFm fm(dir / "vorinth.ini");
    FixedGenerator generator;
    fm.SetCompanions(nullptr, &generator);
    fm.show();
    QCoreApplication::processEvents();
    const int values[] = {30, 50, 40, 4, 50};
    const char* names[] = {"SideLineTb1", "SideLineTb2", "SideLineTb3", "FlangeTb", "FlangeAngTb"};
    for (int i = 0; i < 5; ++i) FindControl<TTrackBar>(&fm, names[i])->SetPosition(values[i]);
    // The handler is called by hand for the three side bars, and only once all five positions are
    // set, so it works on the final sides 30, 50, 40.
    for (int i = 0; i < 3; ++i) fm.SideLineTbChange(FindControl<TTrackBar>(&fm, names[i]));
    const SheetSettings settings{30, 50, 40, 4, 50};
    // The export below is given its own copy of the settings; if the window had not taken the bar
    // values, the two rasters would show different sheets.
    ASSERT_EQ(fm.Settings().SideA, 30);
    ASSERT_EQ(fm.Settings().FlapAngleDeg, 50);
    // The window draws at its own scale (the preview's by now); the export is asked for the same.
    const DeviceScale scale{fm.DpiX(), fm.DpiY()};
    ASSERT_TRUE(scale.Usable());
    const int32_t w = scale.MmToDevX(210), h = scale.MmToDevY(297);
    for (bool image : {false, true}) {
        SCOPED_TRACE(image ? "with images" : "bare");
        FindControl<QCheckBox>(&fm, "ImageCbx")->setChecked(image);
        // Fresh buffers in each pass, so nothing drawn in the bare pass can remain under the one
        // with images.
        PixelBuffer printed(w, h), exported(w, h);
        TCanvas printCanvas(&printed), exportCanvas(&exported);
        fm.RenderSheet(printCanvas, w, h);
        TBitmap face;
        generator.MakeFaceImage(face, kSheetFaceImageWidth);
        const int32_t faces = RenderSheetPage(exportCanvas, scale, w, h, settings, ComputeTriangle(30, 50, 40),
                                              image ? &face : nullptr);
        EXPECT_EQ(faces, fm.LastFaceCount());
        // Two blank pages would also be equal, so a minimum of faces is required.
        EXPECT_GT(faces, 10);
        // Byte for byte with no tolerance, at three bytes a pixel. Widening to size_t before
        // multiplying keeps the product out of 32-bit arithmetic.
        EXPECT_TRUE(std::equal(printed.Data(), printed.Data() + size_t(w) * h * 3, exported.Data()));
    }
}

TEST(ExportWindow, SaveSuggestsTheNameAndRemembersTheFolder) {
    TempDir dir;
    const fs::path ini = dir / "vorinth.ini";
    TPrinter printer;
    printer.SelectPrinter("NoSuchVorinthQueue");  // nothing to print to: the stand-in page
    // Without this the page and the message would depend on the printers of the machine running
    // the test.
    ASSERT_FALSE(printer.HasOutput());
    SheetSaveRequest request{ExportFormat::Svg, SheetSettings{30, 40, 50, 5, 60}, nullptr, ini};

    SaveLog log;
    SheetSaveOutcome out = SaveSheetWithDialog(nullptr, printer, request, Dialogs(log, Q(dir / "mine")));
    // The name holds the three sides but not the flap's 5 and 60, and has no folder because the
    // settings file has none stored yet.
    EXPECT_EQ(log.suggested, QStringLiteral("vorinth-30-40-50.svg"));
    ASSERT_TRUE(out.Saved);
    EXPECT_EQ(out.File, Q(dir / "mine.svg"));  // the extension is added
    EXPECT_NE(ReadBytes(dir / "mine.svg").find("width=\"210mm\" height=\"297mm\""), std::string::npos);
    EXPECT_TRUE(out.Message.contains(QStringLiteral("代用"))) << out.Message.toStdString();
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(TIniFile(ini).ReadString("Export", "Folder", ""), dir.path().string());

    // The next dialog opens in that folder; cancelling writes nothing and says nothing.
    request.Format = ExportFormat::Png;
    out = SaveSheetWithDialog(nullptr, printer, request, Dialogs(log, QString()));
    // Now a full path: the folder comes from the settings file written by the first save, and the
    // extension follows the changed format.
    EXPECT_EQ(log.suggested, Q(dir / "vorinth-30-40-50.png"));
    EXPECT_FALSE(out.Saved);
    EXPECT_TRUE(log.errors.empty());
}

TEST(ExportWindow, PngFollowsThePrintersPage) {
    TempDir dir;
    TPrinter printer;
    // Printing to a file gives the printer real output and a real page without any queue
    // installed.
    printer.SelectFile(Q(dir / "print.pdf"));
    printer.Native().setResolution(100);
    ASSERT_TRUE(printer.HasOutput());
    const ExportPage page = PageOfPrinter(printer);
    EXPECT_EQ(page.Dpi, 100);
    EXPECT_EQ(page.WidthPx(), printer.PageWidth());
    EXPECT_EQ(page.HeightPx(), printer.PageHeight());

    SaveLog log;
    const SheetSaveRequest request{ExportFormat::Png, SheetSettings{}, nullptr, dir / "vorinth.ini"};
    const SheetSaveOutcome out = SaveSheetWithDialog(nullptr, printer, request, Dialogs(log, Q(dir / "s.png")));
    ASSERT_TRUE(out.Saved) << (log.errors.empty() ? "" : log.errors[0].toStdString());
    EXPECT_FALSE(out.Message.contains(QStringLiteral("代用")));
    const auto png = vorinth::testing::ReadPng(dir / "s.png");
    // Size in pixels is millimetres / 25.4 * dpi: 210 mm at 100 dpi is 826.8, so the tolerance of
    // one admits rounding either way.
    EXPECT_NEAR(png.Width, page.Paper.WidthMm / 25.4 * 100, 1.0);
    EXPECT_NEAR(png.Height, page.Paper.HeightMm / 25.4 * 100, 1.0);
    // PNG stores its resolution per metre: 100 / 0.0254 = 3937.008, kept as 3937.
    EXPECT_EQ(png.PpmX, 3937u);
    // Ink only inside the printer's printable area.
    const QRect paint = printer.Native().pageLayout().paintRectPixels(100);
    int outside = 0, inside = 0;
    // The conditional picks the counter and the comparison adds 0 or 1 to it. Even the faintest
    // pixel counts as ink, so a soft line edge beyond the printable area fails too.
    for (uint32_t y = 0; y < png.Height; ++y)
        for (uint32_t x = 0; x < png.Width; ++x)
            (paint.contains(int(x), int(y)) ? inside : outside) += png.Darkness(x, y) > 0;
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 1000);
}

TEST(ExportWindow, UnwritableFileIsReported) {
    TempDir dir;
    TPrinter printer;
    printer.SelectPrinter("NoSuchVorinthQueue");
    SaveLog log;
    const SheetSaveRequest request{ExportFormat::Svg, SheetSettings{}, nullptr, dir / "vorinth.ini"};
    const SheetSaveOutcome out =
        SaveSheetWithDialog(nullptr, printer, request, Dialogs(log, Q(dir / "missing" / "s.svg")));
    EXPECT_FALSE(out.Saved);
    // An assertion, not an expectation, because the lines below index the first error.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_TRUE(log.errors[0].contains(QStringLiteral("に書き込めません"))) << log.errors[0].toStdString();
    EXPECT_TRUE(log.errors[0].contains(QStringLiteral("No such file or directory"))) << log.errors[0].toStdString();
    EXPECT_FALSE(fs::exists(dir / "vorinth.ini"));  // a failed save moves no folder into the settings
}

// The command line's --pattern grows the same face image the generator window shows after as many
// generations from the same start, with the settings the window stored.
TEST(ExportWindow, CommandLinePatternIsTheGeneratorsPattern) {
    TempDir dir;
    const fs::path ini = dir / "vorinth.ini";
    vorinth::testing::WriteBytes(ini, "[TImageMkFm]\nPtnW=60\nUseCol=40\nColDiv=3\nColor0=255\nColor1=65280\n");
    const TTriangle tri = ComputeTriangle(30, 50, 40);
    constexpr int32_t generations = 12;

    TImageMkFm generator(ini);
    generator.SetTriangle(tri);
    QCheckBox* run = FindControl<QCheckBox>(&generator, "RunCbx");
    run->setChecked(true);
    // Read after the set-up and just before the first step, so the command line's run starts from
    // the very state the window seeds with.
    const uint32_t start = GlobalRandom().State();
    bool done = true;
    // The bound is inclusive: 13 calls, one to seed and 12 to grow, matching the 12 generations
    // given to GrowFaceImage.
    for (int32_t i = 0; i <= generations; ++i) generator.IdleStep(done);  // the first call seeds
    run->setChecked(false);
    ASSERT_TRUE(generator.PatternReady());
    TBitmap fromWindow;
    generator.MakeFaceImage(fromWindow, kSheetFaceImageWidth);

    TBitmap fromCommandLine;
    GrowFaceImage(LoadGeneratorSettings(TIniFile(ini)), tri, generations, start, kSheetFaceImageWidth, fromCommandLine);
    // Equal sizes must be certain first, since the comparison below reads the window image's byte
    // count from both buffers.
    ASSERT_EQ(fromCommandLine.Width(), fromWindow.Width());
    ASSERT_EQ(fromCommandLine.Height(), fromWindow.Height());
    const size_t bytes = size_t(fromWindow.Width()) * fromWindow.Height() * 3;
    EXPECT_TRUE(std::equal(fromWindow.Pixels().Data(), fromWindow.Pixels().Data() + bytes,
                           fromCommandLine.Pixels().Data()));
}

// The real file dialog: it opens in the remembered folder with the suggested name, and a name
// typed without extension gets it.
TEST(ExportWindow, RealDialogAddsTheExtension) {
    TempDir dir;
    const fs::path ini = dir / "vorinth.ini";
    fs::create_directory(dir / "sheets");
    TIniFile(ini).WriteString("Export", "Folder", (dir / "sheets").string());
    TPrinter printer;
    printer.SelectPrinter("NoSuchVorinthQueue");
    QString shownFolder, shownName;
    // Queued before the save because the modal dialog blocks the call; the timer fires inside the
    // dialog's own event loop. The captured locals stay alive, as the call returns only after the
    // dialog closes.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        // Folder and name are read before selectFile replaces the suggestion.
        shownFolder = d->directory().absolutePath();
        shownName = d->selectedFiles().value(0);
        d->selectFile(Q(dir / "sheets" / "typed"));
        // The slot is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    SaveLog log;
    // AskFileName is left at its default so the real dialog opens; only the error box is replaced.
    SheetSaveDialogs dialogs;
    dialogs.ShowError = [&log](QWidget*, const QString& text) { log.errors.push_back(text); };
    const SheetSaveOutcome out =
        SaveSheetWithDialog(nullptr, printer, {ExportFormat::Svg, SheetSettings{}, nullptr, ini}, dialogs);
    EXPECT_EQ(shownFolder, Q(dir / "sheets"));
    EXPECT_EQ(shownName, Q(dir / "sheets" / "vorinth-48-48-48.svg"));
    ASSERT_TRUE(out.Saved) << (log.errors.empty() ? "" : log.errors[0].toStdString());
    EXPECT_EQ(out.File, Q(dir / "sheets" / "typed.svg"));
    EXPECT_TRUE(fs::exists(dir / "sheets" / "typed.svg"));
}

// Ctrl+E in the main window saves the cut file, and the status bar says what was written.
TEST(ExportWindow, CtrlESavesTheCutFile) {
    TempDir dir;
    TMainFm fm(dir / "vorinth.ini");
    Printer().SelectPrinter("NoSuchVorinthQueue");
    SaveLog log;
    // Must be in place before the key press, or a real modal dialog would open and wait for a
    // user.
    fm.SaveDialogs = Dialogs(log, Q(dir / "sheet.svg"));
    fm.show();
    QCoreApplication::processEvents();
    // Qt matches a window's shortcuts only while that window is active.
    fm.activateWindow();
    QTest::keyClick(&fm, Qt::Key_E, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.suggested, QStringLiteral("vorinth-48-48-48.svg"));
    EXPECT_TRUE(fs::exists(dir / "sheet.svg"));
    EXPECT_TRUE(FindControl<QStatusBar>(&fm, "StatusBar1")->currentMessage().contains(QStringLiteral("sheet.svg")));
    // The section appears in the window's own settings file, which shows that the shortcut's save
    // remembers the folder as well.
    EXPECT_NE(ReadBytes(dir / "vorinth.ini").find("[Export]"), std::string::npos);
}
