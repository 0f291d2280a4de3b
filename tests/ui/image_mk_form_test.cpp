// The generator window: settings, the parameter clamps, the idle loop and the colour strip.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/application.h"
#include "platform/controls.h"
#include "tests/ui/window_test.h"
#include "ui/image_mk_form.h"

using namespace vorinth;

namespace {

// Drives the generator window without an event loop: a test opens it on a test settings file,
// moves controls found by object name, and calls IdleStep by hand. The window needs RunCbx checked
// and two steps before a pattern exists: the first fills the grid with a seed, the second grows a
// generation, marks the pattern ready and draws PaintBox3. Tests that need something to happen in
// the middle of a generation queue a zero timer, which fires while IdleStep delivers messages.
// Settings are read when the window is built, so WriteIni has to come before Open.
class ImageMkFormTest : public WindowTest {
protected:
    std::unique_ptr<TImageMkFm> Open() {
        auto fm = std::make_unique<TImageMkFm>(ini_);
        // An equilateral triangle of side 48, height 48 * sqrt(3) / 2 = 41.569. The grid and image
        // heights expected in the tests below follow from this shape.
        fm->SetTriangle(std::vector<TSglPoint>{{0, 0}, {48, 0}, {24, 41.569218f}});
        return fm;
    }
    static std::string Label(TImageMkFm& fm, int tag) {
        // The tag is the number at the end of the label's object name, so tag 6 reads PrmStx6.
        return FindControl<QLabel>(&fm, QStringLiteral("PrmStx%1").arg(tag))->text().toStdString();
    }
    static int NonWhite(const PixelBuffer& px) {
        int n = 0;
        for (int y = 0; y < px.Height(); ++y)
            for (int x = 0; x < px.Width(); ++x) n += px.Get(x, y) != clWhite;
        return n;
    }
};

TEST_F(ImageMkFormTest, DefaultsWithoutSettingsFile) {
    auto fm = Open();
    EXPECT_EQ(fm->windowTitle(), "Tessaly");
    EXPECT_FALSE(fm->isVisible());
    EXPECT_EQ(fm->Automaton().PtnW, 100);
    // The grid keeps the triangle's proportions at a finer vertical step: 100 * sqrt(3) = 173.2,
    // giving 173 rows.
    EXPECT_EQ(fm->Automaton().PtnH, 173);
    EXPECT_EQ(fm->Colors().UseCol(), 256);
    EXPECT_EQ(fm->Colors().ColDiv(), 2);
    EXPECT_EQ(fm->Colors().Keys(), (std::vector<TColor>{clBlack, clWhite}));
    EXPECT_EQ(fm->Colors().Palette().size(), 256u);
    // Two keys share 256 entries, so the second key, white, sits at 256 / 2 = 128.
    EXPECT_EQ(fm->Colors().Palette()[128], clWhite);
    EXPECT_EQ(fm->Automaton().Coef1, 2);
    EXPECT_EQ(fm->Automaton().Coef2, 3);
    EXPECT_EQ(fm->Automaton().Coef3, 5);
    // Label tags do not follow the order of the fields: 6 shows the grid width, 1 the colour
    // count, 2 the key count, and 3 to 5 the three coefficients.
    const std::vector<std::pair<int, std::string>> labels = {{6, "100"}, {1, "256"}, {2, "2"},
                                                             {3, "2"},   {4, "3"},   {5, "5"}};
    for (const auto& [tag, text] : labels) EXPECT_EQ(Label(*fm, tag), text) << tag;
    EXPECT_FALSE(Ctl<QCheckBox>(fm, "RunCbx")->isChecked());
    EXPECT_FALSE(fm->PatternReady());
    EXPECT_EQ(fm->geometry(), QRect(186, 102, 601, 433));
}

TEST_F(ImageMkFormTest, StoredCountsAreClampedIntoTheControlsRanges) {
    // Each row is a settings text and the values expected from it. Together they pin the ranges 16
    // to 512 for UseCol, 2 to 32 for ColDiv and 10 to 500 for PtnW; a key left out takes its
    // default, so ColDiv=1 alone still gives 256 colours and width 100.
    const struct {
        const char* ini;
        int useCol, colDiv, ptnW;
    } cases[] = {
        {"[TImageMkFm]\nUseCol=8\nColDiv=12\n", 16, 12, 100},
        {"[TImageMkFm]\nColDiv=1\n", 256, 2, 100},
        {"[TImageMkFm]\nColDiv=-5\nUseCol=-3\nPtnW=-7\n", 16, 2, 10},
        {"[TImageMkFm]\nColDiv=1000\nUseCol=99999\nPtnW=99999\n", 512, 32, 500},
        {"[TImageMkFm]\nColDiv=0\n", 256, 2, 100},
    };
    for (const auto& c : cases) {
        WriteIni(c.ini);
        auto fm = Open();
        EXPECT_EQ(fm->Colors().UseCol(), c.useCol) << c.ini;
        EXPECT_EQ(fm->Colors().ColDiv(), c.colDiv) << c.ini;
        EXPECT_EQ(fm->Automaton().PtnW, c.ptnW) << c.ini;
        // The key and palette arrays must be sized from the clamped counts, not the stored ones:
        // ColDiv=1000 gives 32 keys.
        EXPECT_EQ(fm->Colors().Keys().size(), static_cast<size_t>(c.colDiv));
        EXPECT_EQ(fm->Colors().Palette().size(), static_cast<size_t>(c.useCol));
        EXPECT_EQ(fm->Colors().Keys().back(), clWhite);
    }
    // hexadecimal key colours are read as such; text is not a colour
    WriteIni("[TImageMkFm]\nColor0=0x0000FF\nColor1=red\n");
    auto fm = Open();
    // Color1=red does not parse as a number, so the second key falls back to its default, white.
    EXPECT_EQ(fm->Colors().Keys(), (std::vector<TColor>{0x0000FF, clWhite}));
}

TEST_F(ImageMkFormTest, ColourCountAndKeyCountHoldEachOtherBack) {
    auto fm = Open();
    Ctl<TTrackBar>(fm, "TrackBar1")->setValue(20);  // a user's move: the handler runs
    EXPECT_EQ(fm->Colors().UseCol(), 20);
    Ctl<TTrackBar>(fm, "TrackBar2")->setValue(25);
    // There can't be more keys than colours: with 20 colours, a move to 25 is put back to 20, and
    // the slider, the stored count and the label must agree on it.
    EXPECT_EQ(Ctl<TTrackBar>(fm, "TrackBar2")->Position(), 20);
    EXPECT_EQ(fm->Colors().ColDiv(), 20);
    EXPECT_EQ(fm->Colors().Keys().size(), 20u);
    EXPECT_EQ(Label(*fm, 2), "20");
    Ctl<TTrackBar>(fm, "TrackBar1")->setValue(16);
    // The same rule from the other side: 16 is within the slider's own range, but 20 keys are in
    // use, so the colour count stays at 20.
    EXPECT_EQ(Ctl<TTrackBar>(fm, "TrackBar1")->Position(), 20);
    EXPECT_EQ(fm->Colors().UseCol(), 20);
    EXPECT_EQ(Label(*fm, 1), "20");
    Ctl<TTrackBar>(fm, "TrackBar3")->setValue(9);
    EXPECT_EQ(fm->Automaton().Coef1, 9);
    EXPECT_EQ(Label(*fm, 3), "9");
}

TEST_F(ImageMkFormTest, IdleSeedsThenAdvancesAndDrawsTheView) {
    auto fm = Open();
    Ctl<QCheckBox>(fm, "RunCbx")->setChecked(true);
    EXPECT_FALSE(Ctl<TTrackBar>(fm, "PtnWidthTb")->isEnabled());
    // Set to true before the call so that a false afterwards can only come from IdleStep, which
    // clears it to ask for another idle call.
    bool done = true;
    fm->IdleStep(done);
    EXPECT_FALSE(done);
    EXPECT_EQ(fm->Automaton().Grid.size(), 100u * 173u);
    // A seeded grid is not yet a pattern: nothing may be offered to the sheet or drawn until one
    // generation has been grown from it.
    EXPECT_FALSE(fm->PatternReady());
    EXPECT_EQ(NonWhite(Ctl<TPaintBox>(fm, "PaintBox3")->Pixels()), 0);
    // A copy of the seed, to show that the next step really changes the cells.
    const std::vector<uint16_t> seeded = fm->Automaton().Grid;
    done = true;
    fm->IdleStep(done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(fm->PatternReady());
    EXPECT_NE(fm->Automaton().Grid, seeded);
    EXPECT_GT(NonWhite(Ctl<TPaintBox>(fm, "PaintBox3")->Pixels()), 1000);
    // Run off: idle leaves Done set and does nothing
    Ctl<QCheckBox>(fm, "RunCbx")->setChecked(false);
    EXPECT_TRUE(Ctl<TTrackBar>(fm, "PtnWidthTb")->isEnabled());
    const std::vector<uint16_t> before = fm->Automaton().Grid;
    done = true;
    fm->IdleStep(done);
    EXPECT_TRUE(done);
    EXPECT_EQ(fm->Automaton().Grid, before);
}

TEST_F(ImageMkFormTest, ClearingRunDuringAGenerationDiscardsIt) {
    auto fm = Open();
    Ctl<QCheckBox>(fm, "RunCbx")->setChecked(true);
    bool done = true;
    fm->IdleStep(done);  // seed
    fm->IdleStep(done);  // generation 1
    ASSERT_TRUE(fm->PatternReady());
    // The last finished generation. The interrupted one must leave both this grid and the picture
    // drawn from it as they were.
    const std::vector<uint16_t> before = fm->Automaton().Grid;
    const PixelBuffer viewBefore = Ctl<TPaintBox>(fm, "PaintBox3")->Pixels();
    // delivered by the step's message delivery, in the middle of the generation
    QTimer::singleShot(0, fm.get(), [&] { Ctl<QCheckBox>(fm, "RunCbx")->setChecked(false); });
    fm->IdleStep(done);
    EXPECT_EQ(fm->Automaton().Grid, before);
    EXPECT_TRUE(fm->PatternReady());
    EXPECT_TRUE(Ctl<TTrackBar>(fm, "PtnWidthTb")->isEnabled());
    // Compares the raw rows, Height times Stride bytes, so a partly drawn view would show up as
    // well.
    EXPECT_TRUE(std::equal(viewBefore.Data(), viewBefore.Data() + viewBefore.Height() * viewBefore.Stride(),
                           Ctl<TPaintBox>(fm, "PaintBox3")->Pixels().Data()));
}

TEST_F(ImageMkFormTest, ResolutionChangeClearsReadinessAndReseeds) {
    auto fm = Open();
    Ctl<QCheckBox>(fm, "RunCbx")->setChecked(true);
    bool done = true;
    fm->IdleStep(done);
    fm->IdleStep(done);
    Ctl<QCheckBox>(fm, "RunCbx")->setChecked(false);
    Ctl<TTrackBar>(fm, "PtnWidthTb")->setValue(101);
    EXPECT_EQ(fm->Automaton().PtnW, 101);
    // The height follows the width: 101 * sqrt(3) = 174.9, rounded to 175.
    EXPECT_EQ(fm->Automaton().PtnH, 175);
    EXPECT_FALSE(fm->PatternReady());
    EXPECT_EQ(Label(*fm, 6), "101");
    Ctl<QCheckBox>(fm, "RunCbx")->setChecked(true);
    // One step is enough here, because with readiness cleared it seeds again, at 101 x 175 cells.
    fm->IdleStep(done);
    EXPECT_EQ(fm->Automaton().Grid.size(), 101u * 175u);
}

// Run cleared, the resolution moved and Run checked again, all delivered within one generation:
// the generation belongs to the old size, so no pattern is ready until one of the new size is.
TEST_F(ImageMkFormTest, ResolutionChangedWithinAGenerationLeavesNoPatternOfTheOldSize) {
    // One width just above the default 100, the largest allowed, and one below it, so the new grid
    // is tried both larger and smaller than the old.
    for (int newWidth : {101, 500, 60}) {
        auto fm = Open();
        auto* run = Ctl<QCheckBox>(fm, "RunCbx");
        run->setChecked(true);
        bool done = true;
        fm->IdleStep(done);  // seed
        fm->IdleStep(done);  // generation 1
        ASSERT_TRUE(fm->PatternReady());
        QTimer::singleShot(0, fm.get(), [&] {
            run->setChecked(false);
            Ctl<TTrackBar>(fm, "PtnWidthTb")->setValue(newWidth);
            // Run ends up checked, just as it was when the generation began, so its state alone
            // cannot reveal that the size changed in between.
            run->setChecked(true);
        });
        fm->IdleStep(done);
        EXPECT_FALSE(fm->PatternReady()) << newWidth;
        EXPECT_TRUE(run->isChecked()) << newWidth;
        TBitmap face;
        // EXPECT_FALSE does not end the test, so this runs only if a pattern was wrongly reported
        // ready, and then shows whether using it throws.
        if (fm->PatternReady()) {
            EXPECT_NO_THROW(fm->MakeFaceImage(face, 300)) << newWidth;
        }
        // the next calls seed the new size and grow a generation of it
        fm->IdleStep(done);
        fm->IdleStep(done);
        EXPECT_TRUE(fm->PatternReady()) << newWidth;
        EXPECT_EQ(fm->Automaton().Grid.size(), static_cast<size_t>(fm->Automaton().PtnW) * fm->Automaton().PtnH);
        EXPECT_EQ(fm->Automaton().PtnW, newWidth);
        EXPECT_NO_THROW(fm->MakeFaceImage(face, 300)) << newWidth;
        EXPECT_TRUE(errors_.empty());
    }
}

// A face image of another size (a new triangle, or the sides rotated) must not leave a piece of
// the earlier one in the view.
TEST_F(ImageMkFormTest, ViewIsClearedWhenTheImageChangesSize) {
    auto fm = Open();
    fm->resize(601, 433);
    // This outline is about 1.33 times as tall as it is wide, the next one only about 0.54 times.
    // At the same width the second image ends higher up, and rows of the first would remain below
    // it if the view were not cleared.
    fm->SetTriangle(std::vector<TSglPoint>{{0, 0}, {70, 0}, {-5.0f, 99.8749f}});  // 70/100/120: tall
    auto* run = Ctl<QCheckBox>(fm, "RunCbx");
    run->setChecked(true);
    bool done = true;
    fm->IdleStep(done);
    fm->IdleStep(done);
    auto* view = Ctl<TPaintBox>(fm, "PaintBox3");
    const int w = view->ClientWidth();
    // rotated: the same sides, a flatter image
    fm->SetTriangle(std::vector<TSglPoint>{{0, 0}, {120, 0}, {84.5833f, 65.3885f}});
    fm->IdleStep(done);
    // The view's own fill: the triangle without white specks along its edges.
    FaceImageRenderer renderer;
    // Draws the expected picture separately from the window's current grid and palette at the
    // view's width, so the comparison covers each pixel.
    renderer.SetTriangle(fm->FaceTriangle());
    renderer.SetFill(FaceFill::Triangle);
    TBitmap face;
    renderer.MakeFaceImage(
        PatternView{fm->Automaton().PtnW, fm->Automaton().PtnH, fm->Automaton().Grid, fm->Colors().Palette()}, face, w);
    const PixelBuffer& px = view->Pixels();
    for (int y = 0; y < px.Height(); ++y)
        for (int x = 0; x < px.Width(); ++x) {
            // Beyond the new image the view must be white; that is where leftovers of the taller
            // one would appear.
            const TColor expected = (x < face.Width() && y < face.Height()) ? face.Canvas().Pixel(x, y) : clWhite;
            ASSERT_EQ(px.Get(x, y), expected) << x << "," << y;
        }
}

TEST_F(ImageMkFormTest, SavingWritesItsKeysAndLeavesKeysBeyondTheKeyCount) {
    WriteIni("[TImageMkFm]\nColDiv=6\nColor4=123\nColor5=456\n");
    auto fm = Open();
    // Lowering the count from 6 to 4 leaves Color4 and Color5 out of use. Saving must write Color0
    // to Color3 without touching those two lines in the file.
    Ctl<TTrackBar>(fm, "TrackBar2")->setValue(4);
    ASSERT_EQ(fm->Colors().ColDiv(), 4);
    Ctl<QPushButton>(fm, "Button1")->click();
    ASSERT_TRUE(errors_.empty());
    const std::string text = ReadIni();
    for (const char* key : {"Top=", "Left=", "Width=", "Height=", "PtnW=100", "UseCol=256", "ColDiv=4",
                            "Color0=", "Color3=", "Color4=123", "Color5=456"})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    // a fresh window reads back what was saved
    auto again = Open();
    EXPECT_EQ(again->Colors().Keys(), fm->Colors().Keys());
}

TEST_F(ImageMkFormTest, SplitterNeverClosesTheControlPanel) {
    auto fm = Open();
    int size = 20;
    // Resolve corrects the proposed size in place: 20 is raised to the minimum of 31 and the move
    // is still accepted, while 31 itself passes unchanged.
    EXPECT_TRUE(Ctl<TSplitter>(fm, "Splitter2")->Resolve(size));
    EXPECT_EQ(size, 31);
    size = 31;
    EXPECT_TRUE(Ctl<TSplitter>(fm, "Splitter2")->Resolve(size));
    EXPECT_EQ(size, 31);
}

TEST_F(ImageMkFormTest, StripClickChangesTheNearestKeyColour) {
    auto fm = Open();
    fm->show();
    fm->resize(591, 433);  // the strip spans the whole width
    ASSERT_EQ(Ctl<TPaintBox>(fm, "PaintBox2")->ClientWidth(), 591);
    TColor offered = -1;
    QString title;
    // Replaces the colour dialog: the argument carries the current colour in and the choice out,
    // and the result says whether it was accepted. The title is read inside the call, while the
    // dialog would be open.
    fm->ColorDialog1Execute = [&](TColor& c) {
        offered = c;
        title = fm->ColorDialogTitle();
        c = RGB(255, 0, 0);
        return true;
    };
    // At width 591, x = 300 falls on palette entry 256 * 300 / 591 = 129, one away from key 1 at
    // entry 128.
    fm->PaintBox2MouseDown(300);  // nearest to key 1, white
    EXPECT_EQ(offered, clWhite);
    EXPECT_EQ(title, QStringLiteral("キー色 2 / 2"));  // the dialog says which key it edits
    EXPECT_EQ(fm->Colors().Keys()[1], RGB(255, 0, 0));
    EXPECT_EQ(fm->Colors().Palette()[128], RGB(255, 0, 0));
    fm->ColorDialog1Execute = [&](TColor& c) {
        c = RGB(0, 255, 0);
        title = fm->ColorDialogTitle();
        return false;  // cancelled
    };
    fm->PaintBox2MouseDown(10);
    EXPECT_EQ(title, QStringLiteral("キー色 1 / 2"));
    EXPECT_EQ(fm->Colors().Keys()[0], clBlack);
    // the strip shows the palette stretched over its width
    QCoreApplication::processEvents();
    // repaint draws at once, whereas update would only queue the drawing, so the pixels read next
    // are current.
    Ctl<TPaintBox>(fm, "PaintBox2")->repaint();
    EXPECT_EQ(Ctl<TPaintBox>(fm, "PaintBox2")->Pixels().Get(0, 10), clBlack);
    // Under load the window may settle at another width after the resize: the strip follows the width it has.
    TPaintBox* strip = Ctl<TPaintBox>(fm, "PaintBox2");
    const int w = strip->ClientWidth();
    // Integer arithmetic picks the entry: at width 591 the middle pixel is 295, and 256 * 295 /
    // 591 gives 127.
    EXPECT_EQ(strip->Pixels().Get(w / 2, 10), fm->Colors().Palette()[static_cast<size_t>(256 * (w / 2) / w)])
        << "width " << w;
}

TEST_F(ImageMkFormTest, AFailingFaceImageSwitchesRunOffSilently) {
    auto fm = Open();
    Ctl<QCheckBox>(fm, "RunCbx")->setChecked(true);
    bool done = true;
    fm->IdleStep(done);
    // The three points share x = 5, so there is no width to scale a face image to. The step that
    // would grow the first generation fails, and Run goes off without an error message.
    fm->SetTriangle(std::vector<TSglPoint>{{5, 0}, {5, 10}, {5, 20}});  // no width
    fm->IdleStep(done);
    EXPECT_FALSE(Ctl<QCheckBox>(fm, "RunCbx")->isChecked());
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(Ctl<TTrackBar>(fm, "PtnWidthTb")->isEnabled());
}

TEST_F(ImageMkFormTest, FaceImageForTheSheet) {
    auto fm = Open();
    Ctl<QCheckBox>(fm, "RunCbx")->setChecked(true);
    bool done = true;
    fm->IdleStep(done);
    fm->IdleStep(done);
    TBitmap bmp;
    fm->MakeFaceImage(bmp, 300);
    EXPECT_EQ(bmp.Width(), 300);
    // The height keeps the triangle's proportions: 300 * 41.569 / 48 = 259.8, rounded to 260.
    EXPECT_EQ(bmp.Height(), 260);
    EXPECT_GT(NonWhite(bmp.Pixels()), 10000);
}

}  // namespace
