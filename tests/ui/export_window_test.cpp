// The window's side of the export: the raster it prints is the one the export writes, and the
// save helper the window calls, with its dialogs replaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QtTest/QTest>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "cli/pattern_image.h"
#include "export/render_page.h"
#include "export/sheet_geometry.h"
#include "export/svg_writer.h"
#include "platform/controls.h"
#include "platform/printer.h"
#include "settings/ini_file.h"
#include "sheet/triangle.h"
#include "tests/export/png_read.h"
#include "tests/extended_near.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/menu_pick.h"
#include "ui/export_dialog.h"
#include "ui/image_mk_form.h"
#include "ui/main_form.h"

using namespace vorinth;
using vorinth::testing::ReadBytes;
using vorinth::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A generator whose pattern is ready and whose face image is a fixed colour field.
class FixedGenerator : public IPatternGenerator {
public:
    void SetTriangle(std::span<const TSglPoint>) override {}
    bool PatternReady() const override { return true; }
    void MakeFaceImage(TBitmap& bitmap, int32_t width) override {
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        bitmap.SetSize(width, width * 7 / 8);
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            for (int32_t x = 0; x < width; ++x) bitmap.Pixels().Set(x, y, RGB(uint8_t(x), uint8_t(y * 3), 200));
    }
    void ShowGenerator() override {}
};

struct SaveLog {
    QString suggested;
    std::vector<QString> errors;
};

SheetSaveDialogs Dialogs(SaveLog& log, const QString& answer) {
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
    TempDir dir;
    TMainFm fm(dir / "vorinth.ini");
    FixedGenerator generator;
    fm.SetCompanions(nullptr, &generator);
    fm.show();
    QCoreApplication::processEvents();
    const int values[] = {30, 50, 40, 4, 50};
    const char* names[] = {"SideLineTb1", "SideLineTb2", "SideLineTb3", "FlangeTb", "FlangeAngTb"};
    for (int i = 0; i < 5; ++i) FindControl<TTrackBar>(&fm, names[i])->SetPosition(values[i]);
    for (int i = 0; i < 3; ++i) fm.SideLineTbChange(FindControl<TTrackBar>(&fm, names[i]));
    const SheetSettings settings{30, 50, 40, 4, 50};
    ASSERT_EQ(fm.Settings().SideA, 30);
    ASSERT_EQ(fm.Settings().FlapAngleDeg, 50);
    // The window draws at its own scale (the preview's by now); the export is asked for the same.
    const DeviceScale scale{fm.DpiX(), fm.DpiY()};
    ASSERT_TRUE(scale.Usable());
    const int32_t w = scale.MmToDevX(210), h = scale.MmToDevY(297);
    for (bool image : {false, true}) {
        SCOPED_TRACE(image ? "with images" : "bare");
        FindControl<QCheckBox>(&fm, "ImageCbx")->setChecked(image);
        PixelBuffer printed(w, h), exported(w, h);
        TCanvas printCanvas(&printed), exportCanvas(&exported);
        fm.RenderSheet(printCanvas, w, h);
        TBitmap face;
        generator.MakeFaceImage(face, kSheetFaceImageWidth);
        const int32_t faces =
            RenderSheetPage(exportCanvas, scale, w, h, settings, ComputeTriangle(30, 50, 40), image ? &face : nullptr);
        EXPECT_EQ(faces, fm.LastFaceCount());
        EXPECT_GT(faces, 10);
        EXPECT_TRUE(std::equal(printed.Data(), printed.Data() + size_t(w) * h * 3, exported.Data()));
    }
}

TEST(ExportWindow, SaveSuggestsTheNameAndRemembersTheFolder) {
    TempDir dir;
    const fs::path ini = dir / "vorinth.ini";
    TPrinter printer;
    printer.SelectPrinter("NoSuchVorinthQueue");  // nothing to print to: the stand-in page
    ASSERT_FALSE(printer.HasOutput());
    SheetSaveRequest request{ExportFormat::Svg, SheetSettings{30, 40, 50, 5, 60}, nullptr, ini};

    SaveLog log;
    SheetSaveOutcome out = SaveSheetWithDialog(nullptr, printer, request, Dialogs(log, Q(dir / "mine")));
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
    EXPECT_EQ(log.suggested, Q(dir / "vorinth-30-40-50.png"));
    EXPECT_FALSE(out.Saved);
    EXPECT_TRUE(log.errors.empty());
}

TEST(ExportWindow, PngFollowsThePrintersPage) {
    TempDir dir;
    TPrinter printer;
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
    EXPECT_EXTENDED_NEAR(png.Width, page.Paper.WidthMm / 25.4 * 100, 1.0);
    EXPECT_EXTENDED_NEAR(png.Height, page.Paper.HeightMm / 25.4 * 100, 1.0);
    EXPECT_EQ(png.PpmX, 3937u);
    // Ink only inside the printer's printable area.
    const QRect paint = printer.Native().pageLayout().paintRectPixels(100);
    int outside = 0, inside = 0;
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
    ASSERT_EQ(log.errors.size(), 1u);
    // All in the window's language, the reason too.
    EXPECT_EQ(log.errors[0], Q(dir / "missing" / "s.svg") + QStringLiteral(" に書き込めません: フォルダがありません"));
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
    const uint32_t start = GlobalRandom().State();
    bool done = true;
    for (int32_t i = 0; i <= generations; ++i) generator.IdleStep(done);  // the first call seeds
    run->setChecked(false);
    ASSERT_TRUE(generator.PatternReady());
    TBitmap fromWindow;
    generator.MakeFaceImage(fromWindow, kSheetFaceImageWidth);

    TBitmap fromCommandLine;
    GrowFaceImage(LoadGeneratorSettings(TIniFile(ini)), tri, generations, start, kSheetFaceImageWidth, fromCommandLine);
    ASSERT_EQ(fromCommandLine.Width(), fromWindow.Width());
    ASSERT_EQ(fromCommandLine.Height(), fromWindow.Height());
    const size_t bytes = size_t(fromWindow.Width()) * fromWindow.Height() * 3;
    EXPECT_TRUE(
        std::equal(fromWindow.Pixels().Data(), fromWindow.Pixels().Data() + bytes, fromCommandLine.Pixels().Data()));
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
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        shownFolder = d->directory().absolutePath();
        shownName = d->selectedFiles().value(0);
        d->selectFile(Q(dir / "sheets" / "typed"));
        QMetaObject::invokeMethod(d, "accept");
    });
    SaveLog log;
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
    fm.SaveDialogs = Dialogs(log, Q(dir / "sheet.svg"));
    fm.show();
    QCoreApplication::processEvents();
    fm.activateWindow();
    QTest::keyClick(&fm, Qt::Key_E, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.suggested, QStringLiteral("vorinth-48-48-48.svg"));
    EXPECT_TRUE(fs::exists(dir / "sheet.svg"));
    EXPECT_TRUE(FindControl<QStatusBar>(&fm, "StatusBar1")->currentMessage().contains(QStringLiteral("sheet.svg")));
    EXPECT_NE(ReadBytes(dir / "vorinth.ini").find("[Export]"), std::string::npos);
}

namespace {

// Makes `name` (such as de_DE.UTF-8) the C locale, as QApplication does from the environment; built
// from the system's locale sources into `folder` when it is not installed. False when neither works.
bool UseLocale(const std::string& name, const fs::path& folder) {
    if (std::setlocale(LC_ALL, name.c_str())) return true;
    const std::string source = name.substr(0, name.find('.'));
    const std::string command = "localedef -i " + source + " -f UTF-8 " + (folder / name).string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    ::setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

}  // namespace

// The window runs in the user's locale; a decimal comma there must not reach a file. The same save
// under de_DE and under C gives the same bytes.
TEST(ExportWindow, FilesIgnoreACommaDecimalLocale) {
    TempDir dir;
    TPrinter printer;
    printer.SelectPrinter("NoSuchVorinthQueue");
    FixedGenerator generator;
    TBitmap face;
    generator.MakeFaceImage(face, kSheetFaceImageWidth);
    SaveLog log;
    const auto save = [&](ExportFormat format, const char* name) {
        const SheetSaveRequest request{format, SheetSettings{30, 40, 50, 5, 60}, &face, dir / "vorinth.ini"};
        return SaveSheetWithDialog(nullptr, printer, request, Dialogs(log, Q(dir / name))).Saved;
    };
    ASSERT_TRUE(save(ExportFormat::Svg, "c.svg"));
    ASSERT_TRUE(save(ExportFormat::Dxf, "c.dxf"));

    ASSERT_TRUE(UseLocale("de_DE.UTF-8", dir.path())) << "no de_DE locale and none can be built";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 210.5);
    const bool comma = std::string(probe) == "210,5";
    const bool saved = save(ExportFormat::Svg, "de.svg") && save(ExportFormat::Dxf, "de.dxf");
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    ASSERT_TRUE(comma) << "the locale writes " << probe;
    ASSERT_TRUE(saved);
    EXPECT_TRUE(log.errors.empty());
    for (const char* ext : {".svg", ".dxf"}) {
        const std::string c = ReadBytes(dir / (std::string("c") + ext)),
                          de = ReadBytes(dir / (std::string("de") + ext));
        EXPECT_EQ(de.size(), c.size()) << ext;
        EXPECT_TRUE(de == c) << ext;
    }
    EXPECT_NE(ReadBytes(dir / "c.svg").find("width=\"210mm\""), std::string::npos);
}

// A sheet on which no face fits is refused with the window's words, and the file already there stays.
TEST(ExportWindow, EmptySheetIsRefusedAndReplacesNothing) {
    TempDir dir;
    TPrinter printer;
    printer.SelectPrinter("NoSuchVorinthQueue");
    for (const ExportFormat format : {ExportFormat::Svg, ExportFormat::Png}) {
        const fs::path file = dir / (format == ExportFormat::Svg ? "keep.svg" : "keep.png");
        vorinth::testing::WriteBytes(file, "a good file");
        SaveLog log;
        const SheetSaveRequest request{format, SheetSettings{200, 200, 200, 15, 60}, nullptr, dir / "vorinth.ini"};
        const SheetSaveOutcome out = SaveSheetWithDialog(nullptr, printer, request, Dialogs(log, Q(file)));
        EXPECT_FALSE(out.Saved);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0], QStringLiteral("用紙に収まる面がありません"));
        EXPECT_EQ(ReadBytes(file), "a good file");
    }
}

namespace {

// Opens the preview's context menu and picks the entry named `action`; returns whether it was checked.
bool PickFromPreviewMenu(TMainFm& fm, const char* action) {
    return vorinth::testing::PickFromContextMenu(&fm, "PaintBox1", action);
}

// The main window on screen with a settings file of its own and no printer, for its preview's menu.
class PreviewMenu : public ::testing::Test {
protected:
    PreviewMenu() : fm(ini) {
        Printer().SelectPrinter("NoSuchVorinthQueue");
        fm.show();
        QCoreApplication::processEvents();
    }
    TempDir dir;
    const fs::path ini = dir / "vorinth.ini";
    TMainFm fm;
};

}  // namespace

// "共有線を一度だけ切る" is a check mark on the preview's menu, kept in the settings' [Export] section,
// and the window's cut files follow it.
TEST_F(PreviewMenu, CutOnceIsAMenuCheckKeptInTheSettings) {
    EXPECT_FALSE(PickFromPreviewMenu(fm, "CutOnceAction"));
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "CutOnce", -1), 1);
    EXPECT_TRUE(PickFromPreviewMenu(fm, "CutOnceAction"));
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "CutOnce", -1), 0);

    const SheetSettings s{30, 40, 50, 5, 60};
    const SheetGeometry sheet = BuildSheetGeometry(StandInPage(), s, ComputeTriangle(30, 40, 50));
    for (const bool once : {false, true}) {
        ChooseCutOnce(ini, once);
        SaveLog log;
        const fs::path file = dir / (once ? "once.svg" : "faces.svg");
        ASSERT_TRUE(
            SaveSheetWithDialog(nullptr, Printer(), {ExportFormat::Svg, s, nullptr, ini}, Dialogs(log, Q(file))).Saved);
        EXPECT_EQ(ReadBytes(file), WriteSvg(sheet, nullptr, {}, once ? CutMode::Once : CutMode::PerFace));
    }
}

// "カット線のみ", "スコア線を付ける" and "トンボを付ける" sit beside it on the same menu, each kept under its own key
// in [Export]; the window's cut files follow them, and a PNG takes only the marks.
TEST_F(PreviewMenu, CutFileChoicesAreMenuChecksKeptInTheSettings) {
    for (const char* action : {"CutOnlyAction", "ScoreAction", "MarksAction"})
        EXPECT_FALSE(PickFromPreviewMenu(fm, action)) << action;
    for (const char* key : {"CutOnly", "Score", "Marks"}) EXPECT_EQ(TIniFile(ini).ReadInteger("Export", key, -1), 1);
    EXPECT_TRUE(PickFromPreviewMenu(fm, "ScoreAction"));
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "Score", -1), 0);
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "CutOnly", -1), 1);
    EXPECT_EQ(TIniFile(ini).ReadInteger("Export", "CutOnce", -1), -1);

    const SheetSettings s{30, 40, 50, 5, 60};
    ExportPage marked = StandInPage();
    marked.Marks = MarkOptions{};
    const SheetGeometry plain = BuildSheetGeometry(StandInPage(), s, ComputeTriangle(30, 40, 50));
    const SheetGeometry withMarks = BuildSheetGeometry(marked, s, ComputeTriangle(30, 40, 50));
    ASSERT_LT(withMarks.Faces.size(), plain.Faces.size());
    struct Case {
        bool cutOnly, score, marks;
    };
    for (const Case c :
         {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, false}}) {
        Choose(ini, kCutOnlyChoice, c.cutOnly);
        Choose(ini, kScoreChoice, c.score);
        Choose(ini, kMarksChoice, c.marks);
        SaveLog log;
        const fs::path svg = dir / "s.svg", png = dir / "s.png";
        ASSERT_TRUE(
            SaveSheetWithDialog(nullptr, Printer(), {ExportFormat::Svg, s, nullptr, ini}, Dialogs(log, Q(svg))).Saved);
        EXPECT_EQ(ReadBytes(svg), WriteSvg(c.marks ? withMarks : plain, nullptr, {}, CutMode::PerFace,
                                           CutFileOptions{c.cutOnly, c.score}));
        ASSERT_TRUE(
            SaveSheetWithDialog(nullptr, Printer(), {ExportFormat::Png, s, nullptr, ini}, Dialogs(log, Q(png))).Saved);
        // The PNG has the marks' square where the marks go, and cut-only or score change nothing in it.
        const auto image = vorinth::testing::ReadPng(png);
        const auto at = static_cast<uint32_t>(MmToPixels(MarkOptions{}.InsetMm + 1, StandInPage().Dpi));
        EXPECT_EQ(image.Darkness(at, at) > 128, c.marks);
        EXPECT_TRUE(log.errors.empty());
    }
}
