// The DXF cut file read back by ezdxf, an independent reader, and compared with the SVG of the same
// sheet: the same lines, at the same true-scale lengths, in millimetres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_sheet.h"
#include "export/page.h"
#include "sheet/triangle.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using vorinth::testing::ReadBytes;
using vorinth::testing::TempDir;
namespace fs = std::filesystem;

namespace {

struct Polyline {
    std::string layer;
    bool closed = false;
    std::vector<std::pair<double, double>> points;
};

struct Read {
    int errors = -1, units = -1;
    std::vector<std::string> layers, others;
    std::vector<Polyline> cuts, folds;  // folds as two-point polylines
};

std::string Run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

Read ReadDxf(const fs::path& file) {
    Read r;
    std::istringstream in(Run("/usr/bin/python3 " DXF_READER " " + file.string() + " 2>&1"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "ERRORS") f >> r.errors;
        else if (kind == "INSUNITS") f >> r.units;
        else if (kind == "LAYER") r.layers.emplace_back(line.substr(6));
        else if (kind == "POLY") {
            Polyline p;
            std::string closed;
            size_t n = 0;
            f >> p.layer >> closed >> n;
            p.closed = closed == "closed";
            for (size_t i = 0; i < n; ++i) {
                double x = 0, y = 0;
                f >> x >> y;
                p.points.emplace_back(x, y);
            }
            r.cuts.push_back(p);
        } else if (kind == "LINE") {
            Polyline p;
            double x1, y1, x2, y2;
            f >> p.layer >> x1 >> y1 >> x2 >> y2;
            p.points = {{x1, y1}, {x2, y2}};
            r.folds.push_back(p);
        } else {
            r.others.push_back(line);
        }
    }
    return r;
}

// The paths of one SVG layer, as the SVG's own y-down millimetres.
std::vector<Polyline> SvgPaths(const std::string& svg, const std::string& layer) {
    const size_t from = svg.find("<g id=\"" + layer + "\""), to = svg.find("</g>", from);
    const std::string part = svg.substr(from, to - from);
    std::vector<Polyline> out;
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

double Length(const Polyline& p) {
    double total = 0;
    for (size_t i = 0; i + 1 < p.points.size(); ++i)
        total += std::hypot(p.points[i + 1].first - p.points[i].first, p.points[i + 1].second - p.points[i].second);
    if (p.closed && p.points.size() > 1)
        total += std::hypot(p.points.front().first - p.points.back().first,
                            p.points.front().second - p.points.back().second);
    return total;
}

}  // namespace

TEST(Dxf, ReadsBackAsTheSvgsLinesInMillimetres) {
    TempDir dir;
    const struct {
        const char* name;
        SheetSettings settings;
        PaperSize paper;
        CutMode cut;
    } cases[] = {
        {"equilateral on A4, per face", {48, 48, 48, 5, 60}, {210, 297}, CutMode::PerFace},
        {"equilateral on A4, once", {48, 48, 48, 5, 60}, {210, 297}, CutMode::Once},
        {"scalene without flaps on A5 landscape, once", {30, 50, 40, 0, 45}, {210, 148}, CutMode::Once},
        {"obtuse on Letter, per face", {20, 60, 45, 6, 40}, {215.9L, 279.4L}, CutMode::PerFace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportJob job;
        job.Page = FileStandInPage();
        job.Page.Paper = c.paper;
        job.Settings = c.settings;
        job.Cut = c.cut;
        job.File = dir / "s.svg";
        job.Format = ExportFormat::Svg;
        const int32_t faces = ExportSheet(job).Faces;
        job.File = dir / "s.dxf";
        job.Format = ExportFormat::Dxf;
        ASSERT_EQ(ExportSheet(job).Faces, faces);

        const Read dxf = ReadDxf(job.File);
        EXPECT_EQ(dxf.errors, 0);
        EXPECT_EQ(dxf.units, 4);
        EXPECT_NE(std::find(dxf.layers.begin(), dxf.layers.end(), "CUT"), dxf.layers.end());
        EXPECT_NE(std::find(dxf.layers.begin(), dxf.layers.end(), "FOLD"), dxf.layers.end());
        EXPECT_TRUE(dxf.others.empty()) << dxf.others.front();

        const std::string svg = ReadBytes(dir / "s.svg");
        const std::vector<Polyline> cuts = SvgPaths(svg, "cut"), folds = SvgPaths(svg, "fold");
        ASSERT_EQ(dxf.cuts.size(), cuts.size());
        ASSERT_EQ(dxf.folds.size(), folds.size());
        const double height = static_cast<double>(c.paper.HeightMm);
        double svgLength = 0, dxfLength = 0, worst = 0;
        for (size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_EQ(dxf.cuts[i].layer, "CUT");
            EXPECT_EQ(dxf.cuts[i].closed, cuts[i].closed);
            ASSERT_EQ(dxf.cuts[i].points.size(), cuts[i].points.size());
            for (size_t k = 0; k < cuts[i].points.size(); ++k) {
                // The origin is the paper's bottom-left corner, y up.
                worst = std::max(worst, std::fabs(dxf.cuts[i].points[k].first - cuts[i].points[k].first));
                worst = std::max(worst, std::fabs(height - dxf.cuts[i].points[k].second - cuts[i].points[k].second));
            }
            svgLength += Length(cuts[i]);
            dxfLength += Length(dxf.cuts[i]);
        }
        for (size_t i = 0; i < folds.size(); ++i) {
            EXPECT_EQ(dxf.folds[i].layer, "FOLD");
            for (size_t k = 0; k < 2; ++k) {
                worst = std::max(worst, std::fabs(dxf.folds[i].points[k].first - folds[i].points[k].first));
                worst = std::max(worst, std::fabs(height - dxf.folds[i].points[k].second - folds[i].points[k].second));
            }
        }
        EXPECT_LT(worst, 1e-4);  // the SVG keeps four decimals
        EXPECT_NEAR(dxfLength, svgLength, 1e-3 * static_cast<double>(cuts.size()));
        std::printf("%-45s %4d faces, %3zu cut paths (%zu closed), %3zu folds, cut %.1f mm in both, worst %.1e mm\n",
                    c.name, faces, dxf.cuts.size(),
                    static_cast<size_t>(
                        std::count_if(dxf.cuts.begin(), dxf.cuts.end(), [](const Polyline& p) { return p.closed; })),
                    dxf.folds.size(), dxfLength, worst);
    }
}
