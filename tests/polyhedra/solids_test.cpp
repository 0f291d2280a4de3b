#include "polyhedra/solids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorinth;

namespace {

Vec3 Sub(Vec3 p, Vec3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
Extended Dot(Vec3 p, Vec3 q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Vec3 Cross(Vec3 p, Vec3 q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }
Extended Dist(Vec3 p, Vec3 q) { return std::sqrt(Dot(Sub(p, q), Sub(p, q))); }

std::vector<std::string> Keys(const std::vector<Polyhedron>& plan) {
    std::vector<std::string> k;
    for (const Polyhedron& p : plan) k.push_back(p.Key);
    return k;
}

struct Sides {
    int32_t a, b, c;
};

// Equilateral, scalene acute (both hands), isosceles acute and obtuse, exact and near Catalan
// proportions, a needle that makes many bipyramids, and the limits of the side track bars.
const Sides kTriangles[] = {
    {48, 48, 48}, {10, 10, 10}, {200, 200, 200}, {40, 50, 60}, {40, 60, 50}, {37, 44, 53}, {50, 50, 30},
    {30, 50, 50}, {50, 30, 50}, {40, 40, 65},    {30, 30, 50}, {30, 30, 40},  {41, 41, 70}, {62, 62, 70},
    {29, 29, 50}, {200, 200, 10}, {100, 100, 171},
};

class EverySolid : public ::testing::TestWithParam<Sides> {};

// Each listed solid is closed, convex, obeys Euler's formula, and every face is the printed
// triangle turned, never mirrored: seen from outside P0 -> P1 -> P2 runs clockwise as on the page.
TEST_P(EverySolid, IsAClosedConvexSolidOfDirectCopies) {
    const Sides s = GetParam();
    const std::vector<Polyhedron> plan = PlanPolyhedra(s.a, s.b, s.c);
    ASSERT_FALSE(plan.empty());
    for (const Polyhedron& p : plan) {
        SCOPED_TRACE(p.Key);
        ASSERT_EQ(p.Corners.size(), size_t(p.Faces));
        ASSERT_EQ(p.Points.size(), size_t(p.Vertices));

        std::map<std::pair<int32_t, int32_t>, int> directed;
        std::set<int32_t> used;
        for (const auto& f : p.Corners)
            for (int i = 0; i < 3; ++i) {
                ++directed[{f[i], f[(i + 1) % 3]}];
                used.insert(f[i]);
            }
        EXPECT_EQ(used.size(), p.Points.size());
        std::set<std::pair<int32_t, int32_t>> edges;
        for (const auto& [e, n] : directed) {
            // Shared by exactly two faces that run along it in opposite directions.
            EXPECT_EQ(n, 1);
            EXPECT_EQ(directed.count({e.second, e.first}), 1u) << e.first << "-" << e.second;
            edges.insert({std::min(e.first, e.second), std::max(e.first, e.second)});
        }
        EXPECT_EQ(edges.size(), size_t(p.Edges));
        EXPECT_EQ(p.Vertices - p.Edges + p.Faces, 2);

        Vec3 centre{};
        for (const Vec3& q : p.Points) centre = {centre.x + q.x, centre.y + q.y, centre.z + q.z};
        centre = {centre.x / p.Vertices, centre.y / p.Vertices, centre.z / p.Vertices};
        for (const auto& f : p.Corners) {
            const Vec3 v0 = p.Points[f[0]], v1 = p.Points[f[1]], v2 = p.Points[f[2]];
            EXPECT_NEAR(Dist(v0, v1), s.a, 1e-9);
            EXPECT_NEAR(Dist(v1, v2), s.b, 1e-9);
            EXPECT_NEAR(Dist(v2, v0), s.c, 1e-9);
            // Clockwise from outside: the right-hand normal of P0 P1 P2 points inward.
            const Vec3 n = Cross(Sub(v1, v0), Sub(v2, v0));
            EXPECT_LT(Dot(n, Sub(v0, centre)), 0);
            // Convex: every other vertex lies strictly inside the face's plane.
            for (size_t m = 0; m < p.Points.size(); ++m)
                if (int32_t(m) != f[0] && int32_t(m) != f[1] && int32_t(m) != f[2]) {
                    EXPECT_GT(Dot(n, Sub(p.Points[m], v0)), 1e-9);
                }
        }
        Extended far = 0;
        for (const Vec3& q : p.Points) far = std::max(far, std::sqrt(Dot(q, q)));
        EXPECT_NEAR(p.Circumradius, far, 1e-9);
        EXPECT_GT(p.Height, 0);
        ASSERT_FALSE(p.DihedralDeg.empty());
        EXPECT_TRUE(std::is_sorted(p.DihedralDeg.begin(), p.DihedralDeg.end()));
        EXPECT_GT(p.DihedralDeg.front(), 0);
        EXPECT_LT(p.DihedralDeg.back(), 180);
    }
}

INSTANTIATE_TEST_SUITE_P(Triangles, EverySolid, ::testing::ValuesIn(kTriangles), [](const auto& info) {
    return std::to_string(info.param.a) + "_" + std::to_string(info.param.b) + "_" + std::to_string(info.param.c);
});

struct Listing {
    Sides sides;
    std::vector<std::string> keys;
};

const Listing kListings[] = {
    {{48, 48, 48},
     {"tetrahedron", "triangular-bipyramid", "octahedron", "pentagonal-bipyramid", "snub-disphenoid",
      "triaugmented-triangular-prism", "gyroelongated-square-bipyramid", "icosahedron"}},
    {{40, 50, 60}, {"disphenoid"}},
    {{30, 40, 50}, {}},   // right angle: the disphenoid goes flat
    {{40, 50, 70}, {}},   // obtuse scalene
    {{10, 10, 19}, {}},   // too flat for even three-sided bipyramids
    {{50, 50, 30},
     {"disphenoid", "bipyramid-3", "bipyramid-4", "bipyramid-5", "bipyramid-6", "bipyramid-7", "bipyramid-8",
      "bipyramid-9", "bipyramid-10"}},
    {{30, 30, 50}, {"bipyramid-3", "triakis-tetrahedron", "triakis-octahedron"}},
    {{30, 30, 40}, {"disphenoid", "bipyramid-3", "bipyramid-4", "tetrakis-hexahedron"}},
    {{62, 62, 70}, {"disphenoid", "bipyramid-3", "bipyramid-4", "bipyramid-5", "pentakis-dodecahedron"}},
};

TEST(PlanPolyhedra, ListsWhatTheTriangleCloses) {
    for (const Listing& l : kListings) {
        SCOPED_TRACE(std::to_string(l.sides.a) + "," + std::to_string(l.sides.b) + "," + std::to_string(l.sides.c));
        EXPECT_EQ(Keys(PlanPolyhedra(l.sides.a, l.sides.b, l.sides.c)), l.keys);
    }
}

TEST(PlanPolyhedra, BipyramidsStopWhereTheEquatorOutgrowsTheLeg) {
    // Legs 200, base 10: the n-gon's circumradius 5 / sin(pi / n) stays below 200 up to n = 125.
    const std::vector<Polyhedron> plan = PlanPolyhedra(200, 200, 10);
    EXPECT_NE(FindSolid(plan, "bipyramid-125"), nullptr);
    EXPECT_EQ(FindSolid(plan, "bipyramid-126"), nullptr);
    EXPECT_EQ(plan.back().Faces, 250);
    struct Name {
        const char* key;
        const char* name;
    };
    const Name names[] = {{"bipyramid-3", "双三角錐"}, {"bipyramid-10", "双十角錐"}, {"bipyramid-12", "双十二角錐"},
                          {"bipyramid-20", "双二十角錐"}, {"bipyramid-101", "双百一角錐"}, {"bipyramid-125", "双百二十五角錐"}};
    for (const Name& n : names) EXPECT_EQ(FindSolid(plan, n.key)->Name, n.name);
}

struct Known {
    Sides sides;
    const char* key;
    double circumradius, height;
    std::vector<double> dihedral;
};

// Values from the regular solids' formulas, to the hundredth shown in the table.
const Known kKnown[] = {
    {{48, 48, 48}, "icosahedron", 45.65, 72.55, {138.19}},
    {{48, 48, 48}, "tetrahedron", 29.39, 39.19, {70.53}},
    {{48, 48, 48}, "octahedron", 33.94, 39.19, {109.47}},
    {{48, 48, 48}, "snub-disphenoid", 44.63, 45.57, {96.20, 121.74, 166.44}},
    {{30, 30, 50}, "triakis-tetrahedron", 30.62, 42.64, {129.52}},
    // Regular square bipyramid: the octahedron of edge 30 stands 30 * sqrt(2/3) tall.
    {{30, 30, 30}, "octahedron", 21.21, 24.49, {109.47}},
};

TEST(PlanPolyhedra, KnownValues) {
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.key);
        const std::vector<Polyhedron> plan = PlanPolyhedra(k.sides.a, k.sides.b, k.sides.c);
        const Polyhedron* p = FindSolid(plan, k.key);
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->Circumradius, k.circumradius, 0.005);
        EXPECT_NEAR(p->Height, k.height, 0.005);
        ASSERT_EQ(p->DihedralDeg.size(), k.dihedral.size());
        for (size_t i = 0; i < k.dihedral.size(); ++i) EXPECT_NEAR(p->DihedralDeg[i], k.dihedral[i], 0.005);
    }
}

TEST(PlanPolyhedra, DisphenoidOfAScaleneTriangleHasTheTriangleHand) {
    // Sides 40, 50, 60 read the other way round make the mirror-image solid: at any vertex the
    // edges of 40, 50 and 60 mm turn the other way.
    auto hand = [](const Polyhedron& s) {
        Vec3 e[3];
        for (int i = 1; i < 4; ++i) {
            const Vec3 d = Sub(s.Points[i], s.Points[0]);
            e[Round((std::sqrt(Dot(d, d)) - 40) / 10)] = d;
        }
        return Dot(Cross(e[0], e[1]), e[2]);
    };
    const std::vector<Polyhedron> p = PlanPolyhedra(40, 50, 60), q = PlanPolyhedra(40, 60, 50);
    ASSERT_EQ(Keys(p), std::vector<std::string>{"disphenoid"});
    ASSERT_EQ(Keys(q), std::vector<std::string>{"disphenoid"});
    EXPECT_LT(hand(p[0]) * hand(q[0]), 0);
}

TEST(CatalanRatios, MatchTheClosedForms) {
    const std::map<std::string, Extended> exact = {
        {"triakis-tetrahedron", 3.0L / 5},
        {"tetrakis-hexahedron", 3.0L / 4},
        {"triakis-octahedron", 2 - std::sqrt(2.0L)},
        {"pentakis-dodecahedron", 3 * (9 + std::sqrt(5.0L)) / 38},
        {"triakis-icosahedron", (15 - std::sqrt(5.0L)) / 22},
    };
    const std::vector<CatalanRatio> ratios = CatalanRatios();
    ASSERT_EQ(ratios.size(), exact.size());
    for (const CatalanRatio& r : ratios) {
        SCOPED_TRACE(r.Key);
        ASSERT_EQ(exact.count(r.Key), 1u);
        EXPECT_NEAR(double(r.LegOverBase), double(exact.at(r.Key)), 1e-15);
    }
}

TEST(PlanPolyhedra, CatalanFitErrorIsTheEvenSplitOfTheMismatch) {
    struct Case {
        Sides sides;
        const char* key;
        double error;  // |leg - r base| / (1 + r)
        bool listed;
    };
    const Case cases[] = {
        {{30, 30, 50}, "triakis-tetrahedron", 0.0, true},
        {{30, 30, 40}, "tetrakis-hexahedron", 0.0, true},
        {{30, 30, 50}, "triakis-octahedron", 0.44815, true},
        {{62, 62, 70}, "pentakis-dodecahedron", 0.04984, true},
        {{30, 30, 50}, "triakis-icosahedron", 0.62718, false},  // needs more than half a millimetre
        {{12, 12, 20}, "triakis-octahedron", 0.17926, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::vector<Polyhedron> plan = PlanPolyhedra(c.sides.a, c.sides.b, c.sides.c);
        const Polyhedron* p = FindSolid(plan, c.key);
        if (!c.listed) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->FitError.has_value());
        EXPECT_NEAR(double(*p->FitError), c.error, 1e-5);
    }
    for (const Polyhedron& p : PlanPolyhedra(50, 50, 30)) EXPECT_FALSE(p.FitError.has_value()) << p.Key;
}

TEST(PlanPolyhedra, CatalanThatFitsButCannotStandIsLeftOut) {
    // Legs 10 on a base of 18 fit the triakis tetrahedron within 0.5 mm, but the tetrahedron's
    // face has a circumradius of 10.39 mm: the pyramids cannot stand.
    for (const Polyhedron& p : PlanPolyhedra(10, 10, 18)) EXPECT_NE(p.Key, "triakis-tetrahedron");
    EXPECT_TRUE(PlanPolyhedra(10, 10, 18).empty());
}

TEST(PlanPolyhedra, RejectsWhatIsNoTriangle) {
    const Sides bad[] = {{0, 10, 10}, {-5, 10, 10}, {10, 20, 30}, {10, 20, 31}, {40, 10, 10}};
    for (const Sides& s : bad) {
        EXPECT_THROW(PlanPolyhedra(s.a, s.b, s.c), std::invalid_argument);
        EXPECT_THROW(ClosesSomething(s.a, s.b, s.c), std::invalid_argument);
    }
}

TEST(ClosesSomething, AgreesWithThePlanForEveryTriangleUpTo40) {
    for (int a = 10; a <= 40; ++a)
        for (int b = 10; b <= 40; ++b)
            for (int c = 10; c <= 40; ++c) {
                if (a >= b + c || b >= a + c || c >= a + b) continue;
                ASSERT_EQ(ClosesSomething(a, b, c), !PlanPolyhedra(a, b, c).empty()) << a << "," << b << "," << c;
            }
}

int L1(TriangleSides t, Sides s) { return std::abs(t.A - s.a) + std::abs(t.B - s.b) + std::abs(t.C - s.c); }

TEST(NearestClosingTriangle, NoCloserTriangleInTheRangeCloses) {
    const Sides cases[] = {{30, 40, 50}, {10, 10, 19}, {40, 50, 70}, {10, 100, 105}, {200, 60, 199}};
    for (const Sides& s : cases) {
        SCOPED_TRACE(std::to_string(s.a) + "," + std::to_string(s.b) + "," + std::to_string(s.c));
        const std::optional<TriangleSides> t = NearestClosingTriangle(s.a, s.b, s.c);
        ASSERT_TRUE(t.has_value());
        EXPECT_TRUE(ClosesSomething(t->A, t->B, t->C));
        for (int32_t v : {t->A, t->B, t->C}) {
            EXPECT_GE(v, 10);
            EXPECT_LE(v, 200);
        }
        const int best = L1(*t, s);
        for (int a = 10; a <= 200; ++a)
            for (int b = std::max(10, s.b - best); b <= std::min(200, s.b + best); ++b)
                for (int c = std::max(10, s.c - best); c <= std::min(200, s.c + best); ++c) {
                    const TriangleSides u{a, b, c};
                    if (L1(u, s) >= best || a >= b + c || b >= a + c || c >= a + b) continue;
                    ASSERT_FALSE(ClosesSomething(a, b, c)) << a << "," << b << "," << c;
                }
    }
    // A right triangle is one millimetre from an acute one.
    EXPECT_EQ(L1(*NearestClosingTriangle(30, 40, 50), {30, 40, 50}), 1);
    // A triangle that closes something is its own nearest.
    EXPECT_EQ(NearestClosingTriangle(48, 48, 48), (TriangleSides{48, 48, 48}));
}

TEST(SheetsNeeded, RoundsUpAndKnowsAnEmptySheet) {
    struct Case {
        int32_t faces, perSheet;
        std::optional<int32_t> sheets;
    };
    const Case cases[] = {{20, 12, 2}, {20, 20, 1}, {20, 21, 1}, {24, 12, 2}, {25, 12, 3}, {4, 0, std::nullopt},
                          {4, -1, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(SheetsNeeded(c.faces, c.perSheet), c.sheets) << c.faces << "/" << c.perSheet;
}

TEST(FaceImageCorners, PlacesTheVerticesAsTheFaceImageDoes) {
    const TTriangle t{TSglPoint{0, 0}, TSglPoint{48, 0}, TSglPoint{24, 41.569219f}};
    const auto k = FaceImageCorners(t, 300);
    EXPECT_FLOAT_EQ(k[1].x, 300);
    EXPECT_FLOAT_EQ(k[2].x, 150);
    EXPECT_NEAR(k[2].y, 259.8076, 1e-3);
    // An obtuse triangle whose P2 lies left of P0 shifts everything right.
    const TTriangle o{TSglPoint{0, 0}, TSglPoint{40, 0}, TSglPoint{-10, 20}};
    const auto m = FaceImageCorners(o, 100);
    EXPECT_FLOAT_EQ(m[0].x, 20);
    EXPECT_FLOAT_EQ(m[2].x, 0);
    EXPECT_FLOAT_EQ(m[1].x, 100);
}

std::vector<std::vector<std::string>> Rows(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        rows.push_back(row);
    }
    return rows;
}

TEST(FormatPlanTable, OneRowPerSolidWithSheetsAndFit) {
    const auto rows = Rows(FormatPlanTable(48, 48, 48, PlanPolyhedra(48, 48, 48), 12));
    ASSERT_EQ(rows.size(), 2u + 8u);
    // name faces edges vertices sheets height circumradius fit dihedral...
    const std::vector<std::string> ico = {"icosahedron", "20", "30", "12", "2", "72.55", "45.65", "-", "138.19"};
    EXPECT_EQ(rows.back(), ico);
    EXPECT_EQ(rows[2][0], "tetrahedron");
    EXPECT_EQ(rows[2][4], "1");

    const auto catalan = Rows(FormatPlanTable(62, 62, 70, PlanPolyhedra(62, 62, 70), 0));
    EXPECT_EQ(catalan.back()[0], "pentakis-dodecahedron");
    EXPECT_EQ(catalan.back()[4], "-");  // no face fits the sheet
    EXPECT_EQ(catalan.back()[7], "0.05");
}

TEST(FormatPlanTable, NamesTheNearestTriangleWhenNothingCloses) {
    const std::string t = FormatPlanTable(10, 10, 19, PlanPolyhedra(10, 10, 19), 12);
    EXPECT_NE(t.find("closes no convex solid"), std::string::npos) << t;
    EXPECT_NE(t.find("11, 11, 19 mm"), std::string::npos) << t;
}

}  // namespace
