#include "cli/plan_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace vorinth {
namespace {

// The table's rows up to the first empty line, split into words.
std::vector<std::vector<std::string>> Rows(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        rows.push_back(row);
    }
    return rows;
}

// The lines of a plan table's body.
size_t TableRows(const std::string& table) {
    const size_t header = table.find("\nname ");
    if (header == std::string::npos) return 0;
    const size_t body = table.find('\n', header + 1) + 1;
    const size_t end = table.find("\n\n", body);
    return static_cast<size_t>(
        std::count(table.begin() + static_cast<long>(body), table.begin() + static_cast<long>(end) + 1, '\n'));
}

TEST(FormatPlanTable, OneRowPerSolidWithSheetsAndCatalanProportions) {
    const std::string table = FormatPlanTable(48, 48, 48, PlanPolyhedra(48, 48, 48), 12);
    const auto rows = Rows(table);
    ASSERT_EQ(rows.size(), 2u + 8u) << table;
    // name faces edges vertices sheets height radius catalan per-vertex notes dihedral...
    const std::vector<std::string> ico = {"icosahedron", "20", "30", "12", "2",        "72.55",
                                          "45.65",       "-",  "5",  "-",  "48:138.19"};
    EXPECT_EQ(rows.back(), ico);
    EXPECT_EQ(rows[2][0], "tetrahedron");
    EXPECT_EQ(rows[2][4], "1");
    EXPECT_NE(table.find("height: standing on its steadiest face"), std::string::npos) << table;

    const std::string t2 = FormatPlanTable(62, 62, 70, PlanPolyhedra(62, 62, 70), 0);
    const auto catalan = Rows(t2);
    EXPECT_EQ(catalan.back()[0], "pentakis-dodecahedron");
    EXPECT_EQ(catalan.back()[4], "-");       // no face fits the sheet
    EXPECT_EQ(catalan.back()[6], "98.09*");  // no circumsphere: the dodecahedron's corners, 70 * 1.4013
    EXPECT_EQ(catalan.back()[7], "0.05");
    EXPECT_EQ(catalan.back()[8], "5x12,6x20");
    EXPECT_EQ(catalan.back()[10], "62:157.12");
    EXPECT_EQ(catalan.back()[11], "70:156.01");
    EXPECT_NE(t2.find("* no sphere passes all vertices"), std::string::npos) << t2;

    // With --all: the disphenoid folds to 11.20 degrees.
    const std::string t3 = FormatPlanTable(54, 85, 100, PlanPolyhedra(54, 85, 100, {true}), 7);
    EXPECT_EQ(Rows(t3)[2][0], "disphenoid");
    EXPECT_EQ(Rows(t3)[2][9], "flat");
    EXPECT_EQ(Rows(t3).back()[9], "60-mirrored");
    EXPECT_NE(t3.find("mirrored: faces printed as mirror images"), std::string::npos) << t3;
}

TEST(FormatPlanTable, NamesTheNearestSturdyTriangleWhenNothingCloses) {
    // Every solid of 10, 190, 199 folds some edge past 165 degrees: the nearest that does not.
    const std::string t = FormatPlanTable(10, 190, 199, {}, 12);
    EXPECT_NE(t.find("closes no sturdy convex solid"), std::string::npos) << t;
    EXPECT_NE(t.find("Nearest triangle that does: 12, 190, 198 mm (scalenohedron-rim12-7)\n"), std::string::npos) << t;
    int32_t leftOut = 0;
    const std::vector<Polyhedron> plan = PlanPolyhedra(200, 200, 10, {false, &leftOut});
    const std::string flat = FormatPlanTable(200, 200, 10, plan, 10, leftOut);
    EXPECT_NE(flat.find("\n166 flat solids left out; --all lists them.\n"), std::string::npos) << flat;
}

TEST(FormatPlanTable, FoldsAFamilyIntoOneLineWithItsRanges) {
    const std::vector<Polyhedron> plan = PlanPolyhedra(200, 200, 10);
    const std::string table = FormatPlanTable(200, 200, 10, plan, 20, 166, true);
    const auto rows = Rows(table);
    ASSERT_EQ(rows.size(), 2u + 2u) << table;
    // name faces edges vertices sheets height radius catalan per-vertex notes...
    EXPECT_EQ(std::vector<std::string>(rows[2].begin(), rows[2].begin() + 11),
              (std::vector<std::string>{"bipyramid-7..62", "14-124", "21-186", "9-64", "1-7", "-", "-", "-", "-", "56",
                                        "solids"}));
    EXPECT_EQ(rows[3][0], "gyroelongated-bipyramid-12..36");
    EXPECT_EQ(rows[3][1], "48-144");
    // Each edge's dihedral angles from the lowest member's to the highest's.
    Extended lo = 360, hi = 0;
    const std::vector<PlanRow> folded = FoldPlan(plan);
    for (const size_t m : folded[0].Members)
        for (const DihedralAngle& d : plan[m].Dihedrals)
            if (d.EdgeMm == 200) {
                lo = std::min(lo, d.Deg);
                hi = std::max(hi, d.Deg);
            }
    char range[64];
    std::snprintf(range, sizeof range, "200:%.2Lf-%.2Lf", lo, hi);
    EXPECT_EQ(rows[2].back(), range) << table;
    EXPECT_NE(table.find("--members lists each"), std::string::npos) << table;
    EXPECT_NE(table.find("166 flat solids left out"), std::string::npos) << table;

    // Unfolded, every member has its line and the legend no family.
    const std::string each = FormatPlanTable(200, 200, 10, plan, 20, 166);
    EXPECT_EQ(Rows(each).size(), 2u + 81u) << each;
    EXPECT_EQ(each.find("NAME-N..M"), std::string::npos) << each;
}

// The folded table has a line for every row of the folded plan, over a sample of triangles that
// folds families and one that does not.
TEST(FormatPlanTable, OneLinePerFoldedRow) {
    for (int32_t a = 10; a <= 200; a += 19)
        for (int32_t b = a; b <= 200; b += 23)
            for (int32_t c = b; c < a + b && c <= 200; c += 17) {
                const std::vector<Polyhedron> plan = PlanPolyhedra(a, b, c);
                if (plan.empty()) continue;  // an empty plan's nearest triangle costs a search
                ASSERT_EQ(TableRows(FormatPlanTable(a, b, c, plan, 10, 0, true)), FoldPlan(plan).size())
                    << a << "," << b << "," << c;
            }
    const std::vector<Polyhedron> needle = PlanPolyhedra(200, 200, 10);
    EXPECT_EQ(TableRows(FormatPlanTable(200, 200, 10, needle, 10, 0, true)), 2u);
}

}  // namespace
}  // namespace vorinth
