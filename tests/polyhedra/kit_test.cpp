// Kits fold back into their solids, judged only from what the sheets carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string>

#include "polyhedra/kit.h"
#include "polyhedra/solids.h"
#include "tests/polyhedra/fold_back.h"

using namespace vorinth;
using vorinth::testing::CheckFoldBack;
using vorinth::testing::PrintedFromKit;

namespace {

// The same margin figure serves the whole page, so an A4 sheet with 5 mm keeps 200 x 287 mm to
// print on.
ExportPage Paper(Extended w, Extended h, Extended margin) { return PageOf({w, h}, margin); }

// Puts a line break and an indent before each entry, so the problems stand in a column under the
// failure message; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

// One triangle and one paper to try. The first three numbers in Settings are the sides and the
// fourth is the flap height, all in millimetres.
struct KitCase {
    const char* Name;
    SheetSettings Settings;
    ExportPage Area;
    bool MirroredSolids = false;  // the plan holds solids with mirrored faces
};

class KitFoldBack : public ::testing::TestWithParam<KitCase> {};

// The solid goes through three steps: BuildKit lays it out, PrintedFromKit keeps what the paper
// would show, and CheckFoldBack compares that with the solid and the sides, returning one line for
// each problem. Only an empty list passes.
TEST_P(KitFoldBack, EverySolidOfThePlanFoldsBackFromItsSheets) {
    const KitCase& k = GetParam();
    const SheetSettings& st = k.Settings;
    const std::vector<Polyhedron> plan = PlanPolyhedra(st.SideA, st.SideB, st.SideC);
    // An empty plan would run the loop below zero times and pass without checking a solid.
    ASSERT_FALSE(plan.empty());
    // The flag works one way: true demands at least one solid with mirrored faces, while false
    // claims nothing about the plan.
    if (k.MirroredSolids) {
        EXPECT_TRUE(std::any_of(plan.begin(), plan.end(), [](const Polyhedron& p) { return p.NeedsMirroredFaces(); }));
    }
    for (const Polyhedron& solid : plan) {
        SCOPED_TRACE(solid.Key);
        const Kit kit = BuildKit(solid, st, k.Area);
        const auto problems = CheckFoldBack(PrintedFromKit(kit), solid, st.SideA, st.SideB, st.SideC);
        EXPECT_TRUE(problems.empty()) << Joined(problems);
        // A piece of n faces hangs together by n - 1 folds, so all pieces together have Faces -
        // Pieces folds, and each remaining edge must be glued as a seam. A tetrahedron in one
        // piece has 6 edges and 4 - 1 = 3 folds, which leaves 3 seams.
        EXPECT_EQ(kit.Seams, solid.Edges - (solid.Faces - kit.Pieces));
    }
}

// The Name of each row becomes the end of its test's name, so it must be unique here and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Triangles, KitFoldBack,
    ::testing::Values(KitCase{"equilateral", {48, 48, 48, 5, 60}, Paper(210, 297, 5)},
                      KitCase{"isosceles", {40, 40, 30, 5, 60}, Paper(210, 297, 5)},
                      KitCase{"scalene_acute", {50, 60, 70, 6, 45}, Paper(210, 297, 5)},
                      KitCase{"obtuse_isosceles", {30, 30, 50, 5, 60}, Paper(210, 297, 5)},
                      KitCase{"long_legs", {20, 120, 120, 4, 60}, Paper(297, 210, 5)},
                      KitCase{"equilateral_a5", {48, 48, 48, 5, 60}, Paper(148, 210, 5)},
                      KitCase{"sheet_too_small_for_a_net", {60, 60, 60, 8, 60}, Paper(100, 90, 3)},
                      KitCase{"wide_square_flaps", {30, 30, 30, 15, 90}, Paper(210, 297, 5)},
                      KitCase{"steep_thin_flaps", {40, 50, 60, 3, 10}, Paper(210, 297, 5)},
                      KitCase{"no_flaps", {48, 48, 48, 0, 60}, Paper(210, 297, 5)},
                      // The needle closes the most bipyramids, up to 250 faces, on many sheets each.
                      KitCase{"needle", {10, 200, 200, 5, 60}, Paper(210, 297, 5)},
                      // Nearly flat pyramids: the faces round each apex leave a hair's gap for a seam.
                      KitCase{"flat_pyramids", {29, 29, 50, 5, 60}, Paper(148, 210, 5)},
                      // Scalene solids whose faces come in mirrored pairs.
                      KitCase{"mirrored_pairs", {31, 41, 50, 5, 60}, Paper(210, 297, 5), true},
                      KitCase{"mirrored_pairs_a5", {27, 42, 50, 5, 60}, Paper(148, 210, 5), true},
                      KitCase{"mirrored_pairs_large", {61, 82, 100, 6, 45}, Paper(210, 297, 5), true}),
    [](const ::testing::TestParamInfo<KitCase>& i) { return std::string(i.param.Name); });

// Returns a reference taken from FindSolid's pointer, so callers hold the plan in a named variable
// for as long as they use the solid. A key the plan lacks throws, which fails the test with the
// key in the message instead of dereferencing null.
const Polyhedron& Solid(const std::vector<Polyhedron>& plan, const char* key) {
    const Polyhedron* s = FindSolid(plan, key);
    if (!s) throw std::runtime_error(std::string("no ") + key);
    return *s;
}

// Builds the same solid on a roomy and on a tight paper, so only the paper can account for the
// difference in pieces.
TEST(Kit, AWholeNetWhenItFitsAndMorePiecesOnlyWhenItDoesNot) {
    const SheetSettings st{48, 48, 48, 5, 60};
    const auto plan = PlanPolyhedra(48, 48, 48);
    const Kit whole = BuildKit(Solid(plan, "icosahedron"), st, Paper(210, 297, 5));
    EXPECT_EQ(whole.Pieces, 1);
    EXPECT_EQ(whole.Sheets.size(), 1u);
    EXPECT_EQ(whole.Seams, 11);  // 30 edges, 19 of them folds
    // The margins leave 110 x 110 = 12,100 square mm. Twenty faces with 48 mm sides cover about 20
    // x 998 = 19,950, so neither one piece nor one sheet can hold them, whatever the layout.
    const Kit split = BuildKit(Solid(plan, "icosahedron"), st, Paper(120, 120, 5));
    EXPECT_GT(split.Pieces, 1);
    EXPECT_GT(split.Sheets.size(), 1u);
}

// Scalene sides matter here: an equilateral or isosceles triangle matches its own mirror image, so
// a flipped face would be harder to tell from a turned one.
TEST(Kit, FacesAreTheDesignedTriangleTurnedNeverMirrored) {
    // The designed sheet's upright face: P0 -> P1 along +x, P2 below it.
    const SheetSettings st{50, 60, 70, 5, 60};
    const auto plan = PlanPolyhedra(50, 60, 70);
    const Kit kit = BuildKit(Solid(plan, "disphenoid"), st, Paper(210, 297, 5));
    for (const KitSheet& s : kit.Sheets)
        for (const KitFace& f : s.Faces) {
            // The cross product of P0 -> P1 and P0 -> P2, with y growing down the sheet. For
            // (0,0), (50,0), (10,40) it is 50 * 40 - 0 * 10 = 2000. Turning a face keeps the sign
            // and mirroring flips it, so a positive value means the designed side is up.
            const Extended turn = (f.Corners[1].x - f.Corners[0].x) * (f.Corners[2].y - f.Corners[0].y) -
                                  (f.Corners[1].y - f.Corners[0].y) * (f.Corners[2].x - f.Corners[0].x);
            EXPECT_GT(turn, 0);
        }
}

TEST(Kit, MirroredFacesArePrintedMirroredAndTheRestAreNot) {
    // A solid whose faces alternate: its Mirrored marks must reach the paper face by face.
    const SheetSettings st{50, 60, 70, 5, 60};
    auto plan = PlanPolyhedra(50, 60, 70);
    // A copy, because the marks and corners are rewritten below while the plan stays as it was.
    Polyhedron solid = Solid(plan, "disphenoid");
    // The disphenoid's mirror image glued from mirrored triangles is the same solid turned inside out:
    // mark every face mirrored and flip the corners' turn.
    solid.Mirrored.assign(solid.Corners.size(), true);
    // Exchanging two corners reverses the direction in which a face's corners run, but leaves its
    // three points where they are.
    for (auto& c : solid.Corners) std::swap(c[1], c[2]);
    for (auto& c : solid.Corners) std::rotate(c.begin(), c.begin(), c.end());
    // Edge i of each face must still have side i: with P1 and P2 swapped, rebuild labels from lengths.
    const Extended sides[3] = {50, 60, 70};
    for (auto& c : solid.Corners) {
        // Holds c itself until a labelling fits, so a face for which none fits keeps its corners.
        std::array<int32_t, 3> best = c;
        // Goes through all six orders of three corners: r % 3 is the shift, and r of 3 or more
        // swaps the last two first. With c = {7, 8, 9}, r = 4 swaps to {7, 9, 8} and shifts to {9,
        // 8, 7}. The sides all differ, so at most one order can match them.
        for (int r = 0; r < 6; ++r) {
            std::array<int32_t, 3> k = c;
            if (r >= 3) std::swap(k[1], k[2]);
            std::rotate(k.begin(), k.begin() + r % 3, k.end());
            bool ok = true;
            // Edge e runs from corner e to corner (e + 1) % 3, so the last edge closes the
            // triangle from corner 2 back to corner 0.
            for (int e = 0; e < 3; ++e) {
                const Vec3 p = solid.Points[size_t(k[size_t(e)])], q = solid.Points[size_t(k[size_t((e + 1) % 3)])];
                const Extended d =
                    std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
                // The points are computed coordinates, so lengths are compared within a millionth
                // of a millimetre; the sides differ by 10, so the tolerance cannot confuse one
                // with another.
                ok = ok && std::abs(d - sides[e]) < 1e-6L;
            }
            // Mirrored: P0 -> P1 -> P2 counter-clockwise seen from outside, the reverse of c's turn.
            if (ok && r >= 3) best = k;
        }
        c = best;
    }
    const Kit kit = BuildKit(solid, st, Paper(210, 297, 5));
    const auto problems = CheckFoldBack(PrintedFromKit(kit), solid, 50, 60, 70);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    // Folding back correctly is not enough on its own: the mark must also arrive on each printed
    // face.
    for (const KitSheet& s : kit.Sheets)
        for (const KitFace& f : s.Faces) EXPECT_TRUE(f.Mirrored);
}

// Unlike the hand-marked disphenoid above, these solids come from the plan with their own mix of
// mirrored and unmirrored faces, so both kinds must meet correctly along the seams and folds.
TEST(Kit, ScaleneSolidsFoldBackWithHalfTheirFacesPrintedMirrored) {
    const SheetSettings st{50, 60, 70, 5, 60};
    const auto plan = PlanPolyhedra(50, 60, 70);
    for (const char* key : {"hexakis-tetrahedron-70-60-50", "dibipyramid-rim50-3", "scalenohedron-rim50-3"}) {
        SCOPED_TRACE(key);
        const Polyhedron& solid = Solid(plan, key);
        const Kit kit = BuildKit(solid, st, Paper(210, 297, 5));
        const auto problems = CheckFoldBack(PrintedFromKit(kit), solid, 50, 60, 70);
        EXPECT_TRUE(problems.empty()) << Joined(problems);
        int printed = 0, mirrored = 0;
        for (const KitSheet& s : kit.Sheets)
            for (const KitFace& f : s.Faces) ++printed, mirrored += f.Mirrored;
        // Checked before the share of mirrored faces, so that a dropped or repeated face shows up
        // as a wrong total.
        EXPECT_EQ(printed, solid.Faces);
        // Doubling the count instead of halving the total avoids integer rounding: 6 mirrored out
        // of 13 would pass as 13 / 2, but 12 is not 13.
        EXPECT_EQ(2 * mirrored, solid.Faces);
    }
}

// Pieces and sheets on a table of solids and papers. Each row holds the figures the kit reaches
// now; a change to the unfolding may lower them, never raise them. The comments give the figures
// of the search that only grew trees.
struct PieceCount {
    // Sides and Key pick the solid, since the same key can occur for several triangles with
    // different results.
    TriangleSides Sides;
    const char* Key;
    const char* Paper;
    // Upper limits, not exact results: a kit with fewer pieces or sheets passes too.
    int32_t Pieces, Sheets;
};

// Runs each row through the full search and compares both counts with the row's limits. A better
// result passes without touching the table, but the gain is only held once the row is lowered to
// it.
TEST(Kit, PiecesAndSheetsNeverGrowBack) {
    const ExportPage a4 = Paper(210, 297, 5), a5 = Paper(148, 210, 5);
    const PieceCount rows[] = {
        {{48, 48, 48}, "icosahedron", "A4", 1, 1},
        {{48, 48, 48}, "icosahedron", "A5", 2, 2},
        {{48, 48, 48}, "triaugmented-triangular-prism", "A5", 2, 2},
        {{40, 40, 30}, "gyroelongated-bipyramid-6", "A5", 1, 1},  // 2, 2
        {{40, 40, 30}, "gyroelongated-bipyramid-8", "A5", 2, 2},
        {{29, 29, 50}, "triakis-tetrahedron", "A4", 1, 1},  // 2, 1
        {{29, 29, 50}, "triakis-octahedron", "A4", 1, 1},   // 4, 1
        {{29, 29, 50}, "triakis-octahedron", "A5", 1, 1},   // 4, 1
        {{29, 29, 50}, "triakis-icosahedron", "A4", 1, 1},  // 10, 1
        {{29, 29, 50}, "triakis-icosahedron", "A5", 2, 2},  // 10, 3
        {{41, 41, 70}, "triakis-octahedron", "A4", 1, 1},   // 4, 1
        {{41, 41, 70}, "triakis-octahedron", "A5", 2, 2},   // 4, 2
        {{38, 38, 43}, "pentakis-dodecahedron", "A4", 2, 2},
        {{38, 38, 43}, "pentakis-dodecahedron", "A5", 3, 3},
        {{20, 120, 120}, "bipyramid-26", "A4", 2, 2},                // 3, 3
        {{20, 120, 120}, "gyroelongated-bipyramid-12", "A4", 3, 2},  // 4, 3
        {{20, 120, 120}, "gyroelongated-bipyramid-24", "A4", 4, 4},  // 12, 5
        {{20, 120, 120}, "gyroelongated-bipyramid-24", "A5", 7, 7},
        {{20, 120, 120}, "gyroelongated-bipyramid-33", "A4", 7, 6},  // 17, 7
        {{31, 41, 50}, "disdyakis-dodecahedron-50-41-31", "A4", 2, 2},
        {{54, 85, 100}, "disdyakis-triacontahedron-100-85-54", "A4", 9, 9},
    };
    for (const PieceCount& row : rows) {
        // The key alone would not identify a failing row: triakis-octahedron appears with two
        // triangles and on two papers.
        const std::string name = std::string(row.Key) + " " + std::to_string(row.Sides.A) + "," +
                                 std::to_string(row.Sides.B) + "," + std::to_string(row.Sides.C) + " on " + row.Paper;
        SCOPED_TRACE(name);
        // The flap settings are fixed at 5 and 60 and the limits were reached with them, so
        // changing either one calls for new figures in the table.
        const SheetSettings st{row.Sides.A, row.Sides.B, row.Sides.C, 5, 60};
        const auto plan = PlanPolyhedra(row.Sides.A, row.Sides.B, row.Sides.C);
        // Only the exact text "A4" selects A4 and any other text means A5, so a row for a third
        // paper needs a further case here.
        const Kit kit = BuildKit(Solid(plan, row.Key), st, std::string(row.Paper) == "A4" ? a4 : a5);
        EXPECT_LE(kit.Pieces, row.Pieces);
        EXPECT_LE(static_cast<int32_t>(kit.Sheets.size()), row.Sheets);
    }
}

// Builds each solid twice, once with the default search and once with TreesOnly, and compares the
// results. No fixed figures are involved, so this holds up when both searches change.
TEST(Kit, JoiningIslandsNeverLosesToGrowingTreesAlone) {
    // The kit keeps the best of both searches: the trees alone never do better on a solid of these plans.
    const struct {
        TriangleSides Sides;
        ExportPage Area;
    } cases[] = {
        {{29, 29, 50}, Paper(148, 210, 5)}, {{48, 48, 48}, Paper(148, 210, 5)}, {{38, 38, 43}, Paper(210, 297, 5)}};
    for (const auto& c : cases) {
        const SheetSettings st{c.Sides.A, c.Sides.B, c.Sides.C, 5, 60};
        for (const Polyhedron& solid : PlanPolyhedra(c.Sides.A, c.Sides.B, c.Sides.C)) {
            SCOPED_TRACE(solid.Key);
            const Kit best = BuildKit(solid, st, c.Area), trees = BuildKit(solid, st, c.Area, KitSearch::TreesOnly);
            EXPECT_LE(best.Pieces, trees.Pieces);
            // Pieces come first and sheets only break a tie. Three pieces on three sheets may beat
            // four pieces on two, so sheets are compared only when the piece counts agree.
            if (best.Pieces == trees.Pieces) {
                EXPECT_LE(best.Sheets.size(), trees.Sheets.size());
            }
        }
    }
}

// The narrowest width of an equilateral triangle with 200 mm sides is its height, about 173 mm. A5
// leaves 138 mm across, so no turning helps, while the last paper leaves 287 x 410 mm.
// FaceFitsArea gives the answer beforehand, and BuildKit throws KitError rather than return a kit
// without the face.
TEST(Kit, AFaceLargerThanThePrintableAreaIsRefused) {
    const SheetSettings st{200, 200, 200, 15, 60};
    const auto plan = PlanPolyhedra(200, 200, 200);
    EXPECT_FALSE(FaceFitsArea(st, Paper(148, 210, 5)));
    EXPECT_THROW(BuildKit(Solid(plan, "tetrahedron"), st, Paper(148, 210, 5)), KitError);
    EXPECT_TRUE(FaceFitsArea(st, Paper(297, 420, 5)));
}

TEST(Kit, FlapsKeepTheirSizeUnlessTheyWouldOverlap) {
    const SheetSettings st{48, 48, 48, 5, 60};
    const auto plan = PlanPolyhedra(48, 48, 48);
    const Kit kit = BuildKit(Solid(plan, "tetrahedron"), st, Paper(210, 297, 5));
    for (const KitSheet& s : kit.Sheets)
        for (const KitFlap& f : s.Flaps) {
            // Stops the test here on a different outline, because the corners below are read by
            // index.
            ASSERT_EQ(f.Outline.size(), 4u);
            EXPECT_FALSE(f.Trimmed);
            // Corners 0 and 3 are the ends of the flap's base, and 1 is an outer corner.
            const KitPoint a = f.Outline[0], b = f.Outline[3], top = f.Outline[1];
            const Extended len = std::hypot(b.x - a.x, b.y - a.y);
            // Twice the area of the triangle a, b, top divided by its base is the distance of top
            // from the base line. With a = (0,0), b = (48,0) and top = (3,5) it is 48 * 5 / 48 =
            // 5. The absolute value makes it hold on either side of the base.
            const Extended height = std::abs((b.x - a.x) * (top.y - a.y) - (b.y - a.y) * (top.x - a.x)) / len;
            EXPECT_NEAR(static_cast<double>(height), 5.0, 1e-9);
        }
}

// Indexes start at 0. After Z comes AA, not BA as counting in plain base 26 would give, so no
// two-letter name is skipped.
TEST(Kit, PieceLettersRunOnPastZ) {
    EXPECT_EQ(PieceLetter(0), "A");
    EXPECT_EQ(PieceLetter(25), "Z");
    EXPECT_EQ(PieceLetter(26), "AA");
    EXPECT_EQ(PieceLetter(27), "AB");
}

}  // namespace

namespace {

// The fold-back check itself must see the faults it is there for.
struct Fault {
    const char* Name;
    // A plain function pointer, so the lambdas in the table may not capture anything; this type
    // also settles what their auto& stands for.
    void (*Apply)(vorinth::testing::PrintedKit&);
};

class FoldBackSees : public ::testing::TestWithParam<Fault> {};

// Takes a correct kit, applies one fault to the printed copy and expects CheckFoldBack to report
// at least one problem. It does not check which problem is reported.
TEST_P(FoldBackSees, AFaultInThePrintedSheets) {
    const SheetSettings st{48, 48, 48, 5, 60};
    const auto plan = PlanPolyhedra(48, 48, 48);
    const Polyhedron& solid = Solid(plan, "octahedron");
    vorinth::testing::PrintedKit printed = PrintedFromKit(BuildKit(solid, st, Paper(150, 150, 5)));
    // The untouched kit must pass first; otherwise a complaint already there would make any fault
    // look detected.
    ASSERT_TRUE(CheckFoldBack(printed, solid, 48, 48, 48).empty());
    GetParam().Apply(printed);
    EXPECT_FALSE(CheckFoldBack(printed, solid, 48, 48, 48).empty());
}

// Finds the first seam number on the sheets: it starts with a digit, unlike a piece letter, and
// has no slash, unlike a sheet number such as 1/2. The reference points into k, so callers change
// the printed text in place. The cast keeps isdigit defined for bytes that are negative as char.
vorinth::testing::PrintedText& FirstNumber(vorinth::testing::PrintedKit& k) {
    for (auto& s : k.Sheets)
        for (auto& t : s.Texts)
            if (std::isdigit(static_cast<unsigned char>(t.Text[0])) && t.Text.find('/') == std::string::npos) return t;
    // Without a number the fault could not be applied, so this ends the test with a clear reason.
    throw std::runtime_error("no number");
}

// Each row spoils a single aspect, so that no other fault can be the one that gets noticed. The
// angles are in radians: 1.5707963 is a quarter turn and 3.14159265 a half.
INSTANTIATE_TEST_SUITE_P(
    Faults, FoldBackSees,
    ::testing::Values(Fault{"seam_renumbered", [](auto& k) { FirstNumber(k).Text = "999"; }},
                      Fault{"number_turned_across_its_edge", [](auto& k) { FirstNumber(k).Angle += 1.5707963; }},
                      Fault{"number_turned_half_round", [](auto& k) { FirstNumber(k).Angle += 3.14159265; }},
                      Fault{"number_too_small", [](auto& k) { FirstNumber(k).Height = 2.0; }},
                      Fault{"flap_missing", [](auto& k) { k.Sheets[0].Flaps.pop_back(); }},
                      Fault{"flap_doubled", [](auto& k) { k.Sheets[0].Flaps.push_back(k.Sheets[0].Flaps.front()); }},
                      Fault{"fold_missing", [](auto& k) { k.Sheets[0].Folds.erase(k.Sheets[0].Folds.begin()); }},
                      Fault{"face_moved", [](auto& k) { k.Sheets[0].Faces[0].P[2].x += 0.5; }},
                      Fault{"face_mirrored",
                            [](auto& k) { std::swap(k.Sheets[0].Faces[0].P[1], k.Sheets[0].Faces[0].P[2]); }},
                      Fault{"face_dropped", [](auto& k) { k.Sheets.back().Faces.pop_back(); }},
                      Fault{"cut_missing", [](auto& k) { k.Sheets[0].Cuts.pop_back(); }},
                      Fault{"cut_without_a_flap",
                            [](auto& k) {
                                // Removing the second point makes the cut run straight from the
                                // first point to the third, while the flap itself stays in the
                                // sheet's list.
                                auto& cut = k.Sheets[0].Cuts[0];
                                cut.erase(cut.begin() + 1);
                            }},
                      Fault{"piece_outside_the_paper", [](auto& k) { k.Right = k.PaperW - 20; }},
                      Fault{"sheet_unnumbered",
                            [](auto& k) {
                                auto& texts = k.Sheets[0].Texts;
                                // remove_if only moves the texts to keep to the front, and erase
                                // then drops the leftover tail. Texts with a slash go, while
                                // letters and seam numbers stay.
                                texts.erase(
                                    std::remove_if(texts.begin(), texts.end(),
                                                   [](const auto& x) { return x.Text.find('/') != std::string::npos; }),
                                    texts.end());
                            }}),
    [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.Name); });

}  // namespace
