/*
 * Checks the search for the side order and paper direction that fit the most faces on a page.
 * RotatedSides supplies the turned settings, and the expected counts come from CountSheetFaces, so
 * these tests judge the choice and not the counting itself. Ties and a missing second paper are
 * covered separately.
 */
#include "sheet/orientation.h"

#include <gtest/gtest.h>

#include <tuple>

#include "sheet/triangle.h"

namespace vorinth {
namespace {

std::tuple<int32_t, int32_t, int32_t> Sides(const SheetSettings& s) { return {s.SideA, s.SideB, s.SideC}; }

// Turns wrap modulo 3 in both directions: 3 equals no turn, and -1 equals 2. In C++ -1 % 3 is -1,
// so negative turns need care.
TEST(RotatedSides, EachTurnMovesEveryLengthOnePlaceOn) {
    const SheetSettings s{48, 50, 60, 7, 45};
    const struct {
        int turns;
        std::tuple<int32_t, int32_t, int32_t> sides;
    } cases[] = {{0, {48, 50, 60}}, {1, {50, 60, 48}}, {2, {60, 48, 50}}, {3, {48, 50, 60}}, {-1, {60, 48, 50}}};
    for (const auto& c : cases) {
        const SheetSettings r = RotatedSides(s, c.turns);
        EXPECT_EQ(Sides(r), c.sides) << c.turns;
        EXPECT_EQ(r.FlapWidth, 7);
        EXPECT_EQ(r.FlapAngleDeg, 45);
    }
}

int32_t Faces(const DeviceScale& scale, PagePixels page, const SheetSettings& st) {
    return CountSheetFaces(scale, page.Width, page.Height, st, ComputeTriangle(st.SideA, st.SideB, st.SideC));
}

// A4 at 100 dpi, printable area of a typical laser printer, both ways round.
constexpr DeviceScale kScale{100, 100};
constexpr PagePixels kPortrait{794, 1123}, kLandscape{1123, 794};

TEST(BestOrientation, TakesTheArrangementWithTheMostFaces) {
    for (const SheetSettings st :
         {SheetSettings{30, 100, 120, 5, 60}, SheetSettings{200, 110, 100, 3, 45}, SheetSettings{40, 41, 79, 5, 60}}) {
        const OrientationChoice c = BestOrientation(kScale, kPortrait, &kLandscape, st);
        const PagePixels chosenPage = c.OtherPaper ? kLandscape : kPortrait;
        // The reported count must belong to the reported turn and paper.
        EXPECT_EQ(c.Faces, Faces(kScale, chosenPage, RotatedSides(st, c.Turns))) << st.SideA;
        // Tries all six arrangements; equal counts are allowed, since several may share the
        // maximum.
        for (int turns = 0; turns < 3; ++turns)
            for (const PagePixels page : {kPortrait, kLandscape})
                EXPECT_GE(c.Faces, Faces(kScale, page, RotatedSides(st, turns))) << st.SideA << " " << turns;
    }
}

TEST(BestOrientation, ATieKeepsWhatIsThereAndNoPaperMeansNoTurn) {
    // A square page and an equilateral triangle: every arrangement ties.
    const PagePixels square{900, 900};
    const OrientationChoice tie = BestOrientation(kScale, square, &square, SheetSettings{48, 48, 48, 5, 60});
    EXPECT_EQ(tie.Turns, 0);
    EXPECT_FALSE(tie.OtherPaper);
    // Without this, six arrangements that each hold no face would also pass as a tie.
    EXPECT_GT(tie.Faces, 0);
    // Without a printer only the sides turn.
    for (const SheetSettings st : {SheetSettings{30, 100, 120, 5, 60}, SheetSettings{200, 110, 100, 3, 45}})
        EXPECT_FALSE(BestOrientation(kScale, kPortrait, nullptr, st).OtherPaper);
}

}  // namespace
}  // namespace vorinth
