// The order the guide page gives for gluing a kit: each piece joins what is already built.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "polyhedra/kit.h"
#include "polyhedra/kit_guide.h"
#include "polyhedra/solids.h"

using namespace vorinth;

namespace {

// Seams joining each pair of pieces, read from the sheets themselves rather than the overlay.
std::map<std::pair<int32_t, int32_t>, int32_t> SeamsBetweenPieces(const Kit& kit) {
    std::map<int32_t, std::vector<int32_t>> sides;  // seam -> the pieces of its two sides
    int32_t first = 0;
    for (const KitSheet& sheet : kit.Sheets) {
        for (const KitFace& f : sheet.Faces)
            for (const int32_t seam : f.Seams)
                if (seam != 0) sides[seam].push_back(first + f.Piece);
        first += static_cast<int32_t>(sheet.Pieces.size());
    }
    std::map<std::pair<int32_t, int32_t>, int32_t> between;
    for (const auto& [seam, pieces] : sides) {
        EXPECT_EQ(pieces.size(), 2u) << "seam " << seam;
        if (pieces.size() == 2 && pieces[0] != pieces[1]) {
            ++between[{pieces[0], pieces[1]}];
            ++between[{pieces[1], pieces[0]}];
        }
    }
    return between;
}

// Every piece once; the first stands alone, and every later one shares a seam with the earlier piece it
// names and closes exactly as many seams as it shares with all the pieces before it.
void ExpectEachPieceJoinsWhatIsBuilt(const Kit& kit, const std::vector<GlueStep>& order) {
    const auto between = SeamsBetweenPieces(kit);
    ASSERT_EQ(order.size(), static_cast<size_t>(kit.Pieces));
    std::set<int32_t> built;
    for (size_t i = 0; i < order.size(); ++i) {
        const GlueStep& step = order[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        EXPECT_TRUE(step.Piece >= 0 && step.Piece < kit.Pieces);
        EXPECT_FALSE(built.count(step.Piece)) << "piece " << step.Piece << " twice";
        int32_t closes = 0;
        for (const int32_t b : built) {
            const auto it = between.find({step.Piece, b});
            if (it != between.end()) closes += it->second;
        }
        if (i == 0) {
            EXPECT_EQ(step.Onto, -1);
        } else {
            EXPECT_TRUE(built.count(step.Onto)) << "onto " << step.Onto << ", not built yet";
            EXPECT_TRUE(between.count({step.Piece, step.Onto})) << step.Piece << " shares no seam with " << step.Onto;
        }
        EXPECT_EQ(step.Seams, closes);
        built.insert(step.Piece);
    }
}

ExportPage Paper(Extended w, Extended h) { return PageOf({w, h}, 5); }

struct OrderCase {
    const char* Name;
    SheetSettings Settings;
    ExportPage Area;
};

class GlueOrderOfEverySolid : public ::testing::TestWithParam<OrderCase> {};

TEST_P(GlueOrderOfEverySolid, EachPieceJoinsWhatIsBuilt) {
    const OrderCase& c = GetParam();
    const SheetSettings& st = c.Settings;
    int32_t manyPieces = 0;
    for (const Polyhedron& solid : PlanPolyhedra(st.SideA, st.SideB, st.SideC)) {
        SCOPED_TRACE(solid.Key);
        const Kit kit = BuildKit(solid, st, c.Area);
        manyPieces += kit.Pieces > 2;
        ExpectEachPieceJoinsWhatIsBuilt(kit, GlueOrder(OverlayOf(kit, solid.Faces)));
    }
    // Orders of one or two pieces cannot go wrong: each table has kits of more.
    EXPECT_GT(manyPieces, 0);
}

INSTANTIATE_TEST_SUITE_P(Triangles, GlueOrderOfEverySolid,
                         ::testing::Values(OrderCase{"equilateral", {48, 48, 48, 5, 60}, Paper(120, 120)},
                                           OrderCase{"isosceles", {40, 40, 30, 5, 60}, Paper(120, 120)},
                                           OrderCase{"flat_pyramids", {29, 29, 50, 5, 60}, Paper(120, 120)},
                                           OrderCase{"mirrored_pairs", {31, 41, 50, 5, 60}, Paper(120, 120)}),
                         [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.Name); });

// Pieces A (3 faces) - C (1 face) - B (2 faces) in a chain: the larger B cannot come second, since it
// touches only C; C, the smaller, joins A first.
TEST(GlueOrder, TakesTheNeighbourOfWhatIsBuiltBeforeALargerPieceApart) {
    KitOverlay chain;
    chain.Letters = {"A", "B", "C"};
    chain.PieceOf = {0, 0, 0, 1, 1, 2};
    // Seams 1..2 join pieces; 3..4 are cut within piece A and piece B, and join nothing new.
    chain.Seams = {{1, 3, 0}, {3, 0, 0}, {0, 0, 0}, {2, 4, 0}, {4, 0, 0}, {1, 2, 0}};
    const std::vector<GlueStep> order = GlueOrder(chain);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].Piece, 0);
    EXPECT_EQ(order[0].Onto, -1);
    EXPECT_EQ(order[1].Piece, 2);
    EXPECT_EQ(order[1].Onto, 0);
    EXPECT_EQ(order[2].Piece, 1);
    EXPECT_EQ(order[2].Onto, 2);
    EXPECT_EQ(order[2].Seams, 1);
}

// Of the pieces that touch what is built, the one closing more seams comes first: it holds the shell.
TEST(GlueOrder, PrefersThePieceThatClosesMoreSeams) {
    KitOverlay star;
    star.Letters = {"A", "B", "C"};
    // A is largest; B touches it along one seam, C along two.
    star.PieceOf = {0, 0, 0, 0, 1, 1, 2};
    star.Seams = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 3, 0}};
    const std::vector<GlueStep> order = GlueOrder(star);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1].Piece, 2);
    EXPECT_EQ(order[1].Seams, 2);
    EXPECT_EQ(order[2].Piece, 1);
}

}  // namespace
