// Cutting every line once: the merged paths cover every face's contour, overlap nowhere, and come
// in as few paths as the lines' junctions allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "export/cut_paths.h"
#include "export/sheet_geometry.h"
#include "export/svg_writer.h"
#include "sheet/triangle.h"
#include "tests/export/cut_lines.h"

using namespace vorinth;
using namespace vorinth::testing;

namespace {

std::vector<Seg> Segments(const std::vector<CutPath>& paths) {
    std::vector<Seg> out;
    for (const CutPath& p : paths) {
        const size_t n = p.Points.size();
        for (size_t i = 0; i + 1 < n + (p.Closed ? 1 : 0); ++i) {
            const MmPoint a = p.Points[i], b = p.Points[(i + 1) % n];
            out.push_back({a.x, a.y, b.x, b.y});
        }
    }
    return out;
}

// The lines as unordered pairs of end points, in one order, to compare two ways of merging.
std::vector<std::tuple<double, double, double, double>> Unordered(const std::vector<CutLine>& lines) {
    std::vector<std::tuple<double, double, double, double>> out;
    for (const CutLine& l : lines) {
        const auto a = std::tuple{l.From.x, l.From.y}, b = std::tuple{l.To.x, l.To.y};
        const auto& [lo, hi] = std::minmax(a, b);
        out.emplace_back(std::get<0>(lo), std::get<1>(lo), std::get<0>(hi), std::get<1>(hi));
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct CutCase {
    const char* name;
    SheetSettings settings;
};

const CutCase kCutCases[] = {
    {"equilateral, flap 0", {48, 48, 48, 0, 60}},
    {"equilateral, flap 5", {48, 48, 48, 5, 60}},
    {"scalene, flap 0", {30, 50, 40, 0, 45}},
    {"scalene, flap 4", {30, 50, 40, 4, 50}},
    {"obtuse at P0, wide flat flaps", {20, 60, 45, 8, 30}},
    {"obtuse at P2, flap 3", {60, 20, 45, 3, 60}},
    {"small, flap 2", {12, 11, 10, 2, 60}},
};

}  // namespace

TEST(CutOnce, EveryLineOnceInFewPaths) {
    ExportPage page;
    page.Paper = PaperSize{210, 297};
    page.Margins = PageMargins{5, 5, 5, 5};
    // The ratios are each mode's cut length over the length of the lines it must cut.
    std::printf("%-32s %6s %10s %10s %10s %8s %8s %7s %10s %10s\n", "case", "faces", "lines", "per face", "once",
                "ratio/f", "ratio/o", "paths", "travel/f", "travel/o");
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.name);
        const SheetGeometry sheet =
            BuildSheetGeometry(page, c.settings, ComputeTriangle(c.settings.SideA, c.settings.SideB, c.settings.SideC));
        ASSERT_FALSE(sheet.Faces.empty());
        const std::vector<CutPath> perFace = CutPathsOf(sheet, CutMode::PerFace);
        const std::vector<CutPath> once = CutPathsOf(sheet, CutMode::Once);
        const std::vector<Seg> contours = Segments(perFace), merged = Segments(once);

        // Every piece of every face's contour is cut, and nothing else is.
        int uncovered = 0, stray = 0;
        for (const Seg& s : contours) uncovered += !CoveredBy(merged, s);
        for (const Seg& s : merged) stray += !CoveredBy(contours, s);
        EXPECT_EQ(uncovered, 0);
        EXPECT_EQ(stray, 0);
        // No two pieces of the merged cut share any length: the blade passes each line once.
        double overlap = 0;
        for (size_t i = 0; i < merged.size(); ++i)
            for (size_t j = i + 1; j < merged.size(); ++j) overlap += SharedLength(merged[i], merged[j]);
        EXPECT_LT(overlap, 1e-2);

        // As few paths as the junctions allow: one per pair of points where an odd number of lines
        // meet, or one for a connected set of lines without such points.
        std::map<std::pair<long, long>, int> degree;
        std::map<std::pair<long, long>, std::pair<long, long>> parent;
        const auto key = [](double x, double y) { return std::pair{std::lround(x * 100), std::lround(y * 100)}; };
        std::function<std::pair<long, long>(std::pair<long, long>)> find = [&](std::pair<long, long> k) {
            if (!parent.count(k)) parent[k] = k;
            return parent[k] == k ? k : parent[k] = find(parent[k]);
        };
        for (const Seg& s : merged) {
            const auto a = key(s.ax, s.ay), b = key(s.bx, s.by);
            ++degree[a];
            ++degree[b];
            parent[find(a)] = find(b);
        }
        std::map<std::pair<long, long>, int> oddPerPart;
        std::set<std::pair<long, long>> parts;
        for (const auto& [k, d] : degree) {
            parts.insert(find(k));
            oddPerPart[find(k)] += d % 2;
        }
        size_t fewest = 0;
        for (const auto& part : parts) fewest += std::max(1, oddPerPart[part] / 2);
        EXPECT_EQ(once.size(), fewest);

        // Measured against the contours' own lines, found without the merging code: cut once is exactly
        // their length, to the SVG's precision.
        const double lines = UnionLength(contours);
        const double before = CutLength(perFace) / lines, after = CutLength(once) / lines;
        EXPECT_NEAR(after, 1.0, 5e-4);
        EXPECT_GE(before, after - 1e-9);
        // The blade never travels further between paths than it would going face by face.
        EXPECT_LE(TravelLength(once), TravelLength(perFace));

        // The fast way gives the literal one's lines, and paths as few and as long.
        const std::vector<CutLine> lit = MergedCutLinesLiteral(sheet);
        EXPECT_EQ(Unordered(MergedCutLines(sheet)), Unordered(lit));
        const std::vector<CutPath> literal = JoinCutLinesLiteral(lit);
        EXPECT_EQ(once.size(), literal.size());
        EXPECT_NEAR(CutLength(once), CutLength(literal), 1e-6 * CutLength(literal));
        EXPECT_LE(TravelLength(literal), TravelLength(perFace));
        std::printf("%-32s %6zu %10.1f %10.1f %10.1f %8.3f %8.3f %7zu %10.1f %10.1f\n", c.name, sheet.Faces.size(),
                    lines, CutLength(perFace), CutLength(once), before, after, once.size(), TravelLength(perFace),
                    TravelLength(once));
    }
}

// The SVG's cut layer carries the merged paths; without the option it keeps one closed path per face.
TEST(CutOnce, SvgCutLayerFollowsTheMode) {
    const SheetSettings s{30, 50, 40, 4, 50};
    const SheetGeometry sheet = BuildSheetGeometry(ExportPage{}, s, ComputeTriangle(30, 50, 40));
    const auto cutPaths = [](const std::string& svg) {
        const size_t from = svg.find("<g id=\"cut\""), to = svg.find("</g>", from);
        const std::string layer = svg.substr(from, to - from);
        const std::regex path("<path id=\"cut-\\d+\" d=\"M ");
        return static_cast<size_t>(
            std::distance(std::sregex_iterator(layer.begin(), layer.end(), path), std::sregex_iterator()));
    };
    EXPECT_EQ(cutPaths(WriteSvg(sheet, nullptr)), sheet.Faces.size());
    EXPECT_EQ(cutPaths(WriteSvg(sheet, nullptr, {}, CutMode::Once)), CutPathsOf(sheet, CutMode::Once).size());
}
