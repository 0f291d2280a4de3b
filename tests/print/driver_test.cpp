// Printing through CUPS's own generic drivers into files: the PostScript driver rendered back with
// Ghostscript, and the IPP Everywhere driver's PWG raster decoded here. Each queue has its own
// default paper; the sheet must come out on that paper, whole and at true scale.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>
#include "platform/controls.h"
#include "tests/print/print_fixture.h"

#include "platform/application.h"
#include "platform/printer.h"
#include "tests/print/pdf_page.h"
#include "tests/print/raster_page.h"
#include "ui/image_mk_form.h"
#include "ui/main_form.h"

using namespace vorinth;
namespace fs = std::filesystem;

namespace {

// The queue's output file once the job that was sent after `since` is done.
fs::path WaitForJob(const std::string& queue, fs::file_time_type since, std::chrono::seconds limit) {
    fs::path file = fs::path(StateFile("file-dir")) / (queue + ".out");
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::error_code ec;
        if (QueueIdle(queue) && fs::exists(file, ec) && fs::last_write_time(file, ec) > since &&
            fs::file_size(file, ec) > 0)
            return file;
    }
    return {};
}

struct Paper {
    const char* name;
    double widthMm, heightMm;
    double WidthPt() const { return widthMm / 25.4 * 72; }
    double HeightPt() const { return heightMm / 25.4 * 72; }
    double WidthPx(int dpi) const { return widthMm / 25.4 * dpi; }
    double HeightPx(int dpi) const { return heightMm / 25.4 * dpi; }
};
constexpr Paper kLetter{"Letter", 215.9, 279.4}, kA4{"A4", 210, 297};

class DriverTest : public PrintWindows {
protected:
    void SetUp() override {
        if (StateFile("file-dir").empty()) GTEST_SKIP() << "runs under ctest with the CUPS queue fixture";
        PrintWindows::SetUp();
    }

    fs::path PrintOn(const std::string& queue, QPageLayout::Orientation orientation = QPageLayout::Portrait) {
        Printer().SelectPrinter(QString::fromStdString(queue));
        EXPECT_TRUE(Printer().HasOutput()) << queue;
        if (orientation != QPageLayout::Portrait) Printer().Native().setPageOrientation(orientation);
        const auto since = fs::file_time_type::clock::now();
        Ctl<QPushButton>(form_, "PrintBtn")->click();
        EXPECT_TRUE(errors_.empty()) << errors_[0];
        fs::path out = WaitForJob(queue, since, std::chrono::seconds(120));
        EXPECT_FALSE(out.empty()) << queue << " wrote nothing";
        return out;
    }

    // Every face of the printed sheet shows its horizontal side at 48 mm, and no line runs into the
    // paper's edge, where a face that did not fit would be cut.
    void ExpectWholeFacesAtTrueScale(const GrayPage& page, const char* what) {
        int sides = 0;
        double shortest = 99, longest = 0;
        for (const DarkRun& r : HorizontalRuns(page, 45.0, 51.0)) {
            shortest = std::min(shortest, page.Mm(r.length));
            longest = std::max(longest, page.Mm(r.length));
            if (std::abs(page.Mm(r.length) - 48.0) <= 0.3) ++sides;
        }
        // the flaps' outer edges are shorter than 45 mm; everything near 48 mm is a side
        EXPECT_NEAR(shortest, 48.0, 0.3) << what;
        EXPECT_NEAR(longest, 48.0, 0.3) << what;
        std::cout << "[ measured ] " << what << ": side 1 " << shortest << " .. " << longest << " mm over " << sides
                  << " faces\n";
        EXPECT_EQ(sides, form_->LastFaceCount()) << what;
        EXPECT_GT(sides, 10) << what;
        int left = page.width, right = -1, top = page.height, bottom = -1;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.at(x, y) < 160) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_GT(left, 0) << what;
        EXPECT_GT(top, 0) << what;
        EXPECT_LT(right, page.width - 1) << what;
        EXPECT_LT(bottom, page.height - 1) << what;
    }
};

// What a queue's defaults give before anything is printed: its paper, upright, at 600 dpi (the
// PostScript driver names no resolution, the raster driver's default is 600).
TEST_F(DriverTest, EachQueueStartsOnItsOwnDefaultPaper) {
    const struct {
        std::string queue;
        Paper paper;
    } cases[] = {
        {TestQueue("VorinthTestPS"), kLetter},
        {TestQueue("VorinthTestPWG"), kLetter},
        {TestQueue("VorinthTestPWGA4"), kA4},
        {TestQueue("VorinthTestPS") + "/a4", kA4},  // the user's default through lpoptions
        {TestQueue("VorinthTestPS"), kLetter},      // and back: nothing of the former queue sticks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        Printer().SelectPrinter(QString::fromStdString(c.queue));
        ASSERT_TRUE(Printer().HasOutput());
        const QRectF full = Printer().Native().pageLayout().fullRectPoints();
        EXPECT_NEAR(full.width(), c.paper.WidthPt(), 1.0);
        EXPECT_NEAR(full.height(), c.paper.HeightPt(), 1.0);
        EXPECT_EQ(Printer().PixelsPerInchX(), 600);
        // the printable page lies on the paper, less margins under an inch
        EXPECT_LE(Printer().PageWidth(), c.paper.WidthPx(600) + 1);
        EXPECT_LE(Printer().PageHeight(), c.paper.HeightPx(600) + 1);
        EXPECT_GT(Printer().PageHeight(), c.paper.HeightPx(600) - 600);
    }
}

TEST_F(DriverTest, PostScriptDriverPrintsOnLetter) {
    const fs::path ps = PrintOn(TestQueue("VorinthTestPS"));
    ASSERT_FALSE(ps.empty());
    std::ifstream f(ps);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("%%BoundingBox: 0 0 612 792"), std::string::npos) << "not a Letter page";
    const GrayPage page = RenderGhostscript(ps, 600);
    EXPECT_EQ(page.width, 5100);   // 612 pt
    EXPECT_EQ(page.height, 6600);  // 792 pt
    ExpectWholeFacesAtTrueScale(page, "PostScript");
}

// Landscape chosen on a Letter queue: the sheet is laid out across the paper and still true to scale.
// A driver may send the page turned upright; turned back, the sides run along its rows again.
TEST_F(DriverTest, LandscapeOnThePostScriptQueue) {
    const fs::path ps = PrintOn(TestQueue("VorinthTestPS"), QPageLayout::Landscape);
    ASSERT_GT(Printer().PageWidth(), Printer().PageHeight());
    ASSERT_FALSE(ps.empty());
    GrayPage page = RenderGhostscript(ps, 600);
    ASSERT_EQ(std::min(page.width, page.height), 5100);  // Letter, 612 x 792 pt
    ASSERT_EQ(std::max(page.width, page.height), 6600);
    if (page.width < page.height) {
        GrayPage turned{page.height, page.width, page.dpi, std::vector<uint8_t>(page.pixels.size())};
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                turned.pixels[static_cast<size_t>(x) * turned.width + y] = page.at(x, y);
        page = std::move(turned);
    }
    ExpectWholeFacesAtTrueScale(page, "PostScript, landscape");
}

TEST_F(DriverTest, RasterDriverPrintsOnItsDefaultPaperAt600Dpi) {
    const struct {
        std::string queue;
        Paper paper;
    } cases[] = {
        {TestQueue("VorinthTestPWG"), kLetter},
        {TestQueue("VorinthTestPWGA4"), kA4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        const fs::path out = PrintOn(c.queue);
        ASSERT_FALSE(out.empty());
        const PwgPage pwg = ReadPwgRaster(out);
        EXPECT_EQ(pwg.pageSizeName, c.paper.name);
        EXPECT_EQ(pwg.xDpi, 600u);
        EXPECT_EQ(pwg.yDpi, 600u);
        EXPECT_NEAR(pwg.pageWidthPt, c.paper.WidthPt(), 1);
        EXPECT_NEAR(pwg.pageHeightPt, c.paper.HeightPt(), 1);
        EXPECT_NEAR(pwg.gray.width, c.paper.WidthPx(600), 1);
        EXPECT_NEAR(pwg.gray.height, c.paper.HeightPx(600), 1);
        ExpectWholeFacesAtTrueScale(pwg.gray, c.queue.c_str());
    }
}

// The preview takes the page's proportions: Letter is wider and shorter than A4.
TEST_F(DriverTest, PreviewFollowsThePaper) {
    auto previewRatio = [&](const std::string& queue) {
        Printer().SelectPrinter(QString::fromStdString(queue));
        Ctl<QPushButton>(form_, "ScrSizeBtn")->click();
        QCoreApplication::processEvents();
        const double page = double(Printer().PageWidth()) / Printer().PageHeight();
        const double preview = double(Ctl<TPaintBox>(form_, "PaintBox1")->ClientWidth()) /
                               Ctl<TPaintBox>(form_, "PaintBox1")->ClientHeight();
        EXPECT_NEAR(preview, page, 0.02) << queue;
        return preview;
    };
    const double letter = previewRatio(TestQueue("VorinthTestPS"));
    const double a4 = previewRatio(TestQueue("VorinthTestPWGA4"));
    EXPECT_GT(letter, a4 + 0.03);
    EXPECT_TRUE(errors_.empty()) << errors_[0];
}

// Runs `act` on the next modal dialog once it is shown, as a user would work it.
void OnNextModal(std::function<void(QWidget*)> act, int tries = 100) {
    QTimer::singleShot(50, [act = std::move(act), tries]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) act(modal);
        else if (tries > 0) OnNextModal(std::move(act), tries - 1);
    });
}

void ClickAccept(QWidget* dialog) {
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return b->click();
    FAIL() << "no accept button on " << dialog->metaObject()->className();
}

// Another printer picked in 印刷設定 brings its own paper; a paper or orientation picked there stays
// for every printer after it, also those chosen later.
TEST_F(DriverTest, SetupDialogChoicesOverrideThePrintersDefaults) {
    Printer().SelectPrinter(QString::fromStdString(TestQueue("VorinthTestPS")));
    auto paperOf = [] { return Printer().Native().pageLayout().pageSize().key().toStdString(); };
    ASSERT_EQ(paperOf(), "Letter");

    OnNextModal([](QWidget* dialog) {
        auto* printers = dialog->findChild<QComboBox*>("printers");
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->findText(QString::fromStdString(TestQueue("VorinthTestPWGA4"))));
        ClickAccept(dialog);
    });
    Ctl<QPushButton>(form_, "PrinterSetBtn")->click();
    EXPECT_EQ(Printer().OutputName().toStdString(), TestQueue("VorinthTestPWGA4"));
    EXPECT_EQ(paperOf(), "A4");
    EXPECT_EQ(Printer().Native().pageLayout().orientation(), QPageLayout::Portrait);
    // nothing was chosen: the next printer brings its own paper too
    Printer().SelectPrinter(QString::fromStdString(TestQueue("VorinthTestPS")));
    EXPECT_EQ(paperOf(), "Letter");

    OnNextModal([](QWidget* dialog) {
        OnNextModal([](QWidget* properties) {
            auto* sizes = properties->findChild<QComboBox*>("pageSizeCombo");
            auto* landscape = properties->findChild<QRadioButton*>("landscape");
            ASSERT_NE(sizes, nullptr);
            ASSERT_NE(landscape, nullptr);
            sizes->setCurrentIndex(sizes->findText("A5"));
            landscape->click();
            ClickAccept(properties);
        });
        dialog->findChild<QAbstractButton*>("properties")->click();
        ClickAccept(dialog);
    });
    Ctl<QPushButton>(form_, "PrinterSetBtn")->click();
    EXPECT_EQ(paperOf(), "A5");
    EXPECT_EQ(Printer().Native().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_GT(Printer().PageWidth(), Printer().PageHeight());

    for (const std::string& queue : {TestQueue("VorinthTestPS"), TestQueue("VorinthTestPWG")}) {
        Printer().SelectPrinter(QString::fromStdString(queue));
        EXPECT_EQ(paperOf(), "A5") << queue;
        EXPECT_EQ(Printer().Native().pageLayout().orientation(), QPageLayout::Landscape) << queue;
    }
    EXPECT_TRUE(errors_.empty()) << errors_[0];
}

}  // namespace
