// The page the commands lay out on: the printer's default orientation holds as in the window, a
// switch overrides it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cups/queue_defaults.h"
#include "tests/support/temp_dir.h"

namespace vorinth {
namespace {

// An A4 queue as the tests need it: the paper given upright with the landscape flag set, four
// different margins so that a turn can be followed edge by edge, and 1200 dpi, which lies above
// the cap of 600.
QueueDefaults LandscapeA4() {
    QueueDefaults d;
    d.PaperKey = "A4";
    d.WidthPt = 595, d.HeightPt = 842;
    d.WidthMm = 210, d.HeightMm = 297;
    d.LeftMm = 3, d.TopMm = 4, d.RightMm = 5, d.BottomMm = 6;
    d.Landscape = true;
    d.Dpi = 1200;
    return d;
}

TEST(PageOfQueue, TurnsWithTheDefaultOrientationAndCapsTheResolution) {
    // The paper's sides swap from 210 x 297 to 297 x 210. The margins 3, 4, 5, 6 (left, top,
    // right, bottom) become 4, 5, 6, 3, since each edge moves a quarter turn against the clock.
    const ExportPage p = PageOfQueue(LandscapeA4());
    EXPECT_EQ(p.Paper.WidthMm, 297);
    EXPECT_EQ(p.Paper.HeightMm, 210);
    EXPECT_EQ(p.Dpi, 600);
    // The paper's top edge goes to the left.
    EXPECT_EQ(p.Margins.Left, 4);
    EXPECT_EQ(p.Margins.Top, 5);
    EXPECT_EQ(p.Margins.Right, 6);
    EXPECT_EQ(p.Margins.Bottom, 3);
    QueueDefaults portrait = LandscapeA4();
    portrait.Landscape = false;
    // A queue that reports 0 dpi gets 600 too, the same value the cap gives.
    portrait.Dpi = 0;
    EXPECT_FALSE(PageOfQueue(portrait).Landscape());
    EXPECT_EQ(PageOfQueue(portrait).Dpi, 600);
    EXPECT_EQ(PageOfQueue(portrait).Margins.Left, 3);
}

TEST(TurnedTo, ThereAndBackKeepsTheMargins) {
    ExportPage p;
    p.Margins = PageMargins{1, 2, 3, 4};
    // The way back has to turn the other way: 1, 2, 3, 4 goes to 2, 3, 4, 1 and returns. Two turns
    // in the same direction would end at 3, 4, 1, 2.
    const ExportPage back = TurnedTo(TurnedTo(p, true), false);
    EXPECT_EQ(back.Paper.WidthMm, 210);
    EXPECT_EQ(back.Margins.Left, 1);
    EXPECT_EQ(back.Margins.Top, 2);
    EXPECT_EQ(back.Margins.Right, 3);
    EXPECT_EQ(back.Margins.Bottom, 4);
    EXPECT_EQ(TurnedTo(p, false).Margins.Left, 1);  // already portrait: untouched
}

// A file's margins replace the printer's and nothing else: its paper, resolution and marks stay, and
// the printer's pixel counts, which belonged to its margins, go.
TEST(WithFileMargins, ChangesOnlyTheMargins) {
    ExportPage p;
    p.Paper = PaperSize{148, 210};
    p.Margins = PageMargins{1, 2, 3, 4};
    p.Dpi = 300;
    // Filled in beforehand, so that the empty values at the end show they were cleared.
    p.PrintableWidthPx = 1700;
    p.PrintableHeightPx = 2400;
    p.Marks = MarkOptions{12, 1, 8};
    const ExportPage file = WithFileMargins(p);
    EXPECT_EQ(file.Margins,
              (PageMargins{kFileStandInMarginMm, kFileStandInMarginMm, kFileStandInMarginMm, kFileStandInMarginMm}));
    EXPECT_EQ(file.Paper, p.Paper);
    EXPECT_EQ(file.Dpi, 300);
    EXPECT_EQ(file.Marks, p.Marks);
    EXPECT_FALSE(file.PrintableWidthPx.has_value());
    EXPECT_FALSE(file.PrintableHeightPx.has_value());
}

TEST(CommandLine, ThePrintersLandscapeDefaultHoldsUnlessASwitchSaysOtherwise) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "v.ini", "");
    const std::string settings = (dir / "v.ini").string();
    const struct {
        std::vector<std::string> args;
        int code;
        std::string said;
    } cases[] = {
        {{}, 0, "A4 landscape"},
        {{"--portrait"}, 0, "A4 portrait"},
        {{"--landscape"}, 0, "A4 landscape"},
        {{"--paper", "A5"}, 0, "A5 landscape"},
        {{"--paper", "A5", "--portrait"}, 0, "A5 portrait"},
        {{"--landscape", "--portrait"}, 2, "only one of --landscape and --portrait"},
        {{"--portrait", "--landscape"}, 2, "only one of --landscape and --portrait"},
    };
    for (const auto& c : cases) {
        // The switches under test come after the fixed arguments. The views below point into these
        // strings, so the list has to be complete before they are made.
        std::vector<std::string> args = {"--plan", "--settings", settings, "--sides", "48,48,48"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back());
        std::vector<std::string_view> views(args.begin(), args.end());
        std::ostringstream out, err;
        // The page callback stands in for a printer: it gives the landscape A4 page, so a portrait
        // result can come from a switch alone.
        CliContext ctx{out, err, "", [] { return std::optional<ExportPage>(PageOfQueue(LandscapeA4())); }, {}};
        EXPECT_EQ(RunCommandLine(views, ctx), c.code) << err.str();
        // A plan that succeeds is searched for on the output stream, a refusal on the error
        // stream. A failure prints both.
        EXPECT_NE((c.code == 0 ? out : err).str().find(c.said), std::string::npos) << out.str() << err.str();
    }
}

}  // namespace
}  // namespace vorinth
