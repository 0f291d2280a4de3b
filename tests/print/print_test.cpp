// Printing the sheet for real: through a CUPS queue on the cups-pdf backend, and to a PDF file,
// then reading the pages back as pixels to check the true scale.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include "platform/controls.h"
#include "tests/print/print_fixture.h"

#include "base/units.h"
#include "export/kit_guide_page.h"
#include "export/kit_writer.h"
#include "export/sheet_geometry.h"
#include "platform/application.h"
#include "platform/printer.h"
#include "polyhedra/kit.h"
#include "sheet/sheet.h"
#include "sheet/triangle.h"
#include "tests/export/outer_edges.h"
#include "tests/print/pdf_page.h"
#include "tests/print/raster_page.h"
#include "ui/export_dialog.h"
#include "ui/image_mk_form.h"
#include "ui/main_form.h"
#include "ui/planner_form.h"

using namespace vorinth;
namespace fs = std::filesystem;

namespace {

// The fixture's cups-pdf queue.
std::string PdfQueue() { return TestQueue("VorinthTestPDF"); }
constexpr int kDpi = 600;

// The newest PDF in `dir` written after `since`, once the queue is done with it.
fs::path WaitForPdf(const fs::path& dir, fs::file_time_type since, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!QueueIdle(PdfQueue()) || !fs::is_directory(dir)) continue;
        fs::path newest;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".pdf" && e.last_write_time() > since &&
                (newest.empty() || e.last_write_time() > fs::last_write_time(newest)))
                newest = e.path();
        if (!newest.empty()) return newest;
    }
    return {};
}

class PrintTest : public PrintWindows {
protected:
    // A printed default sheet: equilateral faces of 48 mm in rows 56.569 mm apart, one side of every
    // face horizontal; the page holds exactly the faces the layout drew.
    void ExpectTrueScaleSheet(const fs::path& pdf) {
        const std::vector<PdfImage> images = Images(pdf);
        ASSERT_EQ(images.size(), 1u) << "the page goes out as one raster image";
        EXPECT_NE(images[0].encoding, "jpeg") << "lossy page image";
        // A PDF printer may store the page at less than our resolution (cups-pdf keeps 300 ppi); read
        // it back at the resolution it has, where a thin line is still clearly darker than paper.
        const GrayPage page = RenderPdf(pdf, images[0].xPpi);
        const std::vector<DarkRun> runs = HorizontalRuns(page, 40.0, 56.0, images[0].xPpi < kDpi ? 216 : 160);
        std::vector<int> sideRows;
        int sides = 0;
        for (const DarkRun& r : runs) {
            if (std::abs(page.Mm(r.length) - 48.0) > 0.3) continue;
            ++sides;
            if (sideRows.empty() || r.y - sideRows.back() > 2) sideRows.push_back(r.y);
        }
        EXPECT_EQ(sides, form_->LastFaceCount());
        EXPECT_GT(sides, 10);
        // upright and turned faces alternate their horizontal sides; every second line is a row further
        const SheetQuantities q = ComputeSheetQuantities(SheetSettings{});
        ASSERT_GE(sideRows.size(), 4u);
        for (size_t i = 0; i + 2 < sideRows.size(); ++i)
            EXPECT_NEAR(page.Mm(sideRows[i + 2] - sideRows[i]), static_cast<double>(q.dy), 0.3) << i;
    }

    // The same with the second of the two colour keys green, so that the pattern has no white.
    void RunGeneratorWithoutWhite() {
        generator_->ColorDialog1Execute = [](TColor& c) {
            c = 0x00C000;
            return true;
        };
        generator_->PaintBox2MouseDown(Ctl<TPaintBox>(generator_, "PaintBox2")->ClientWidth() / 2);
        RunGeneratorAndCheckImage();
    }

    // Grows a pattern and asks for faces with images.
    void RunGeneratorAndCheckImage() {
        Ctl<QCheckBox>(generator_, "RunCbx")->setChecked(true);
        bool done = true;
        for (int i = 0; i < 30; ++i) generator_->IdleStep(done);
        ASSERT_TRUE(generator_->PatternReady());
        Ctl<QCheckBox>(form_, "ImageCbx")->setChecked(true);
    }

    // The sheet with images keeps every outline pixel of the bare sheet at least as dark, so the faces
    // sit at the same places and scale; inside them, where the bare sheet is paper, the pattern shows.
    void ExpectImagesOverBareSheet(const fs::path& barePdf, const fs::path& imagePdf) {
        const std::vector<PdfImage> images = Images(imagePdf);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_NE(images[0].encoding, "jpeg") << "lossy page image";
        const GrayPage bare = RenderPdf(barePdf, images[0].xPpi), img = RenderPdf(imagePdf, images[0].xPpi);
        ASSERT_EQ(bare.width, img.width);
        ASSERT_EQ(bare.height, img.height);
        size_t lines = 0, lost = 0, paper = 0, patterned = 0;
        for (size_t i = 0; i < bare.pixels.size(); ++i) {
            if (bare.pixels[i] < 200) {
                ++lines;
                lost += img.pixels[i] > bare.pixels[i] + 8;
            } else if (bare.pixels[i] == 255) {
                ++paper;
                patterned += img.pixels[i] < 235;
            }
        }
        EXPECT_GT(lines, 1000u);
        EXPECT_EQ(lost, 0u) << "outline pixels lighter with images than without";
        EXPECT_GT(patterned, paper / 5) << "too little pattern inside the faces";
    }
};

// The prints through the CUPS queue, which need ctest's queue fixture; the rest print into files.
class PrintQueueTest : public PrintTest {
protected:
    // Prints go to the fixture's queue, with "トンボを付ける" chosen in the settings file returned.
    fs::path MarksOnTheQueue() {
        Printer().SelectPrinter(QString::fromStdString(PdfQueue()));
        EXPECT_TRUE(Printer().HasOutput());
        const fs::path ini = fs::path(tmp_.path().toStdString()) / "vorinth.ini";
        Choose(ini, kMarksChoice, true);
        return ini;
    }
};

TEST_F(PrintQueueTest, DefaultSheetOnTheCupsQueueIsTrueToScale) {
    const fs::path out = StateFile("out-dir");
    if (out.empty()) GTEST_SKIP() << "runs under ctest with the CUPS queue fixture";
    Printer().SelectPrinter(QString::fromStdString(PdfQueue()));
    ASSERT_TRUE(Printer().HasOutput());
    EXPECT_LE(Printer().PixelsPerInchX(), kMaxDpi);
    const auto since = fs::file_time_type::clock::now();
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    EXPECT_FALSE(Printer().Printing());
    const fs::path pdf = WaitForPdf(out, since, std::chrono::seconds(90));
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote nothing to " << out;
    ExpectTrueScaleSheet(pdf);
}

TEST_F(PrintQueueTest, SheetWithImagesOnTheCupsQueueKeepsItsOutlines) {
    const fs::path out = StateFile("out-dir");
    if (out.empty()) GTEST_SKIP() << "runs under ctest with the CUPS queue fixture";
    Printer().SelectPrinter(QString::fromStdString(PdfQueue()));
    auto since = fs::file_time_type::clock::now();
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    const fs::path first = WaitForPdf(out, since, std::chrono::seconds(90));
    ASSERT_FALSE(first.empty());
    // an untitled job overwrites the last one's file: keep the bare sheet aside
    const fs::path bare = fs::path(tmp_.path().toStdString()) / "bare.pdf";
    fs::copy_file(first, bare);
    RunGeneratorAndCheckImage();
    since = fs::file_time_type::clock::now();
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    const fs::path withImages = WaitForPdf(out, since, std::chrono::seconds(90));
    ASSERT_FALSE(withImages.empty());
    ExpectImagesOverBareSheet(bare, withImages);
}

TEST_F(PrintTest, SheetWithImagesToFile) {
    const fs::path bare = fs::path(tmp_.path().toStdString()) / "bare.pdf";
    const fs::path withImages = fs::path(tmp_.path().toStdString()) / "images.pdf";
    Printer().SelectFile(QString::fromStdString(bare.string()));
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    RunGeneratorAndCheckImage();
    Printer().SelectFile(QString::fromStdString(withImages.string()));
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    ExpectImagesOverBareSheet(bare, withImages);
}

// Every face of a patterned page is pattern to its outline: no pixel inside a face is paper white.
// The faces are the regions the bare sheet's outlines enclose that the patterned page fills; the
// pattern runs from black to green, so nothing of it reads as white.
TEST_F(PrintTest, PatternedPageHasNoWhiteInsideAnyFace) {
    const fs::path bare = fs::path(tmp_.path().toStdString()) / "bare.pdf";
    const fs::path withImages = fs::path(tmp_.path().toStdString()) / "images.pdf";
    Printer().SelectFile(QString::fromStdString(bare.string()));
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    RunGeneratorWithoutWhite();
    Printer().SelectFile(QString::fromStdString(withImages.string()));
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    const int ppi = Images(withImages).at(0).xPpi;
    const GrayPage paper = RenderPdf(bare, ppi), page = RenderPdf(withImages, ppi);
    ASSERT_EQ(paper.pixels.size(), page.pixels.size());
    std::vector<int32_t> region(paper.pixels.size(), -1);
    int faces = 0;
    size_t white = 0;
    std::vector<size_t> queue;
    for (size_t start = 0; start < paper.pixels.size(); ++start) {
        if (paper.pixels[start] != 255 || region[start] >= 0) continue;
        // One region of paper between the bare sheet's lines, four-connected.
        queue.assign(1, start);
        region[start] = static_cast<int32_t>(start);
        size_t patterned = 0, whiteHere = 0;
        for (size_t head = 0; head < queue.size(); ++head) {
            const size_t i = queue[head];
            patterned += page.pixels[i] < 235;
            whiteHere += page.pixels[i] >= 250;
            const int x = static_cast<int>(i % paper.width), y = static_cast<int>(i / paper.width);
            const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= paper.width || ny >= paper.height) continue;
                const size_t n = static_cast<size_t>(ny) * paper.width + nx;
                if (paper.pixels[n] == 255 && region[n] < 0) {
                    region[n] = static_cast<int32_t>(start);
                    queue.push_back(n);
                }
            }
        }
        if (patterned * 2 < queue.size()) continue;  // the paper around the faces, or a flap
        ++faces;
        white += whiteHere;
    }
    EXPECT_EQ(faces, form_->LastFaceCount());
    EXPECT_EQ(white, 0u) << "white pixels inside the faces at " << ppi << " ppi";
}

TEST_F(PrintTest, PrintToFileWritesTheSameSheet) {
    const fs::path pdf = fs::path(tmp_.path().toStdString()) / "sheet.pdf";
    Printer().SelectFile(QString::fromStdString(pdf.string()));
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    ASSERT_TRUE(fs::exists(pdf));
    ExpectTrueScaleSheet(pdf);
}

// A sheet without images is black on white and goes out as one bit a pixel: read back, the page
// holds exactly the pixels the sheet was drawn with, and nothing outside them.
TEST_F(PrintTest, BareSheetGoesOutAsOneBitPageWithTheSamePixels) {
    const fs::path pdf = fs::path(tmp_.path().toStdString()) / "bare.pdf";
    Printer().SelectFile(QString::fromStdString(pdf.string()));
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    const std::vector<PdfImage> images = Images(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].bitsPerComponent, 1);
    EXPECT_EQ(images[0].xPpi, kDpi);

    // the same sheet drawn again at the printer's scale, which the print left set
    PixelBuffer drawn(Printer().PageWidth(), Printer().PageHeight());
    TCanvas canvas(&drawn);
    form_->RenderSheet(canvas, drawn.Width(), drawn.Height());
    const QPoint origin = Printer().Native().pageLayout().paintRectPixels(kDpi).topLeft();
    // Ghostscript, as CUPS's filters use it: poppler smooths one-bit images into greys
    const GrayPage page = RenderGhostscript(pdf, kDpi);
    size_t black = 0, differ = 0, outside = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const int dx = x - origin.x(), dy = y - origin.y();
            if (!drawn.Contains(dx, dy)) {
                outside += page.at(x, y) != 255;
                continue;
            }
            const bool isBlack = drawn.Get(dx, dy) == clBlack;
            black += isBlack;
            differ += page.at(x, y) != (isBlack ? 0 : 255);
        }
    EXPECT_GT(black, 10000u);
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(outside, 0u);
}

TEST_F(PrintTest, WithoutAPrinterPrintFailsClearlyAndLeavesNoDocumentOpen) {
    Printer().SelectPrinter("NoSuchVorinthQueue");
    EXPECT_FALSE(Printer().HasOutput());
    // the preview still has a page to fit: A4 portrait at 600 dpi
    EXPECT_EQ(Printer().PageWidth(), 4961);
    EXPECT_EQ(Printer().PageHeight(), 7016);
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("プリンタがありません"), std::string::npos) << errors_[0];
    EXPECT_FALSE(Printer().Printing());
    // the next print, to a file, works
    const fs::path pdf = fs::path(tmp_.path().toStdString()) / "after.pdf";
    Printer().SelectFile(QString::fromStdString(pdf.string()));
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(fs::exists(pdf));
}

// A generator whose face image fails while the page is being drawn.
class FailingGenerator : public IPatternGenerator {
public:
    void SetTriangle(std::span<const TSglPoint>) override {}
    bool PatternReady() const override { return true; }
    void MakeFaceImage(TBitmap&, int32_t) override { throw FloatError("Floating point division by zero"); }
    void ShowGenerator() override {}
};

TEST_F(PrintTest, AFailureWhileDrawingThePageClosesTheDocument) {
    FailingGenerator failing;
    form_->SetCompanions(nullptr, &failing);
    Ctl<QCheckBox>(form_, "ImageCbx")->setChecked(true);
    const fs::path pdf = fs::path(tmp_.path().toStdString()) / "failed.pdf";
    Printer().SelectFile(QString::fromStdString(pdf.string()));
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "Floating point division by zero");
    EXPECT_FALSE(Printer().Printing());
    EXPECT_FALSE(fs::exists(pdf));
    // the next Print begins a document of its own and works
    Ctl<QCheckBox>(form_, "ImageCbx")->setChecked(false);
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(PrintTest, SecondBeginDocIsRefusedAndAbortReopens) {
    Printer().SelectFile(QString::fromStdString((fs::path(tmp_.path().toStdString()) / "x.pdf").string()));
    Printer().BeginDoc();
    EXPECT_THROW(Printer().BeginDoc(), PrinterError);
    Printer().Abort();
    EXPECT_NO_THROW(Printer().BeginDoc());
    Printer().Abort();
}

}  // namespace

namespace {

// The ink's box on a printed page, in mm, leaving out a box (the sheet's place in the kit).
struct InkBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};
InkBox InkOutside(const GrayPage& page, double ox0, double oy0, double ox1, double oy1) {
    InkBox b;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (page.at(x, y) > 200) continue;
            const double mx = page.Mm(x + 0.5), my = page.Mm(y + 0.5);
            if (mx >= ox0 && mx <= ox1 && my >= oy0 && my <= oy1) continue;
            b.x0 = std::min(b.x0, mx), b.x1 = std::max(b.x1, mx);
            b.y0 = std::min(b.y0, my), b.y1 = std::max(b.y1, my);
        }
    return b;
}

}  // namespace

TEST_F(PrintQueueTest, KitOfTwoSheetsPrintsTwoPagesAtTrueScaleAndItsGuide) {
    const fs::path out = StateFile("out-dir");
    if (out.empty()) GTEST_SKIP() << "runs under ctest with the CUPS queue fixture";
    Printer().SelectPrinter(QString::fromStdString(PdfQueue()));
    ASSERT_TRUE(Printer().HasOutput());
    TPolyhedraFm planner;
    planner.SetSides(100, 100, 100);
    planner.SetFlaps(5, 60);
    planner.Select("octahedron");
    const std::optional<Kit> kit = planner.SelectedKit();
    ASSERT_TRUE(kit.has_value());
    ASSERT_EQ(kit->Sheets.size(), 2u) << "the octahedron of 100 mm faces no longer takes two sheets of this paper";
    const auto since = fs::file_time_type::clock::now();
    Ctl<QPushButton>(&planner, "KitPrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    EXPECT_FALSE(Printer().Printing());
    const fs::path pdf = WaitForPdf(out, since, std::chrono::seconds(90));
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote nothing to " << out;
    FILE* p = ::popen(("pdfinfo '" + pdf.string() + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string info;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) info += buf;
    ::pclose(p);
    // Both sheets, then the guide page.
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;

    // Page 1: the pieces' cut outlines where the model puts them on the paper, to a few tenths of a mm.
    const std::vector<PdfImage> images = Images(pdf);
    ASSERT_FALSE(images.empty());
    const GrayPage page = RenderPdf(pdf, images[0].xPpi);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const KitPiece& piece : kit->Sheets[0].Pieces)
        for (const KitPoint& q : piece.Outline) {
            x0 = std::min(x0, double(q.x)), x1 = std::max(x1, double(q.x));
            y0 = std::min(y0, double(q.y)), y1 = std::max(y1, double(q.y));
        }
    const KitLabel& place = kit->Sheets[0].Labels.back();
    ASSERT_EQ(place.Kind, KitLabelKind::Sheet);
    const double half = 0.45 * double(place.Height) * double(place.Text.size()) + 2;
    const InkBox ink = InkOutside(page, double(place.Centre.x) - half, double(place.Centre.y) - half,
                                  double(place.Centre.x) + half, double(place.Centre.y) + half);
    EXPECT_NEAR(ink.x0, x0, 0.3);
    EXPECT_NEAR(ink.x1, x1, 0.3);
    EXPECT_NEAR(ink.y0, y0, 0.3);
    EXPECT_NEAR(ink.y1, y1, 0.3);

    // Page 3, the guide, at true scale in the printable area: its legend's cut line where the page puts it.
    const KitGuidePage guide = planner.KitGuide(*kit);
    const auto sample = std::find_if(guide.Shapes.begin(), guide.Shapes.end(), [](const GuideShape& s) {
        return s.What == GuideShape::Kind::Stroke && !s.Dashed && s.Colour == 0 && s.Contours[0].size() == 2 &&
               s.Contours[0][0].y == s.Contours[0][1].y;
    });
    ASSERT_NE(sample, guide.Shapes.end());
    const KitPoint from = sample->Contours[0][0], to = sample->Contours[0][1];
    const GrayPage third = RenderPdf(pdf, images[0].xPpi, 3);
    const double length = double(to.x - from.x);
    bool found = false;
    for (const DarkRun& run : HorizontalRuns(third, length - 0.5, length + 0.5))
        found |= std::abs(third.Mm(run.x0) - double(from.x)) < 0.3 &&
                 std::abs(third.Mm(run.y) - double(from.y)) < 0.3 && std::abs(third.Mm(run.length) - length) < 0.3;
    EXPECT_TRUE(found) << "no " << length << " mm line at " << double(from.x) << ", " << double(from.y);
    const InkBox guideInk = InkOutside(third, 0, 0, 0, 0);
    const ExportPage& area = kit->Area;
    EXPECT_GE(guideInk.x0, double(area.Margins.Left));
    EXPECT_GE(guideInk.y0, double(area.Margins.Top));
    EXPECT_LE(guideInk.x1, double(area.Paper.WidthMm - area.Margins.Right));
    EXPECT_LE(guideInk.y1, double(area.Paper.HeightMm - area.Margins.Bottom));
}

namespace {

// The filled outlines of the cut file's layer "Marks", in paper millimetres.
std::vector<std::vector<std::pair<double, double>>> SvgMarks(const std::string& svg) {
    std::vector<std::vector<std::pair<double, double>>> marks;
    const size_t from = svg.find("<g id=\"marks\""), to = svg.find("</g>", from);
    if (from == std::string::npos) return marks;
    const std::string part = svg.substr(from, to - from);
    const std::regex path(" d=\"([^\"]*)\""), point("(-?[0-9.]+),(-?[0-9.]+)");
    for (auto it = std::sregex_iterator(part.begin(), part.end(), path); it != std::sregex_iterator(); ++it) {
        const std::string d = (*it)[1].str();
        marks.emplace_back();
        for (auto q = std::sregex_iterator(d.begin(), d.end(), point); q != std::sregex_iterator(); ++q)
            marks.back().emplace_back(std::stod((*q)[1].str()), std::stod((*q)[2].str()));
    }
    return marks;
}

// The dark pixels of each mark's corner on the printed page: the mark of the cut file, to a printer pixel
// or two at cups-pdf's resolution, and nothing of a face.
void ExpectMarksPrinted(const GrayPage& page, const ExportPage& paper,
                        const std::vector<std::vector<std::pair<double, double>>>& marks) {
    ASSERT_EQ(marks.size(), 3u);
    ASSERT_TRUE(paper.Marks.has_value());
    const double perMm = page.dpi / 25.4;
    const auto zones = paper.KeepOut();
    for (size_t m = 0; m < 3; ++m) {
        SCOPED_TRACE("mark " + std::to_string(m));
        double ex0 = 1e9, ex1 = -1e9, ey0 = 1e9, ey1 = -1e9;
        for (const auto& [x, y] : marks[m]) {
            ex0 = std::min(ex0, x), ex1 = std::max(ex1, x);
            ey0 = std::min(ey0, y), ey1 = std::max(ey1, y);
        }
        const PaperRect& z = zones[m];
        int x0 = INT32_MAX, x1 = -1, y0 = INT32_MAX, y1 = -1, dark = 0;
        for (int y = static_cast<int>(z.Y * perMm);
             y < std::min(page.height, static_cast<int>((z.Y + z.Height) * perMm)); ++y)
            for (int x = static_cast<int>(z.X * perMm);
                 x < std::min(page.width, static_cast<int>((z.X + z.Width) * perMm)); ++x)
                if (page.at(x, y) < 128) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    ++dark;
                }
        ASSERT_GT(dark, 0);
        EXPECT_NEAR(page.Mm(x0), ex0, 0.25);
        EXPECT_NEAR(page.Mm(x1 + 1), ex1, 0.25);
        EXPECT_NEAR(page.Mm(y0), ey0, 0.25);
        EXPECT_NEAR(page.Mm(y1 + 1), ey1, 0.25);
        const MarkOptions o = *paper.Marks;
        const double area = m == 0 ? static_cast<double>(o.SizeMm * o.SizeMm)
                                   : static_cast<double>(2 * o.SizeMm * o.LineMm - o.LineMm * o.LineMm);
        EXPECT_NEAR(dark / perMm / perMm, area, 0.15 * area);
    }
}
}  // namespace

// Print-then-cut: with "トンボを付ける" the printed page carries the marks where the cut file saved for the
// same printer has them, measured on the page cups-pdf wrote, and no face reaches into their corners.
TEST_F(PrintQueueTest, MarksArePrintedWhereTheCutFileHasThem) {
    const fs::path out = StateFile("out-dir");
    if (out.empty()) GTEST_SKIP() << "runs under ctest with the CUPS queue fixture";
    const fs::path ini = MarksOnTheQueue();

    // The cut file, saved for this printer.
    const fs::path svgFile = fs::path(tmp_.path().toStdString()) / "sheet.svg";
    SheetSaveDialogs dialogs;
    dialogs.AskFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
        return QString::fromStdString(svgFile.string());
    };
    dialogs.ShowError = [&](QWidget*, const QString& text) { errors_.push_back(text.toStdString()); };
    ASSERT_TRUE(
        SaveSheetWithDialog(nullptr, Printer(), {ExportFormat::Svg, SheetSettings{}, nullptr, ini}, dialogs).Saved);
    std::ifstream in(svgFile);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto marks = SvgMarks(svg);
    ASSERT_EQ(marks.size(), 3u) << svg.substr(0, 400);

    const auto since = fs::file_time_type::clock::now();
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    const fs::path pdf = WaitForPdf(out, since, std::chrono::seconds(90));
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote nothing to " << out;
    const std::vector<PdfImage> images = Images(pdf);
    ASSERT_EQ(images.size(), 1u);
    const GrayPage page = RenderPdf(pdf, images[0].xPpi);
    const ExportPage paper = WithChosenMarks(PageOfPrinter(Printer()), ini);
    ASSERT_NEAR(page.Mm(page.width), static_cast<double>(paper.Paper.WidthMm), 1.0);
    ExpectMarksPrinted(page, paper, marks);
}

// Print-then-cut without flaps: each face is cut along its own outer edges, so its image runs on past
// them on the page cups-pdf wrote, and a cut a millimetre off any of them finds pattern, not paper.
TEST_F(PrintQueueTest, ASheetWithoutFlapsPrintsItsBleedWithMarks) {
    const fs::path out = StateFile("out-dir");
    if (out.empty()) GTEST_SKIP() << "runs under ctest with the CUPS queue fixture";
    const fs::path ini = MarksOnTheQueue();
    Ctl<TTrackBar>(form_, "FlangeTb")->SetPosition(0);
    RunGeneratorWithoutWhite();

    const auto since = fs::file_time_type::clock::now();
    Ctl<QPushButton>(form_, "PrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    const fs::path pdf = WaitForPdf(out, since, std::chrono::seconds(90));
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote nothing to " << out;
    const GrayPage page = RenderPdf(pdf, Images(pdf).at(0).xPpi);

    const ExportPage paper = WithChosenMarks(PageOfPrinter(Printer()), ini);
    const SheetSettings settings = form_->Settings();
    ASSERT_EQ(settings.FlapWidth, 0);
    const SheetGeometry sheet =
        BuildSheetGeometry(paper, settings, ComputeTriangle(settings.SideA, settings.SideB, settings.SideC));
    ASSERT_EQ(static_cast<int32_t>(sheet.Faces.size()), form_->LastFaceCount());
    const double perMm = page.dpi / 25.4;
    int looked = 0, white = 0;
    vorinth::testing::ForEachPointAMillimetreOff(vorinth::testing::OuterEdges(sheet), [&](double x, double y) {
        const auto px = static_cast<int>(std::floor(x * perMm)), py = static_cast<int>(std::floor(y * perMm));
        ++looked;
        white += px < 0 || py < 0 || px >= page.width || py >= page.height || page.at(px, py) >= 250;
    });
    ASSERT_GT(looked, 1000);
    EXPECT_EQ(white, 0) << "of " << looked << " points a millimetre off the outer cut edges";
}

// The planner's kit print with marks: every sheet's page has them where the kit's cut file has them.
TEST_F(PrintQueueTest, KitSheetsArePrintedWithTheirCutFilesMarks) {
    const fs::path out = StateFile("out-dir");
    if (out.empty()) GTEST_SKIP() << "runs under ctest with the CUPS queue fixture";
    const fs::path ini = MarksOnTheQueue();
    TPolyhedraFm planner(ini);
    planner.SetSides(100, 100, 100);
    planner.SetFlaps(5, 60);
    planner.Select("octahedron");
    const std::optional<Kit> kit = planner.SelectedKit();
    ASSERT_TRUE(kit.has_value());
    ASSERT_TRUE(kit->Area.Marks.has_value());
    ASSERT_GE(kit->Sheets.size(), 2u);
    const auto since = fs::file_time_type::clock::now();
    Ctl<QPushButton>(&planner, "KitPrintBtn")->click();
    ASSERT_TRUE(errors_.empty()) << errors_[0];
    const fs::path pdf = WaitForPdf(out, since, std::chrono::seconds(90));
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote nothing to " << out;
    const std::vector<PdfImage> images = Images(pdf);
    ASSERT_FALSE(images.empty());
    for (size_t n = 0; n < kit->Sheets.size(); ++n) {
        SCOPED_TRACE("sheet " + std::to_string(n + 1));
        const GrayPage page = RenderPdf(pdf, images[0].xPpi, static_cast<int>(n) + 1);
        ExpectMarksPrinted(page, kit->Area, SvgMarks(WriteKitSvg(*kit, n, nullptr)));
    }
}
