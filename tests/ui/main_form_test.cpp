// The main window as a user meets it: loading, saving, the side handlers and the controls.
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>
#include <set>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/printer.h"
#include "settings/ini_file.h"
#include "sheet/scale.h"
#include "tests/ui/menu_pick.h"
#include "tests/ui/window_test.h"
#include "ui/main_form.h"

using namespace vorinth;

namespace {

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class MainFormTest : public WindowTest {
protected:
    std::unique_ptr<TMainFm> Open() {
        auto fm = std::make_unique<TMainFm>(ini_);
        fm->show();
        QCoreApplication::processEvents();
        return fm;
    }

    static std::vector<std::string> Labels(const TMainFm& fm) {
        return {Ctl<QLabel>(&fm, "PrmStx1")->text().toStdString(), Ctl<QLabel>(&fm, "PrmStx2")->text().toStdString(),
                Ctl<QLabel>(&fm, "PrmStx3")->text().toStdString(), Ctl<QLabel>(&fm, "PrmStx4")->text().toStdString(),
                Ctl<QLabel>(&fm, "PrmStx5")->text().toStdString()};
    }
};

TEST_F(MainFormTest, OpensWithDesignedValuesWithoutSettingsFile) {
    auto fm = Open();
    EXPECT_EQ(fm->windowTitle(), "Vorinth");
    EXPECT_EQ(fm->geometry().topLeft(), QPoint(200, 107));
    EXPECT_EQ(fm->ClientWidth(), 603);
    EXPECT_EQ(fm->ClientHeight(), 539);
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox1")->ClientWidth(), 437);
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox1")->ClientHeight(), 520);
    EXPECT_EQ(Ctl<QStatusBar>(fm, "StatusBar1")->geometry(), QRect(0, 520, 603, 19));
    EXPECT_EQ(Ctl<QLabel>(fm, "StatusPanel1")->width(), 160);
    EXPECT_EQ(Ctl<QLabel>(fm, "StatusPanel2")->width(), 50);
    EXPECT_EQ(Labels(*fm), (std::vector<std::string>{"48", "48", "48", "5", "60"}));
    EXPECT_FALSE(fm->Updating());
    EXPECT_GT(fm->DpiX(), 0.0f);
    // nothing drawn yet: the preview is all background
    const PixelBuffer& px = Ctl<TPaintBox>(fm, "PaintBox1")->Pixels();
    for (int y = 0; y < px.Height(); y += 7)
        for (int x = 0; x < px.Width(); x += 7) ASSERT_EQ(px.Get(x, y), Ctl<TPaintBox>(fm, "PaintBox1")->Color());
    EXPECT_NEAR(fm->Triangle()[2].y, 41.569218f, 1e-6);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(MainFormTest, LoadingClampsAndCorrectsStoredValues) {
    const struct {
        const char* ini;
        std::vector<std::string> labels;
    } cases[] = {
        {"[TMainFm]\nSideLine1=500\n", {"95", "48", "48", "5", "60"}},
        {"[TMainFm]\nSideLine1=10\nSideLine2=10\nSideLine3=200\n", {"191", "10", "200", "5", "60"}},
        {"[tmainfm]\nflange=40\nFLANGEANG=5\n", {"48", "48", "48", "15", "10"}},
        {"[TMainFm]\nSideLine2=0x3C\nSideLine3=$1E\nSideLine1=red\n", {"48", "60", "30", "5", "60"}},
    };
    for (const auto& c : cases) {
        WriteIni(c.ini);
        auto fm = Open();
        EXPECT_EQ(Labels(*fm), c.labels) << c.ini;
        EXPECT_EQ(Ctl<TTrackBar>(fm, "SideLineTb1")->Position(), std::stoi(c.labels[0]));
        EXPECT_EQ(Ctl<TTrackBar>(fm, "FlangeTb")->Position(), std::stoi(c.labels[3]));
        fm->hide();
    }
}

TEST_F(MainFormTest, ClosingSavesAllKeysOnceAndTheNextStartRestoresThem) {
    WriteIni("; my notes\n[Other]\nKeep=1\n");
    {
        auto fm = Open();
        fm->SetBounds(150, 90, 640, 520);
        Ctl<TTrackBar>(fm, "SideLineTb1")->SetPosition(60);
        Ctl<TTrackBar>(fm, "SideLineTb2")->SetPosition(48);
        Ctl<TTrackBar>(fm, "SideLineTb3")->SetPosition(30);
        Ctl<TTrackBar>(fm, "FlangeTb")->SetPosition(7);
        Ctl<TTrackBar>(fm, "FlangeAngTb")->SetPosition(45);
        EXPECT_TRUE(fm->close());
        // a second close request writes the same keys again
        fm->show();
        EXPECT_TRUE(fm->close());
    }
    const std::string text = ReadIni();
    for (const char* key :
         {"Top=", "Left=", "Width=", "Height=", "SideLine1=", "SideLine2=", "SideLine3=", "FlangeAng=", "\nFlange="})
        EXPECT_EQ(Occurrences(text, key), 1) << key << "\n" << text;
    EXPECT_NE(text.find("; my notes"), std::string::npos);
    EXPECT_NE(text.find("Keep=1"), std::string::npos);

    auto fm = Open();
    EXPECT_EQ(fm->Bounds(), (IntRect{150, 90, 640, 520}));
    EXPECT_EQ(Labels(*fm), (std::vector<std::string>{"60", "48", "30", "7", "45"}));
}

TEST_F(MainFormTest, FailedSaveReportsAndAsksBeforeClosing) {
    // a settings path below a plain file cannot be written
    std::ofstream(Dir() / "file") << "x";
    ini_ = Dir() / "file" / "vorinth.ini";
    auto fm = Open();
    int asked = 0;
    fm->AskCloseWithoutSaving = [&] {
        ++asked;
        return false;
    };
    EXPECT_FALSE(fm->close());
    EXPECT_TRUE(fm->isVisible());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("vorinth.ini に書き込めません"), std::string::npos) << errors_[0];
    fm->AskCloseWithoutSaving = [&] {
        ++asked;
        return true;
    };
    EXPECT_TRUE(fm->close());
    EXPECT_EQ(asked, 2);
}

TEST_F(MainFormTest, SideHandlerFollowsTheUserOnly) {
    auto fm = Open();
    // a program-set position is clamped and runs no handler: the label keeps its text
    Ctl<TTrackBar>(fm, "SideLineTb1")->SetPosition(500);
    EXPECT_EQ(Ctl<TTrackBar>(fm, "SideLineTb1")->Position(), 200);
    EXPECT_EQ(Ctl<QLabel>(fm, "PrmStx1")->text(), "48");
    Ctl<TTrackBar>(fm, "SideLineTb1")->SetPosition(70);
    // a user's move runs it: the triangle inequality pulls the side back to 95
    Ctl<TTrackBar>(fm, "SideLineTb1")->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Ctl<TTrackBar>(fm, "SideLineTb1")->Position(), 95);
    EXPECT_EQ(Ctl<QLabel>(fm, "PrmStx1")->text(), "95");
    EXPECT_FLOAT_EQ(fm->Triangle()[1].x, 95.0f);
}

TEST_F(MainFormTest, RotateCyclesTheSides) {
    WriteIni("[TMainFm]\nSideLine1=60\nSideLine2=48\nSideLine3=30\n");
    auto fm = Open();
    const std::vector<std::vector<std::string>> expected = {{"48", "30", "60"}, {"30", "60", "48"}, {"60", "48", "30"}};
    for (const auto& e : expected) {
        Ctl<QPushButton>(fm, "RttBtn")->click();
        EXPECT_EQ(Ctl<QLabel>(fm, "PrmStx1")->text().toStdString(), e[0]);
        EXPECT_EQ(Ctl<QLabel>(fm, "PrmStx2")->text().toStdString(), e[1]);
        EXPECT_EQ(Ctl<QLabel>(fm, "PrmStx3")->text().toStdString(), e[2]);
        EXPECT_FALSE(fm->Updating());
        EXPECT_GT(fm->LastFaceCount(), 0);
    }
}

// An error while the sides are checked (here a label gone missing) must not leave the preview
// frozen: the next change of a side redraws again.
TEST_F(MainFormTest, AnErrorWhileSettingSidesLeavesThePreviewLive) {
    const std::vector<std::pair<const char*, std::function<void(TMainFm&)>>> actions = {
        {"planner's triangle", [](TMainFm& fm) { fm.SetSides(50, 60, 70); }},
        {"回転", [](TMainFm& fm) { fm.RttBtnClick(); }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        auto fm = Open();
        QLabel* label = Ctl<QLabel>(fm, "PrmStx2");
        label->setObjectName("hidden");
        EXPECT_THROW(action(*fm), ComponentNotFound);
        EXPECT_FALSE(fm->Updating());
        label->setObjectName("PrmStx2");
        int told = 0;
        fm->OnSheetChanged = [&told] { ++told; };
        Ctl<TTrackBar>(fm, "SideLineTb2")->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(label->text().toInt(), Ctl<TTrackBar>(fm, "SideLineTb2")->Position());
        EXPECT_EQ(told, 1);
    }
}

TEST_F(MainFormTest, FlapHandlerLabelsAndRedraws) {
    auto fm = Open();
    Ctl<TTrackBar>(fm, "FlangeTb")->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Ctl<QLabel>(fm, "PrmStx4")->text(), "0");
    EXPECT_GT(fm->LastFaceCount(), 0);
    // the preview now holds outlines
    const PixelBuffer& px = Ctl<TPaintBox>(fm, "PaintBox1")->Pixels();
    int black = 0;
    for (int y = 0; y < px.Height(); ++y)
        for (int x = 0; x < px.Width(); ++x) black += px.Get(x, y) == clBlack;
    EXPECT_GT(black, 100);
}

TEST_F(MainFormTest, WideningThePanelWidensTheTrackBars) {
    auto fm = Open();
    Ctl<TSplitter>(fm, "Splitter1")->OnMoved(250);
    EXPECT_EQ(Ctl<QWidget>(fm, "Panel1")->width(), 250);
    for (TTrackBar* t :
         {Ctl<TTrackBar>(fm, "SideLineTb1"), Ctl<TTrackBar>(fm, "SideLineTb2"), Ctl<TTrackBar>(fm, "SideLineTb3"),
          Ctl<TTrackBar>(fm, "FlangeTb"), Ctl<TTrackBar>(fm, "FlangeAngTb")})
        EXPECT_EQ(t->width(), 248) << t->objectName().toStdString();
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox1")->ClientWidth() + 3 + 250, fm->ClientWidth());
    // the preview keeps a usable width however far the panel is dragged
    Ctl<TSplitter>(fm, "Splitter1")->OnMoved(5000);
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox1")->ClientWidth(), TMainFm::kMinPreview);
    fm->PrmTbChange(Ctl<TTrackBar>(fm, "FlangeTb"));
    EXPECT_GT(fm->DpiX(), 0.0f);
    // dragged to the splitter's minimum or below, the panel closes
    int size = 30;
    EXPECT_TRUE(Ctl<TSplitter>(fm, "Splitter1")->Resolve(size));
    EXPECT_EQ(size, 0);
}

// Without a printer the preview takes an A4 portrait page at 600 dpi (4961 x 7016 pixels).
TEST_F(MainFormTest, CalibrationGivesThePreviewThePagesProportions) {
    Printer().SelectPrinter("NoSuchVorinthQueue");
    auto fm = Open();
    Ctl<QPushButton>(fm, "ScrSizeBtn")->click();
    // The height decides, and the width follows: round(520 / 7016 * 4961) = 368.
    const int h = 520, w = 368;
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox1")->ClientHeight(), h);
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox1")->ClientWidth(), w);
    EXPECT_EQ(fm->ClientWidth(), 603 - (437 - w));
    const DeviceScale expected = PreviewScale(w, h, 4961, 7016, 600.0f, 600.0f);
    EXPECT_EQ(fm->DpiX(), expected.DpiX);
    EXPECT_EQ(fm->DpiY(), expected.DpiY);
    // a second calibration changes nothing
    Ctl<QPushButton>(fm, "ScrSizeBtn")->click();
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox1")->ClientWidth(), w);
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox1")->ClientHeight(), h);
    // after printing, a track-bar move draws at the preview's scale again, not the printer's
    Ctl<QPushButton>(fm, "PrintBtn")->click();
    ASSERT_EQ(errors_.size(), 1u);  // no printer
    EXPECT_EQ(fm->DpiX(), 600.0f);
    Ctl<TTrackBar>(fm, "FlangeTb")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(fm->DpiX(), expected.DpiX);
    Printer().Reset();
}

TEST_F(MainFormTest, ControlsAreFoundByNameWithTheirTags) {
    auto fm = Open();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(FindControl<TTrackBar>(fm.get(), QStringLiteral("SideLineTb%1").arg(n))->Tag, n);
    EXPECT_EQ(Ctl<TTrackBar>(fm, "FlangeTb")->Tag, 4);
    EXPECT_EQ(Ctl<TTrackBar>(fm, "FlangeAngTb")->Tag, 5);
    EXPECT_EQ(Ctl<TTrackBar>(fm, "FlangeTb")->Min(), 0);
    EXPECT_EQ(Ctl<TTrackBar>(fm, "FlangeAngTb")->Max(), 90);
    EXPECT_EQ(Ctl<TTrackBar>(fm, "SideLineTb2")->pageStep(), 1);
    EXPECT_EQ(Ctl<TTrackBar>(fm, "SideLineTb2")->tickInterval(), 1);
    EXPECT_THROW(FindControl<QLabel>(fm.get(), "PrmStx9"), ComponentNotFound);
    EXPECT_EQ(Ctl<QLabel>(fm, "StaticText5")->text(), "  糊代  ：");
    EXPECT_EQ(Ctl<QToolButton>(fm, "SpeedButton1")->focusPolicy(), Qt::NoFocus);
}

}  // namespace

namespace {

// A landscape page would take the client area below what the panel's controls need: the height
// stays at that minimum and the width grows, as far as the screen allows.
TEST_F(MainFormTest, CalibrationNeverHidesThePanelsControls) {
    const QString pdf = QString::fromStdString((Dir() / "landscape.pdf").string());
    Printer().SelectFile(pdf);
    Printer().Native().setPageOrientation(QPageLayout::Landscape);
    auto fm = Open();
    const int pw = Printer().PageWidth(), ph = Printer().PageHeight();
    ASSERT_GT(pw, ph);
    for (int press = 0; press < 3; ++press) {  // every later press leaves it so
        Ctl<QPushButton>(fm, "ScrSizeBtn")->click();
        EXPECT_EQ(fm->ClientHeight(), TMainFm::kMinPanelHeight + TMainFm::kStatusHeight);
        const auto* box = Ctl<TPaintBox>(fm, "PaintBox1");
        const int avail = fm->screen()->availableGeometry().width() - (fm->frameGeometry().width() - fm->width());
        const int wanted = static_cast<int>(std::lround(box->ClientHeight() * static_cast<double>(pw) / ph));
        EXPECT_EQ(box->ClientWidth(), std::min(wanted, avail - 3 - TMainFm::kPanelWidth));
        const QWidget* panel = Ctl<QWidget>(fm, "Panel1");
        const QRect lowest = Ctl<QPushButton>(fm, "ScrSizeBtn")->geometry();
        for (const char* name : {"PrinterSetBtn", "SpeedButton1"}) {
            const QRect r = Ctl<QWidget>(fm, name)->geometry();
            EXPECT_GE(r.top(), lowest.bottom()) << name;
            EXPECT_LE(r.bottom(), panel->height()) << name;
        }
    }
    Printer().Reset();
}

// Sides that fit no whole face on the page: both commands say so, and nothing is printed.
TEST_F(MainFormTest, NoFaceOnThePageIsSaidAndNothingIsPrinted) {
    const std::filesystem::path pdf = Dir() / "empty.pdf";
    Printer().SelectFile(QString::fromStdString(pdf.string()));
    Printer().Native().setPageSize(QPageSize(QPageSize::A4));
    WriteIni("[TMainFm]\nSideLine1=131\nSideLine2=200\nSideLine3=72\n");
    auto fm = Open();
    Ctl<QPushButton>(fm, "ScreenBtn")->click();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], TMainFm::kNoFaceFits);
    EXPECT_EQ(fm->LastFaceCount(), 0);
    Ctl<QPushButton>(fm, "PrintBtn")->click();
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1], TMainFm::kNoFaceFits);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_FALSE(Printer().Printing());
    // a triangle that fits prints as before
    Ctl<QPushButton>(fm, "RttBtn")->click();
    WriteIni("");
    auto fits = Open();
    Ctl<QPushButton>(fits, "PrintBtn")->click();
    EXPECT_EQ(errors_.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    Printer().Reset();
}

}  // namespace

namespace {

// Among the three rotations and both ways of the paper, the menu's choice holds the most faces, and
// it gets there through 回転 and the printer's orientation.
TEST_F(MainFormTest, BestOrientationPicksTheRotationAndPaperWithTheMostFaces) {
    Printer().SelectFile(QString::fromStdString((Dir() / "best.pdf").string()));
    Printer().Native().setPageSize(QPageSize(QPageSize::A4));
    Printer().Native().setPageOrientation(QPageLayout::Portrait);
    WriteIni("[TMainFm]\nSideLine1=50\nSideLine2=60\nSideLine3=70\n");
    auto fm = Open();
    int32_t most = 0;
    std::set<int32_t> counts;
    for (const auto o : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        Printer().Native().setPageOrientation(o);
        for (int turn = 0; turn < 3; ++turn) {
            counts.insert(fm->PrinterFaceCount());
            most = std::max(most, fm->PrinterFaceCount());
            Ctl<QPushButton>(fm, "RttBtn")->click();
        }
    }
    Printer().Native().setPageOrientation(QPageLayout::Portrait);
    ASSERT_GT(counts.size(), 1u) << "the triangle's counts do not depend on its way round";
    fm->BestOrientation();
    EXPECT_EQ(fm->PrinterFaceCount(), most);
    EXPECT_TRUE(Ctl<QStatusBar>(fm, "StatusBar1")->currentMessage().endsWith(QStringLiteral("%1 面").arg(most)))
        << Ctl<QStatusBar>(fm, "StatusBar1")->currentMessage().toStdString();
    const QString paper = Ctl<QLabel>(fm, "StatusPanel2")->text();
    EXPECT_EQ(paper.endsWith(QStringLiteral("横")),
              Printer().Native().pageLayout().orientation() == QPageLayout::Landscape);
    // Asked again, it is already there.
    fm->BestOrientation();
    EXPECT_EQ(fm->PrinterFaceCount(), most);
    EXPECT_TRUE(Ctl<QStatusBar>(fm, "StatusBar1")->currentMessage().startsWith(QStringLiteral("今の向き")));
    Printer().Reset();
}

// The status bar counts the faces the printer's page holds: the very count a print draws, which may
// differ from the preview's near the edges.
TEST_F(MainFormTest, StatusBarShowsTheFacesAPrintHoldsAndThePaper) {
    const std::filesystem::path pdf = Dir() / "status.pdf";
    Printer().SelectFile(QString::fromStdString(pdf.string()));
    Printer().Native().setPageSize(QPageSize(QPageSize::A4));
    auto fm = Open();
    auto* faces = Ctl<QLabel>(fm, "StatusPanel1");
    EXPECT_EQ(Ctl<QLabel>(fm, "StatusPanel2")->text(), "A4 縦");
    for (int side : {48, 60}) {
        auto* tb = Ctl<TTrackBar>(fm, "SideLineTb1");
        tb->setValue(side);  // as a user's move
        const QString shown = faces->text();
        Ctl<QPushButton>(fm, "PrintBtn")->click();
        ASSERT_TRUE(errors_.empty());
        EXPECT_EQ(shown, QStringLiteral("%1 面 / 枚").arg(fm->LastFaceCount())) << side;
        EXPECT_EQ(Ctl<QStatusBar>(fm, "StatusBar1")->currentMessage(),
                  QStringLiteral("印刷しました: %1 面").arg(fm->LastFaceCount()));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the busy cursor is gone again
    }
    // Ctrl+P prints as the button does.
    Ctl<QStatusBar>(fm, "StatusBar1")->clearMessage();
    fm->activateWindow();
    QTest::keyClick(fm.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Ctl<QStatusBar>(fm, "StatusBar1")->currentMessage(),
              QStringLiteral("印刷しました: %1 面").arg(fm->LastFaceCount()));
    Printer().Native().setPageOrientation(QPageLayout::Landscape);
    Ctl<TTrackBar>(fm, "FlangeTb")->setValue(4);
    EXPECT_EQ(Ctl<QLabel>(fm, "StatusPanel2")->text(), "A4 横");
    Printer().Reset();
}

// With "トンボを付ける" the preview shows the page Print makes, drawn anew on Screen and on a side's
// move alike: the marks in their corners, fewer faces, and the same count as the status bar's.
TEST_F(MainFormTest, WithMarksThePreviewShowsThePagePrintMakes) {
    Printer().SelectFile(QString::fromStdString((Dir() / "marks.pdf").string()));
    Printer().Native().setPageSize(QPageSize(QPageSize::A4));
    auto fm = Open();
    auto* screen = Ctl<QPushButton>(fm, "ScreenBtn");
    auto* side = Ctl<TTrackBar>(fm, "SideLineTb1");
    TPaintBox* preview = Ctl<TPaintBox>(fm, "PaintBox1");
    screen->click();
    const int32_t plain = fm->LastFaceCount();
    ASSERT_FALSE(fm->MarkedPrinterPage());

    EXPECT_FALSE(vorinth::testing::PickFromContextMenu(fm.get(), "PaintBox1", "MarksAction"));
    const std::optional<ExportPage> page = fm->MarkedPrinterPage();
    ASSERT_TRUE(page);
    // The square's middle, as a share of the printable area, on the preview.
    const MarkOptions& m = *page->Marks;
    const double mx = static_cast<double>((m.InsetMm + m.SizeMm / 2 - page->Margins.Left) / page->PrintableWidthMm());
    const double my = static_cast<double>((m.InsetMm + m.SizeMm / 2 - page->Margins.Top) / page->PrintableHeightMm());
    const auto squareMiddle = [&] {
        return preview->Canvas().Pixel(static_cast<int32_t>(mx * preview->ClientWidth()),
                                       static_cast<int32_t>(my * preview->ClientHeight()));
    };
    // Every mark shows, each thin arm of the L's too: the faces keep out of the marks' corners, so what
    // is dark there is the mark.
    const auto darkIn = [&](const PaperRect& zone) {
        // The box on the preview, a pixel more on every side: the preview's scale rounds its own way.
        const auto px = [&](Extended mm, Extended margin, Extended printable, int32_t box) {
            return static_cast<int32_t>((mm - margin) / printable * box);
        };
        const int32_t w = preview->ClientWidth(), h = preview->ClientHeight();
        const int32_t x0 = px(zone.X, page->Margins.Left, page->PrintableWidthMm(), w) - 1;
        const int32_t x1 = px(zone.X + zone.Width, page->Margins.Left, page->PrintableWidthMm(), w) + 1;
        const int32_t y0 = px(zone.Y, page->Margins.Top, page->PrintableHeightMm(), h) - 1;
        const int32_t y1 = px(zone.Y + zone.Height, page->Margins.Top, page->PrintableHeightMm(), h) + 1;
        int dark = 0;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) dark += preview->Canvas().Pixel(x, y) == clBlack;
        return dark;
    };
    // Picking it shows it at once.
    EXPECT_EQ(squareMiddle(), clBlack);
    for (const RegistrationMark& mark : MarksOnPaper(m, page->Paper.WidthMm, page->Paper.HeightMm))
        for (const PaperRect& bar : mark.Bars) EXPECT_GT(darkIn(bar), 0) << static_cast<double>(bar.X);
    for (const bool bySide : {false, true}) {
        SCOPED_TRACE(bySide ? "a side's move" : "Screen");
        if (bySide) {
            side->setValue(side->Position() + 1);
            side->setValue(side->Position() - 1);
        } else {
            screen->click();
        }
        EXPECT_EQ(squareMiddle(), clBlack);
        EXPECT_LT(fm->LastFaceCount(), plain);
        EXPECT_EQ(Ctl<QLabel>(fm, "StatusPanel1")->text(), QStringLiteral("%1 面 / 枚").arg(fm->PrinterFaceCount()));
    }
    EXPECT_TRUE(vorinth::testing::PickFromContextMenu(fm.get(), "PaintBox1", "MarksAction"));
    EXPECT_EQ(fm->LastFaceCount(), plain);
    EXPECT_NE(squareMiddle(), clBlack);
    Printer().Reset();
}

// The status bar keeps its designed 19 pixels and panels of 160 and 50 under the IPA fonts: every
// text fits its panel, a paper name too long for the narrow one is shortened, and its tooltip
// keeps it whole.
TEST_F(MainFormTest, StatusTextsFitTheDesignedPanels) {
    Printer().SelectFile(QString::fromStdString((Dir() / "status.pdf").string()));
    auto fm = Open();
    auto* bar = Ctl<QStatusBar>(fm, "StatusBar1");
    auto* faces = Ctl<QLabel>(fm, "StatusPanel1");
    auto* paper = Ctl<QLabel>(fm, "StatusPanel2");
    ASSERT_TRUE(QFontInfo(paper->font()).family().startsWith(QStringLiteral("IPA")))
        << QFontInfo(paper->font()).family().toStdString();
    const auto fits = [](const QLabel* panel) {
        const QFontMetrics metrics = panel->fontMetrics();
        return metrics.height() <= panel->contentsRect().height() &&
               metrics.horizontalAdvance(panel->text()) <= panel->contentsRect().width() - panel->indent();
    };
    const struct {
        QPageSize size;
        QPageLayout::Orientation orientation;
        const char* shown;
        const char* whole;
    } cases[] = {
        {QPageSize(QPageSize::A4), QPageLayout::Portrait, "A4 縦", "A4 縦"},
        {QPageSize(QPageSize::JisB5), QPageLayout::Landscape, "B5 横", "B5 横"},
        {QPageSize(QPageSize::Letter), QPageLayout::Portrait, "Letter縦", "Letter 縦"},
        {QPageSize(QPageSize::Executive), QPageLayout::Landscape, "Exec…横", "Executive.7.5x10in 横"},
        {QPageSize(QSizeF(1000, 50), QPageSize::Millimeter), QPageLayout::Portrait, "1000…縦", "1000x50 縦"},
    };
    int flap = 3;
    for (const auto& c : cases) {
        Printer().Native().setPageSize(c.size);
        Printer().Native().setPageOrientation(c.orientation);
        Ctl<TTrackBar>(fm, "FlangeTb")->setValue(flap++ % 2 == 0 ? 4 : 3);  // the status follows a change
        EXPECT_EQ(paper->text().toStdString(), c.shown);
        EXPECT_EQ(paper->toolTip().toStdString(), c.whole);
        EXPECT_TRUE(fits(paper)) << c.whole;
        EXPECT_TRUE(fits(faces)) << faces->text().toStdString();
    }
    EXPECT_EQ(bar->height(), TMainFm::kStatusHeight);
    EXPECT_EQ(faces->width(), 160);
    EXPECT_EQ(paper->width(), 50);
    // A message takes the bar's whole width at the bar's font: it must not lose its feet either.
    EXPECT_LE(bar->fontMetrics().height(), paper->contentsRect().height());
    Printer().Reset();
}

}  // namespace

namespace {

TEST_F(MainFormTest, DoubleClickOnTheStatusBarAsksForThePlanner) {
    auto fm = Open();
    int asked = 0;
    fm->OnOpenPlanner = [&] { ++asked; };
    QTest::mouseDClick(Ctl<QLabel>(fm, "StatusPanel1"), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    QTest::mouseDClick(Ctl<QStatusBar>(fm, "StatusBar1"), Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(asked, 2);
    QTest::mouseDClick(Ctl<TPaintBox>(fm, "PaintBox1"), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
}

}  // namespace
