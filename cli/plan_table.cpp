/*
 * Builds the plan's text from the top down: the triangle's line, the heading, a row for each solid
 * or folded family, then the legend. FormatPlanTable steers this, and the rows pass through Row as
 * ready-made text, so a dash can stand in any column. While the rows are written it notes whether
 * a family was folded and whether a radius is not a sphere's; Legend explains only what was noted,
 * so it has to come after them. An empty plan ends early with a hint instead of a table.
 */
#include "cli/plan_table.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace vorinth {

namespace {

// Every row, the heading's too, has these columns; the last, the dihedral angles, runs on.
constexpr char kRowFormat[] = "%-31s %7s %7s %8s %6s %8s %8s %7s %-12s %-10s  %s\n";

// The arguments are all strings in the order of kRowFormat's columns, so two swapped ones would
// compile unnoticed. The widths are minimums: a name longer than 31 characters pushes its row to
// the right and is not shortened to fit.
std::string Row(const std::string& name, const std::string& faces, const std::string& edges,
                const std::string& vertices, const std::string& sheets, const std::string& height,
                const std::string& radius, const std::string& catalan, const std::string& perVertex,
                const std::string& notes, const std::string& angles) {
    char line[1024];
    std::snprintf(line, sizeof line, kRowFormat, name.c_str(), faces.c_str(), edges.c_str(), vertices.c_str(),
                  sheets.c_str(), height.c_str(), radius.c_str(), catalan.c_str(), perVertex.c_str(), notes.c_str(),
                  angles.c_str());
    return line;
}

// The L in the format requires Extended to be long double; if that type changes, the format must
// change with it.
std::string Fixed2(Extended v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2Lf", v);
    return text;
}

// Equal ends collapse to one number: 4 and 4 give "4", 4 and 12 give "4-12".
std::string Range(int32_t lo, int32_t hi) {
    return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
}

std::string TriangleLine(int32_t a, int32_t b, int32_t c, int32_t facesPerSheet) {
    std::string line = "Triangle " + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + " mm";
    // Zero or less means that no count is known, and the line then ends after the sides.
    if (facesPerSheet > 0)
        line += ", " + std::to_string(facesPerSheet) + (facesPerSheet == 1 ? " face" : " faces") + " per sheet";
    return line + "\n";
}

std::string FlatHiddenText(int32_t flatHidden) {
    // Callers test for the empty text to drop the note altogether, brackets or full stop included.
    if (flatHidden <= 0) return {};
    return std::to_string(flatHidden) + " flat " + (flatHidden == 1 ? "solid" : "solids") +
           " left out; --all lists them";
}

// An empty plan points at the nearest triangle that does build something.
std::string NothingClosesLine(int32_t a, int32_t b, int32_t c, const std::string& hidden) {
    std::string line = "It closes no sturdy convex solid" + (hidden.empty() ? "" : " (" + hidden + ")") + ".";
    // The search may come back with nothing; the line then stops after its first sentence.
    if (const auto t = NearestSturdyTriangle(a, b, c))
        line += " Nearest triangle that does: " + std::to_string(t->Sides.A) + ", " + std::to_string(t->Sides.B) +
                ", " + std::to_string(t->Sides.C) + " mm (" + t->Key + ")";
    return line + "\n";
}

// A solid's sheets: the designed sheet's, or its kit's where no face fits the sheet's rows.
using SheetsOf = std::function<std::optional<int32_t>(size_t)>;

std::string SolidLine(const Polyhedron& p, const std::optional<int32_t>& sheets) {
    std::string perVertex;
    // The number of vertices is added only where vertices differ: entries 4 with 5 and 5 with 2
    // give "4x5,5x2", while a single entry 3 with 4 gives just "3".
    for (const auto& [faces, count] : p.FacesAtVertex)
        perVertex += (perVertex.empty() ? "" : ",") + std::to_string(faces) +
                     (p.FacesAtVertex.size() > 1 ? "x" + std::to_string(count) : std::string());
    std::string notes;
    if (p.Flat) notes = "flat";
    if (p.NeedsMirroredFaces()) {
        const auto mirrored = std::count(p.Mirrored.begin(), p.Mirrored.end(), true);
        // The comma depends on what is there already, so a flat solid with two mirrored faces
        // reads "flat,2-mirrored".
        notes += (notes.empty() ? "" : ",") + std::to_string(mirrored) + "-mirrored";
    }
    std::string angles;
    for (const DihedralAngle& d : p.Dihedrals)
        angles += (angles.empty() ? "" : " ") + std::to_string(d.EdgeMm) + ":" + Fixed2(d.Deg);
    // The star after a radius is the one Legend explains, and FormatPlanTable sets `farthest` from
    // the same HasCircumsphere; change the two together.
    return Row(p.Key, std::to_string(p.Faces), std::to_string(p.Edges), std::to_string(p.Vertices),
               sheets ? std::to_string(*sheets) : "-", Fixed2(p.Height),
               Fixed2(p.Circumradius) + (p.HasCircumsphere ? "" : "*"), p.CatalanOff ? Fixed2(*p.CatalanOff) : "-",
               perVertex, notes.empty() ? "-" : notes, angles);
}

// A family's line gives each count as the range over its members, and each edge's dihedral
// angles from the lowest to the highest; --members lists them one by one.
std::string FamilyLine(const std::vector<Polyhedron>& plan, const PlanRow& row, int32_t facesPerSheet,
                       const SheetsOf& sheetsOf) {
    FamilyRanges r = SummarizeFamily(plan, row, facesPerSheet);
    // The summary's own sheets are thrown away and counted again through sheetsOf, so that a
    // family's range follows the same rule as the single rows, kit sheets included.
    r.Sheets = {};
    r.SheetsKnown = true;
    for (const size_t m : row.Members) {
        // One member without a count turns the whole cell into a dash, since a range over the
        // others would seem to cover them all.
        if (const std::optional<int32_t> s = sheetsOf(m)) r.Sheets.Add(*s);
        else r.SheetsKnown = false;
    }
    std::string angles;
    // Both ends are written even when they are equal, as in "100:60.00-60.00", unlike the counts,
    // which go through Range.
    for (const auto& [edge, lohi] : r.Angles)
        angles +=
            (angles.empty() ? "" : " ") + std::to_string(edge) + ":" + Fixed2(lohi.first) + "-" + Fixed2(lohi.second);
    std::string notes = std::to_string(row.Members.size()) + " solids";
    if (r.Flat > 0) notes += "," + std::to_string(r.Flat) + "-flat";
    return Row(PlanRowKey(plan, row), Range(r.Faces.Lo, r.Faces.Hi), Range(r.Edges.Lo, r.Edges.Hi),
               Range(r.Vertices.Lo, r.Vertices.Hi), r.SheetsKnown ? Range(r.Sheets.Lo, r.Sheets.Hi) : "-", "-", "-",
               "-", "-", notes, angles);
}

// `farthest`: some line's radius is the farthest vertex's, not a sphere's.
std::string Legend(const std::vector<Polyhedron>& plan, bool folded, bool farthest, bool kitSheets,
                   const std::string& hidden) {
    // This sentence is left open on purpose; either branch below finishes it and ends the line.
    std::string out = "\nheight: standing on its steadiest face. radius: of the circumscribed sphere";
    out += farthest ? "; * no sphere passes all vertices: the farthest vertex from the centre.\n" : ".\n";
    if (kitSheets) out += "sheets: of the solid's kit (--kit), which turns each face to fit the page.\n";
    out += "catalan: mm the sides are off a Catalan solid's proportions, where within 0.5.";
    // Asked of the whole plan, so a mirrored solid inside a folded family brings in the passage
    // too.
    if (std::any_of(plan.begin(), plan.end(), [](const Polyhedron& p) { return p.NeedsMirroredFaces(); }))
        out += " mirrored: faces printed as mirror images, which a kit can print and a sheet cannot.";
    out += "\n";
    if (folded)
        out +=
            "NAME-N..M: a family with one solid for each n from N to M, named NAME-n; counts and dihedral angles\n"
            "range over its members. --members lists each.\n";
    if (!hidden.empty()) out += hidden + ".\n";
    return out;
}

}  // namespace

std::string FormatPlanTable(int32_t a, int32_t b, int32_t c, const std::vector<Polyhedron>& plan, int32_t facesPerSheet,
                            int32_t flatHidden, bool foldFamilies, const std::vector<int32_t>& kitSheets) {
    // Where the sheet's rows hold no face, the sheets are the kit's, which turns each face to fit.
    const bool kitSheetsShown = facesPerSheet <= 0 && kitSheets.size() == plan.size() && !plan.empty();
    // Captures by reference, so it must not outlive this call. The size check in kitSheetsShown is
    // what makes indexing kitSheets by a plan index valid, and a 0 there becomes a dash.
    const SheetsOf sheetsOf = [&](size_t i) -> std::optional<int32_t> {
        if (!kitSheetsShown) return SheetsNeeded(plan[i].Faces, facesPerSheet);
        return kitSheets[i] > 0 ? std::optional<int32_t>(kitSheets[i]) : std::nullopt;
    };
    std::string out = TriangleLine(a, b, c, facesPerSheet);
    // Made before the empty check because both ways out use it.
    const std::string hidden = FlatHiddenText(flatHidden);
    if (plan.empty()) return out + NothingClosesLine(a, b, c, hidden);
    out += Row("name", "faces", "edges", "vertices", "sheets", "height", "radius", "catalan", "per-vertex", "notes",
               "dihedral angles (edge mm:deg)");
    bool folded = false, farthest = false;
    // Only rows of single solids can set `farthest`, as a family's row shows a dash for its
    // radius.
    const auto solid = [&](size_t i) {
        farthest = farthest || !plan[i].HasCircumsphere;
        out += SolidLine(plan[i], sheetsOf(i));
    };
    if (foldFamilies) {
        for (const PlanRow& row : FoldPlan(plan)) {
            if (!row.Family) {
                // A row that is not a family stands for one solid, whose index in the plan is its
                // first member.
                solid(row.Members.front());
                continue;
            }
            folded = true;
            out += FamilyLine(plan, row, facesPerSheet, sheetsOf);
        }
    } else {
        for (size_t i = 0; i < plan.size(); ++i) solid(i);
    }
    return out + Legend(plan, folded, farthest, kitSheetsShown, hidden);
}

}  // namespace vorinth
