// Labels a reader cannot misread: marked numbers, letters and sheet numbers clear of everything else.
#include "polyhedra/kit_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "polyhedra/kit.h"
#include "polyhedra/solids.h"

namespace vorinth {
namespace {

TEST(TurnAmbiguous, NumbersThatReadAsAnotherTurnedHalfRound) {
    for (const char* n : {"6", "9", "16", "18", "19", "61", "66", "68", "81", "86", "89", "91", "98", "99", "106"})
        EXPECT_TRUE(TurnAmbiguous(n)) << n;
    // The same upside down, not digits that turn into digits, or "01" with its leading zero.
    for (const char* n : {"1", "8", "11", "69", "88", "96", "10", "60", "100", "101", "2", "5", "12", "26", ""})
        EXPECT_FALSE(TurnAmbiguous(n)) << n;
}

struct LabelCase {
    const char* Name;
    SheetSettings Settings;
    ExportPage Area;
};

class KitLabels : public ::testing::TestWithParam<LabelCase> {};

std::vector<KitPoint> Box(const KitLabel& l) {
    const auto b = KitLabelBox(l);
    return {b.begin(), b.end()};
}

// Every solid of the plan: letters and sheet numbers overlap no other label and no fold; no two
// seam numbers overlap; every label lies in the printable area; exactly the ambiguous numbers are marked.
TEST_P(KitLabels, ClearOfEachOtherAndOfTheFoldsAndMarkedWhereAmbiguous) {
    const LabelCase& c = GetParam();
    const SheetSettings& st = c.Settings;
    for (const Polyhedron& solid : PlanPolyhedra(st.SideA, st.SideB, st.SideC)) {
        SCOPED_TRACE(solid.Key);
        const Kit kit = BuildKit(solid, st, c.Area);
        for (size_t s = 0; s < kit.Sheets.size(); ++s) {
            const KitSheet& sheet = kit.Sheets[s];
            for (size_t i = 0; i < sheet.Labels.size(); ++i) {
                const KitLabel& a = sheet.Labels[i];
                const auto box = Box(a);
                for (const KitPoint& p : box) {
                    EXPECT_GE(p.x, c.Area.Margins.Left - 1e-9L) << a.Text;
                    EXPECT_LE(p.x, c.Area.Paper.WidthMm - c.Area.Margins.Right + 1e-9L) << a.Text;
                    EXPECT_GE(p.y, c.Area.Margins.Top - 1e-9L) << a.Text;
                    EXPECT_LE(p.y, c.Area.Paper.HeightMm - c.Area.Margins.Bottom + 1e-9L) << a.Text;
                }
                if (a.Kind == KitLabelKind::Seam)
                    EXPECT_EQ(a.Marked, TurnAmbiguous(SplitSeamText(a.Text).Number)) << a.Text;
                else EXPECT_FALSE(a.Marked) << a.Text;
                for (size_t j = i + 1; j < sheet.Labels.size(); ++j) {
                    const auto other = Box(sheet.Labels[j]);
                    EXPECT_FALSE(ConvexOverlap(box.data(), 4, other.data(), 4))
                        << "sheet " << s + 1 << ": \"" << a.Text << "\" on \"" << sheet.Labels[j].Text << "\"";
                }
                if (a.Kind == KitLabelKind::Seam) continue;  // a number stands beside its own edge
                for (const KitLine& f : sheet.Folds) {
                    const KitPoint seg[] = {f.From, f.To};
                    EXPECT_FALSE(ConvexOverlap(box.data(), 4, seg, 2)) << "sheet " << s + 1 << ": \"" << a.Text << "\"";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Triangles, KitLabels,
                         ::testing::Values(LabelCase{"equilateral", {48, 48, 48, 5, 60}, PageOf({210, 297}, 5)},
                                           LabelCase{
                                               "equilateral_small_sheets", {48, 48, 48, 5, 60}, PageOf({120, 120}, 5)},
                                           LabelCase{"obtuse_bipyramids", {30, 30, 50, 5, 60}, PageOf({210, 297}, 5)},
                                           LabelCase{"scalene", {50, 60, 70, 6, 45}, PageOf({148, 210}, 5)},
                                           LabelCase{"triakis", {29, 29, 50, 5, 60}, PageOf({210, 297}, 5)}),
                         [](const ::testing::TestParamInfo<LabelCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace vorinth
