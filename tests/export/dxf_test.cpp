// DXF cut files read back by ezdxf, an independent reader, and compared with the faces they cut and
// with the SVG of the same sheet, in millimetres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "export/dxf_writer.h"
#include "export/export_sheet.h"
#include "export/kit_writer.h"
#include "export/sheet_geometry.h"
#include "polyhedra/kit.h"
#include "polyhedra/solids.h"
#include "sheet/marks.h"
#include "sheet/page.h"
#include "sheet/triangle.h"
#include "tests/export/cut_lines.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using namespace vorinth::testing;
using vorinth::testing::ReadBytes;
using vorinth::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// One path as read from a file, its points in that file's own axes: y up from a DXF, y down from
// an SVG. Paths from an SVG leave kind and layer empty.
struct Polyline {
    std::string kind, layer;
    bool closed = false;
    std::vector<std::pair<double, double>> points;
};

// What the reader script reported about one DXF. The counts start at -1, so a report that lacks a
// line, or a script that never ran, can't pass for a clean audit with 0 errors.
struct Read {
    std::string version;
    int errors = -1, fixes = -1, units = -1;
    std::vector<std::string> layers, audit, others;
    std::vector<Polyline> polylines, lines;  // lines as two-point polylines
    // Picks one layer's entities, polylines or lines, in the order of the file. The tests rely on
    // that order when they pair the i-th entity with the i-th face, piece or fold.
    std::vector<Polyline> On(const std::string& layer, bool polys) const {
        std::vector<Polyline> out;
        for (const Polyline& p : polys ? polylines : lines)
            if (p.layer == layer) out.push_back(p);
        return out;
    }
};

// Gives back what the command wrote to its standard output, or an empty string if it can't be
// started. The exit status plays no part, so callers judge a run by its text.
std::string Run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    // The buffer has no terminating zero, so exactly the n bytes read are appended. A read of 0
    // bytes ends the loop.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Runs the reader script on the file and sorts its report by the first word of each line.
// DXF_READER is a string literal from the build, joined to its neighbours at compile time. Error
// output is merged into the report, so a Python traceback ends up among the unrecognised lines and
// fails the test with its text.
Read ReadDxf(const fs::path& file) {
    Read r;
    std::istringstream in(Run("/usr/bin/python3 " DXF_READER " " + file.string() + " 2>&1"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "VERSION") f >> r.version;
        else if (kind == "ERRORS") f >> r.errors;
        else if (kind == "FIXES") f >> r.fixes;
        else if (kind == "AUDIT") r.audit.push_back(line);
        else if (kind == "INSUNITS") f >> r.units;
        else if (kind == "LAYER") r.layers.emplace_back(line.substr(6));
        else if (kind == "POLY") {
            Polyline p;
            std::string closed;
            size_t n = 0;
            // A polyline's line holds its entity kind, layer, the word for open or closed and the
            // number of points, then that many x y pairs.
            f >> p.kind >> p.layer >> closed >> n;
            p.closed = closed == "closed";
            for (size_t i = 0; i < n; ++i) {
                double x = 0, y = 0;
                f >> x >> y;
                p.points.emplace_back(x, y);
            }
            r.polylines.push_back(p);
        } else if (kind == "LINE") {
            Polyline p;
            double x1, y1, x2, y2;
            f >> p.layer >> x1 >> y1 >> x2 >> y2;
            p.kind = kind;
            p.points = {{x1, y1}, {x2, y2}};
            r.lines.push_back(p);
        } else {
            // Whatever no branch above knows is kept whole. The tests want this list empty, so an
            // unexpected entity can't go unnoticed.
            r.others.push_back(line);
        }
    }
    return r;
}

// The paths of one SVG layer, as the SVG's own y-down millimetres.
std::vector<Polyline> SvgPaths(const std::string& svg, const std::string& layer) {
    // The layer ends at the first closing tag after its start, so this works for groups that hold
    // no further group. A missing layer gives no paths instead of an error, and the callers
    // compare counts.
    const size_t from = svg.find("<g id=\"" + layer + "\""), to = svg.find("</g>", from);
    if (from == std::string::npos) return {};
    const std::string part = svg.substr(from, to - from);
    std::vector<Polyline> out;
    // The space before the d matters: without it the pattern would also match the end of an id
    // attribute.
    const std::regex path(" d=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(part.begin(), part.end(), path); it != std::sregex_iterator(); ++it) {
        Polyline p;
        std::string d = (*it)[1].str();
        p.closed = d.ends_with(" Z");
        const std::regex point("(-?[0-9.]+),(-?[0-9.]+)");
        for (auto q = std::sregex_iterator(d.begin(), d.end(), point); q != std::sregex_iterator(); ++q)
            p.points.emplace_back(std::stod((*q)[1].str()), std::stod((*q)[2].str()));
        out.push_back(p);
    }
    return out;
}

// Segments of polylines in y-down paper millimetres, as the faces have them.
std::vector<Seg> SegmentsOf(const std::vector<Polyline>& polys, double height) {
    std::vector<Seg> out;
    for (const Polyline& p : polys) {
        const size_t n = p.points.size();
        // A closed path of 4 points gives 4 segments, the last from point 3 back to point 0; an
        // open one gives 3. With the 1 added on the left, an empty path gives none, where n - 1
        // would wrap around.
        for (size_t i = 0; i + 1 < n + (p.closed ? 1 : 0); ++i) {
            const auto a = p.points[i], b = p.points[(i + 1) % n];
            // DXF y runs up from the bottom edge, the faces' y down from the top: on paper 297
            // high, y = 292 in the DXF is 5 on the sheet.
            out.push_back({a.first, height - a.second, b.first, height - b.second});
        }
    }
    return out;
}

// The contours straight from the geometry, each closed by the wrap to its first corner. An edge
// shared by two faces appears twice here, which is why lengths are compared with UnionLength and
// not with a plain sum.
std::vector<Seg> ContourSegments(const SheetGeometry& sheet) {
    std::vector<Seg> out;
    for (const ExportFace& f : sheet.Faces)
        for (size_t i = 0; i < f.CutContour.size(); ++i) {
            const MmPoint a = f.CutContour[i], b = f.CutContour[(i + 1) % f.CutContour.size()];
            out.push_back({a.x, a.y, b.x, b.y});
        }
    return out;
}

// One sheet to export as both SVG and DXF. The two options are cut only and score, in this order;
// a case that leaves them out gets the default options and no marks.
struct SheetDxfCase {
    const char* name;
    SheetSettings settings;
    PaperSize paper;
    CutMode cut;
    DxfVersion version;
    CutFileOptions options = {};
    std::optional<MarkOptions> marks = {};
};

// The cases mix both cut modes and both DXF versions with all four combinations of the two
// options, with and without marks. Flaps of width 0 and flaps that end in a point are the shapes
// most likely to upset fold counts and corner lists.
const SheetDxfCase kSheetDxfCases[] = {
    {"marks, per face, R2000", {48, 48, 48, 5, 60}, {210, 297}, CutMode::PerFace, DxfVersion::R2000, {}, MarkOptions{}},
    {"marks, cut only, once, R12",
     {30, 50, 40, 4, 50},
     {148, 210},
     CutMode::Once,
     DxfVersion::R12,
     {true, false},
     MarkOptions{6, 1, 7}},
    {"large marks, scored, on Letter, R2000",
     {20, 60, 45, 6, 40},
     {215.9L, 279.4L},
     CutMode::PerFace,
     DxfVersion::R2000,
     {false, true},
     MarkOptions{20, 2.5L, 12.5L}},
    {"cut only, R2000", {48, 48, 48, 5, 60}, {210, 297}, CutMode::PerFace, DxfVersion::R2000, {true, false}},
    {"cut only and score, once, R12", {30, 50, 40, 4, 50}, {148, 210}, CutMode::Once, DxfVersion::R12, {true, true}},
    {"score beside the folds, R2000",
     {30, 50, 40, 4, 50},
     {148, 210},
     CutMode::PerFace,
     DxfVersion::R2000,
     {false, true}},
    {"equilateral on A4, per face, R2000", {48, 48, 48, 5, 60}, {210, 297}, CutMode::PerFace, DxfVersion::R2000},
    {"equilateral on A4, once, R2000", {48, 48, 48, 5, 60}, {210, 297}, CutMode::Once, DxfVersion::R2000},
    {"equilateral on A4, per face, R12", {48, 48, 48, 5, 60}, {210, 297}, CutMode::PerFace, DxfVersion::R12},
    {"scalene without flaps on A5 landscape, once, R12",
     {30, 50, 40, 0, 45},
     {210, 148},
     CutMode::Once,
     DxfVersion::R12},
    {"obtuse on Letter, per face, R2000", {20, 60, 45, 6, 40}, {215.9L, 279.4L}, CutMode::PerFace, DxfVersion::R2000},
    // 2 * 5 / tan(45 deg) = 10: each flap's slanted sides meet just at its outer edge.
    {"flaps that end in a point, per face, R12", {10, 10, 10, 5, 45}, {148, 210}, CutMode::PerFace, DxfVersion::R12},
    {"small on A5, once, R2000", {12, 11, 10, 2, 60}, {148, 210}, CutMode::Once, DxfVersion::R2000},
};

}  // namespace

// Every DXF of a sheet read back by ezdxf: a clean audit, the version's own entities, the faces'
// contours and folds at full precision, and the SVG's coordinates to its six decimals.
TEST(Dxf, SheetReadsBackAsItsFaces) {
    TempDir dir;
    for (const SheetDxfCase& c : kSheetDxfCases) {
        SCOPED_TRACE(c.name);
        ExportJob job;
        job.Page = FileStandInPage();
        job.Page.Paper = c.paper;
        job.Settings = c.settings;
        job.Cut = c.cut;
        job.Dxf = c.version;
        job.CutFile = c.options;
        job.Page.Marks = c.marks;
        job.File = dir / "s.svg";
        job.Format = ExportFormat::Svg;
        const int32_t faces = ExportSheet(job).Faces;
        job.File = dir / "s.dxf";
        job.Format = ExportFormat::Dxf;
        ASSERT_EQ(ExportSheet(job).Faces, faces);
        // The reference: the geometry is built again from the job's page and settings, and
        // everything read back from the files is measured against it.
        const SheetGeometry sheet = BuildSheetGeometry(
            job.Page, c.settings, ComputeTriangle(c.settings.SideA, c.settings.SideB, c.settings.SideC));
        ASSERT_EQ(sheet.Faces.size(), static_cast<size_t>(faces));

        const Read dxf = ReadDxf(job.File);
        const bool r12 = c.version == DxfVersion::R12;
        // AC1009 is the version mark of R12 and AC1015 that of R2000.
        EXPECT_EQ(dxf.version, r12 ? "AC1009" : "AC1015");
        EXPECT_EQ(dxf.errors, 0);
        EXPECT_EQ(dxf.fixes, 0);
        for (const std::string& a : dxf.audit) ADD_FAILURE() << a;
        if (!r12) {
            // 4 is the DXF code for millimetres. It is checked for R2000 only.
            EXPECT_EQ(dxf.units, 4);
        }
        // Compared as a list, so the order of the layers counts as well as their names. Layer 0
        // exists in every DXF.
        std::vector<std::string> layers{"0", "CUT"};
        if (!c.options.CutOnly) layers.push_back("FOLD");
        if (c.options.Score) layers.push_back("SCORE");
        if (c.marks) layers.push_back("MARKS");
        EXPECT_EQ(dxf.layers, layers);
        EXPECT_TRUE(dxf.others.empty()) << dxf.others.front();

        const double height = static_cast<double>(c.paper.HeightMm);
        // Cut only, the folds are there to score or not at all.
        const std::string foldLayer = c.options.CutOnly ? "SCORE" : "FOLD";
        const std::vector<Polyline> cuts = dxf.On("CUT", true), folds = dxf.On(foldLayer, false);
        const std::vector<Polyline> marks = dxf.On("MARKS", true);
        // Cuts and marks together make up all polylines, so none can sit on another layer.
        EXPECT_EQ(cuts.size() + marks.size(), dxf.polylines.size());
        // Without layer 0, CUT and MARKS, what remains is the number of layers that carry folds.
        // With FOLD, SCORE and MARKS that is 5 - 2 - 1 = 2, so each fold appears as two lines; cut
        // only without score leaves 0 and no lines at all.
        EXPECT_EQ(folds.size() * (layers.size() - 2 - (c.marks ? 1 : 0)), dxf.lines.size());
        if (c.options.Score && !c.options.CutOnly) {
            const std::vector<Polyline> scores = dxf.On("SCORE", false);
            ASSERT_EQ(scores.size(), folds.size());
            for (size_t i = 0; i < folds.size(); ++i) EXPECT_EQ(scores[i].points, folds[i].points);
        }
        const bool flaps = c.settings.FlapWidth > 0;
        // Three folds a face, one for each side's flap. Without flaps there is nothing to fold,
        // and cut only without score leaves the folds out of the file.
        ASSERT_EQ(folds.size(), flaps && (c.options.Score || !c.options.CutOnly) ? 3 * sheet.Faces.size() : 0u);
        double worst = 0;
        // Keeps the largest deviation in either axis instead of checking each point, so one
        // comparison after the loops covers them all and a failure shows how far off the worst
        // point was.
        const auto near = [&](std::pair<double, double> p, MmPoint q) {
            worst = std::max({worst, std::fabs(p.first - q.x), std::fabs(height - p.second - q.y)});
        };
        for (const Polyline& p : cuts) {
            EXPECT_EQ(p.kind, r12 ? "POLYLINE" : "LWPOLYLINE");
            // No zero-length piece anywhere, the closing one included.
            for (size_t i = 0; i < p.points.size(); ++i) {
                const auto a = p.points[i], b = p.points[(i + 1) % p.points.size()];
                // The pair that wraps from the last point to the first is a real piece only in a
                // closed path.
                if (i + 1 < p.points.size() || p.closed) {
                    // The flaps that end in a point test this: their outer edge is 10 - 2 * 5 /
                    // tan(45 deg) = 0 long, so its two corners coincide and must be written as
                    // one.
                    EXPECT_GT(std::hypot(a.first - b.first, a.second - b.second), 1e-3);
                }
            }
        }
        if (c.cut == CutMode::PerFace) {
            ASSERT_EQ(cuts.size(), sheet.Faces.size());
            for (size_t i = 0; i < cuts.size(); ++i) {
                const std::vector<MmPoint>& contour = sheet.Faces[i].CutContour;
                EXPECT_TRUE(cuts[i].closed);
                ASSERT_EQ(cuts[i].points.size(), contour.size());
                // Corner k has to match corner k: the DXF keeps the contour's starting point and
                // direction, not only its shape.
                for (size_t k = 0; k < contour.size(); ++k) near(cuts[i].points[k], contour[k]);
            }
        } else {
            // Every line of every face's contour cut, nothing else, and each once.
            const std::vector<Seg> contours = ContourSegments(sheet), cut = SegmentsOf(cuts, height);
            // Uncovered counts contour pieces the cut misses, stray counts cut pieces that lie on
            // no contour. Neither would notice a line cut twice; the length below does.
            int uncovered = 0, stray = 0;
            for (const Seg& s : contours) uncovered += !CoveredBy(cut, s);
            for (const Seg& s : cut) stray += !CoveredBy(contours, s);
            EXPECT_EQ(uncovered, 0);
            EXPECT_EQ(stray, 0);
            double length = 0;
            for (const Seg& s : cut) length += s.Length();
            // UnionLength counts a stretch shared by two faces once, so a cut that passed it twice
            // would come out longer than this.
            EXPECT_NEAR(length, UnionLength(contours), 1e-6 * length);
        }
        for (size_t i = 0; i < folds.size(); ++i) {
            // The folds are written face by face, three at a time: fold 7 is face 7 / 3 = 2, its
            // fold 7 % 3 = 1.
            const FoldLine& l = sheet.Faces[i / 3].Folds[i % 3];
            near(folds[i].points[0], l.From);
            near(folds[i].points[1], l.To);
        }
        EXPECT_LT(worst, 1e-9);
        // Fold lines are never cut: no cut piece runs along one.
        const std::vector<Seg> cut = SegmentsOf(cuts, height);
        int foldsCut = 0;
        // A fold counts as cut only if cut lines cover it from end to end. Its ends may touch the
        // cut where the flap begins.
        for (const Seg& f : SegmentsOf(folds, height)) foldsCut += CoveredBy(cut, f);
        EXPECT_EQ(foldsCut, 0);

        // The SVG's paths, point for point, to its six decimals.
        const std::string svg = ReadBytes(dir / "s.svg");
        // Compares two truths: the print layer is missing exactly when the sheet is cut only. The
        // next line ties the score layer to its option in the same way.
        EXPECT_EQ(svg.find("<g id=\"print\"") == std::string::npos, c.options.CutOnly);
        EXPECT_EQ(svg.find("<g id=\"score\"") != std::string::npos, c.options.Score);
        const std::vector<Polyline> svgCuts = SvgPaths(svg, "cut"),
                                    svgFolds = SvgPaths(svg, c.options.CutOnly ? "score" : "fold");
        ASSERT_EQ(svgCuts.size(), cuts.size());
        ASSERT_EQ(svgFolds.size(), folds.size());
        double fromSvg = 0;
        // Takes the DXF's paths first and the SVG's second, since only the first have their y
        // turned over. The second list is indexed by the first one's size, so the counts are
        // asserted before each call. A failed ASSERT in here leaves the lambda, not the test.
        const auto compare = [&](const std::vector<Polyline>& a, const std::vector<Polyline>& b) {
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].closed, b[i].closed);
                ASSERT_EQ(a[i].points.size(), b[i].points.size());
                for (size_t k = 0; k < a[i].points.size(); ++k)
                    fromSvg = std::max({fromSvg, std::fabs(a[i].points[k].first - b[i].points[k].first),
                                        std::fabs(height - a[i].points[k].second - b[i].points[k].second)});
            }
        };
        compare(cuts, svgCuts);
        compare(folds, svgFolds);
        // The marks where the paper has them, in both files: a square, then the two L's.
        const std::vector<Polyline> svgMarks = SvgPaths(svg, "marks");
        ASSERT_EQ(marks.size(), c.marks ? 3u : 0u);
        ASSERT_EQ(svgMarks.size(), marks.size());
        compare(marks, svgMarks);
        if (c.marks) {
            const auto expected = MarksOnPaper(*c.marks, c.paper.WidthMm, c.paper.HeightMm);
            for (size_t i = 0; i < marks.size(); ++i) {
                EXPECT_TRUE(marks[i].closed);
                // The square has 4 corners, each L has 6.
                ASSERT_EQ(marks[i].points.size(), i == 0 ? 4u : 6u);
                for (size_t k = 0; k < marks[i].points.size(); ++k)
                    near(marks[i].points[k], MmPoint{expected[i].Outline[k].x, expected[i].Outline[k].y});
            }
            // The same running maximum as for cuts and folds, now with the marks' corners in it.
            EXPECT_LT(worst, 1e-9);
            // Kept clear: no cut line reaches into a mark's corner.
            for (const Seg& s : SegmentsOf(cuts, height))
                for (const PaperRect& zone : MarkKeepOut(*c.marks, c.paper.WidthMm, c.paper.HeightMm))
                    EXPECT_FALSE(PolygonTouchesRect({{s.ax, s.ay}, {s.bx, s.by}, {s.ax, s.ay}}, zone))
                        << s.ax << "," << s.ay << " " << s.bx << "," << s.by;
        }
        // Rounding to six decimals moves a coordinate by at most 0.0000005 mm, which leaves room
        // below this limit.
        EXPECT_LT(fromSvg, 1e-6);
        std::printf("%-50s %4d faces, %3zu cut paths, %3zu folds, audit %d errors %d fixes, off the SVG %.1e mm\n",
                    c.name, faces, cuts.size(), folds.size(), dxf.errors, dxf.fixes, fromSvg);
    }
}

namespace {

// Works on its own copy of the page and returns it, so a table entry can add marks in one
// expression. An empty {} as marks means marks of the default measures, not a page without them.
ExportPage Marked(ExportPage page, MarkOptions marks) {
    page.Marks = marks;
    return page;
}

// One kit to write as both formats: the solid's name is looked up among those the settings'
// triangle closes, and the area is the page, with or without marks, that its pieces are laid out
// on.
struct KitDxfCase {
    const char* name;
    SheetSettings settings;
    const char* solid;
    ExportPage area;
    DxfVersion version;
    CutFileOptions options = {};
};

// Wherever a case is cut only it is also scored, and no case scores beside printed folds. So each
// fold is in the DXF exactly once, which the line count in the test relies on.
const KitDxfCase kKitDxfCases[] = {
    {"icosahedron on small sheets, R2000",
     {48, 48, 48, 5, 60},
     "icosahedron",
     PageOf({120, 120}, 5),
     DxfVersion::R2000},
    {"icosahedron on A4, R12", {48, 48, 48, 5, 60}, "icosahedron", PageOf({210, 297}, 5), DxfVersion::R12},
    {"scalene disphenoid on A5, R12", {50, 60, 70, 6, 45}, "disphenoid", PageOf({148, 210}, 4), DxfVersion::R12},
    {"disphenoid cut only and scored, R2000",
     {50, 60, 70, 6, 45},
     "disphenoid",
     PageOf({148, 210}, 4),
     DxfVersion::R2000,
     {true, true}},
    {"octahedron without flaps on A4, R2000",
     {40, 40, 40, 0, 60},
     "octahedron",
     PageOf({210, 297}, 5),
     DxfVersion::R2000},
    {"icosahedron with marks on A5, R2000",
     {30, 30, 30, 5, 60},
     "icosahedron",
     Marked(PageOf({148, 210}, 5), {}),
     DxfVersion::R2000},
    {"disphenoid with marks, cut only and scored, R12",
     {50, 60, 70, 6, 45},
     "disphenoid",
     Marked(PageOf({148, 210}, 4), {12, 1, 6}),
     DxfVersion::R12,
     {true, true}},
};

}  // namespace

// A kit's DXF sheets: a closed polyline per piece on CUT, exactly its outline; every fold on FOLD and
// none of them cut; the kit's SVG agrees to its six decimals.
TEST(Dxf, KitSheetsReadBackAsTheirPieces) {
    for (const KitDxfCase& c : kKitDxfCases) {
        SCOPED_TRACE(c.name);
        const auto plan = PlanPolyhedra(c.settings.SideA, c.settings.SideB, c.settings.SideC);
        const Polyhedron* solid = FindSolid(plan, c.solid);
        // A name the plan doesn't contain gives null. The ASSERT then ends the whole test, the
        // remaining cases included, before the pointer is used.
        ASSERT_NE(solid, nullptr);
        const Kit kit = BuildKit(*solid, c.settings, c.area);
        // A new directory for each case: the number of sheets differs from kit to kit, and files
        // left by a larger one can't be mistaken for this one's.
        TempDir dir;
        KitFileOptions options;
        options.Dxf = c.version;
        options.CutFile = c.options;
        // Both formats are written from the same kit with the same options, so file s of either
        // list shows the same sheet and the two can be compared point by point.
        const auto dxfFiles = WriteKitFiles(kit, dir / "kit.dxf", KitFormat::Dxf, 300, nullptr, options).Files;
        const auto svgFiles = WriteKitFiles(kit, dir / "kit.svg", KitFormat::Svg, 300, nullptr, options).Files;
        ASSERT_EQ(dxfFiles.size(), kit.Sheets.size());
        const double height = static_cast<double>(c.area.Paper.HeightMm);
        const bool r12 = c.version == DxfVersion::R12;
        for (size_t s = 0; s < kit.Sheets.size(); ++s) {
            SCOPED_TRACE("sheet " + std::to_string(s + 1));
            const KitSheet& sheet = kit.Sheets[s];
            const Read dxf = ReadDxf(dxfFiles[s]);
            EXPECT_EQ(dxf.version, r12 ? "AC1009" : "AC1015");
            EXPECT_EQ(dxf.errors, 0);
            EXPECT_EQ(dxf.fixes, 0);
            for (const std::string& a : dxf.audit) ADD_FAILURE() << a;
            std::vector<std::string> layers{"0", "CUT"};
            if (!c.options.CutOnly) layers.push_back("FOLD");
            if (c.options.Score) layers.push_back("SCORE");
            if (c.area.Marks) layers.push_back("MARKS");
            EXPECT_EQ(dxf.layers, layers);
            EXPECT_TRUE(dxf.others.empty()) << dxf.others.front();
            // Cut only drops the FOLD layer, so the folds are then looked for on SCORE.
            const std::vector<Polyline> cuts = dxf.On("CUT", true),
                                        folds = dxf.On(c.options.CutOnly ? "SCORE" : "FOLD", false);
            // The marks on every sheet, where the paper has them, as in the SVG.
            const std::vector<Polyline> marks = dxf.On("MARKS", true),
                                        svgMarks = SvgPaths(ReadBytes(svgFiles[s]), "marks");
            ASSERT_EQ(marks.size(), c.area.Marks ? 3u : 0u);
            ASSERT_EQ(svgMarks.size(), marks.size());
            if (c.area.Marks) {
                const auto expected = MarksOnPaper(*c.area.Marks, c.area.Paper.WidthMm, c.area.Paper.HeightMm);
                for (size_t i = 0; i < marks.size(); ++i) {
                    ASSERT_EQ(marks[i].points.size(), expected[i].Outline.size());
                    ASSERT_EQ(svgMarks[i].points.size(), expected[i].Outline.size());
                    for (size_t k = 0; k < marks[i].points.size(); ++k) {
                        // The DXF's corners are held to full precision after turning y over. The
                        // SVG's y already runs down, and its limit allows for six decimals.
                        EXPECT_NEAR(marks[i].points[k].first, expected[i].Outline[k].x, 1e-9);
                        EXPECT_NEAR(height - marks[i].points[k].second, expected[i].Outline[k].y, 1e-9);
                        EXPECT_NEAR(svgMarks[i].points[k].first, expected[i].Outline[k].x, 1e-6);
                        EXPECT_NEAR(svgMarks[i].points[k].second, expected[i].Outline[k].y, 1e-6);
                    }
                }
            }
            EXPECT_EQ(cuts.size() + marks.size(), dxf.polylines.size());
            // Every line in the file is one of these folds; a second copy on another layer would
            // break the equality.
            EXPECT_EQ(folds.size(), dxf.lines.size());
            ASSERT_EQ(cuts.size(), sheet.Pieces.size());
            ASSERT_EQ(folds.size(), sheet.Folds.size());
            double worst = 0;
            // As in the sheet test, the largest deviation is collected and checked once. The kit's
            // coordinates are converted to double first, the type the reader's numbers are parsed
            // into.
            const auto near = [&](std::pair<double, double> p, KitPoint q) {
                worst = std::max({worst, std::fabs(p.first - static_cast<double>(q.x)),
                                  std::fabs(height - p.second - static_cast<double>(q.y))});
            };
            for (size_t i = 0; i < cuts.size(); ++i) {
                EXPECT_EQ(cuts[i].kind, r12 ? "POLYLINE" : "LWPOLYLINE");
                EXPECT_TRUE(cuts[i].closed);
                ASSERT_EQ(cuts[i].points.size(), sheet.Pieces[i].Outline.size());
                // Piece i is polyline i, with the outline's corners in the same order and from the
                // same start.
                for (size_t k = 0; k < cuts[i].points.size(); ++k) near(cuts[i].points[k], sheet.Pieces[i].Outline[k]);
            }
            for (size_t i = 0; i < folds.size(); ++i) {
                near(folds[i].points[0], sheet.Folds[i].From);
                near(folds[i].points[1], sheet.Folds[i].To);
            }
            EXPECT_LT(worst, 1e-9);
            const std::vector<Seg> cut = SegmentsOf(cuts, height);
            // Folds inside a piece stay whole: a single fold that runs along a cut for its full
            // length fails the sheet.
            int foldsCut = 0;
            for (const Seg& f : SegmentsOf(folds, height)) foldsCut += CoveredBy(cut, f);
            EXPECT_EQ(foldsCut, 0);

            const std::string svg = ReadBytes(svgFiles[s]);
            // Cut only: nothing printed, no text to cut.
            for (const char* printed : {"<g id=\"print\"", "<text", "<g id=\"fold\""})
                EXPECT_EQ(svg.find(printed) == std::string::npos, c.options.CutOnly) << printed;
            const std::vector<Polyline> svgCuts = SvgPaths(svg, "cut");
            ASSERT_EQ(svgCuts.size(), cuts.size());
            double fromSvg = 0;
            // Here the DXF's y is turned over to meet the SVG's. Only the cuts are compared
            // between the two files; the folds were checked against the kit itself.
            for (size_t i = 0; i < cuts.size(); ++i) {
                ASSERT_EQ(svgCuts[i].points.size(), cuts[i].points.size());
                for (size_t k = 0; k < cuts[i].points.size(); ++k)
                    fromSvg = std::max({fromSvg, std::fabs(svgCuts[i].points[k].first - cuts[i].points[k].first),
                                        std::fabs(svgCuts[i].points[k].second - (height - cuts[i].points[k].second))});
            }
            EXPECT_LT(fromSvg, 1e-6);
            std::printf("%-40s sheet %zu: %zu pieces, %3zu folds, audit %d errors %d fixes, off the SVG %.1e mm\n",
                        c.name, s + 1, cuts.size(), folds.size(), dxf.errors, dxf.fixes, fromSvg);
        }
    }
}
