/*
 * Works in two steps: a kit is first flattened into plain points and texts, then the solid is
 * rebuilt from those alone. Every printed face corner starts as a separate node. Fold lines join
 * nodes that coincide on the paper, and equal seam numbers join nodes on edges that lie apart. The
 * joined nodes are then compared with the solid's corners, and the same folds group faces into
 * pieces whose cuts, flaps and letters are checked. Faults are collected as messages rather than
 * stopping the check, so later stages must cope with input that earlier ones have already
 * rejected.
 */
#pragma once
// Folds a kit back up from what is printed on its sheets alone: the triangles, the numbers beside
// their edges, the fold lines, the flaps and the cut paths. Whatever reads the sheets (the model's
// geometry, an SVG file read back) fills a PrintedKit; CheckFoldBack lists every way it fails to
// close into the solid.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "polyhedra/kit.h"
#include "polyhedra/solids.h"

namespace vorinth::testing {

// A position on a sheet, in the same millimetres as the paper size, with y growing down the page.
struct Pt {
    double x = 0, y = 0;
};

// Edge e runs from P[e] to P[(e + 1) % 3], and its length is compared with side e of the triangle,
// so the corner order carries meaning and must survive any reader.
struct PrintedFace {
    std::array<Pt, 3> P{};  // P0, P1, P2 in the order printed
    bool Mirrored = false;
};

// Seam numbers, piece letters and sheet places all share this type; CheckFoldBack tells them apart
// by their characters alone.
struct PrintedText {
    std::string Text;
    Pt Centre;
    double Angle = 0;  // baseline direction, radians, y down
    double Height = 0;
};

struct PrintedSheet {
    std::vector<PrintedFace> Faces;
    // The first and last points are matched against a face edge to find the hinge, so an outline
    // may not be empty. The side between them is implied, not stored as a repeated point.
    std::vector<std::vector<Pt>> Flaps;  // from one end of the hinge round to the other
    std::vector<std::array<Pt, 2>> Folds;
    // Closed outlines: the last point is joined to the first by the geometry helpers.
    std::vector<std::vector<Pt>> Cuts;
    std::vector<PrintedText> Texts;
};

struct PrintedKit {
    // Right and Bottom are margin widths, not coordinates: paper 120 wide with a right margin of 5
    // is printable up to x = 115.
    double PaperW = 0, PaperH = 0, Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Flaps = true;  // the flap width is not zero
    std::vector<PrintedSheet> Sheets;
};

// The kit's paper and flaps, without its sheets: what a reader of its files fills in.
inline PrintedKit PrintedPaperOf(const Kit& kit) {
    PrintedKit out;
    out.PaperW = double(kit.Area.Paper.WidthMm);
    out.PaperH = double(kit.Area.Paper.HeightMm);
    out.Left = double(kit.Area.Margins.Left);
    out.Top = double(kit.Area.Margins.Top);
    out.Right = double(kit.Area.Margins.Right);
    out.Bottom = double(kit.Area.Margins.Bottom);
    out.Flaps = kit.Settings.FlapWidth > 0;
    return out;
}

// Which piece a face belongs to is deliberately not carried over: the outlines arrive as bare cut
// paths, and CheckFoldBack has to work out the pieces from the hinges.
inline PrintedKit PrintedFromKit(const Kit& kit) {
    PrintedKit out = PrintedPaperOf(kit);
    auto pt = [](const KitPoint& p) { return Pt{double(p.x), double(p.y)}; };
    for (const KitSheet& s : kit.Sheets) {
        PrintedSheet ps;
        for (const KitFace& f : s.Faces)
            ps.Faces.push_back({{pt(f.Corners[0]), pt(f.Corners[1]), pt(f.Corners[2])}, f.Mirrored});
        for (const KitFlap& f : s.Flaps) {
            std::vector<Pt> o;
            for (const KitPoint& p : f.Outline) o.push_back(pt(p));
            ps.Flaps.push_back(o);
        }
        for (const KitLine& l : s.Folds) ps.Folds.push_back({pt(l.From), pt(l.To)});
        for (const KitPiece& p : s.Pieces) {
            std::vector<Pt> o;
            for (const KitPoint& q : p.Outline) o.push_back(pt(q));
            ps.Cuts.push_back(o);
        }
        for (const KitLabel& l : s.Labels)
            ps.Texts.push_back({l.Text, pt(l.Centre), double(l.Angle), double(l.Height)});
        out.Sheets.push_back(ps);
    }
    return out;
}

namespace fold_back_detail {

inline Pt Sub(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
// Positive when b lies clockwise from a as seen on the page, because y points down.
inline double Cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
inline double Dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
inline double Dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Shoelace sum, signed by the direction of the outline, so callers take the absolute value. For
// (0,0), (4,0), (0,3) the cross products add to 12 and the area is 6.
inline double Area(const std::vector<Pt>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
    return a / 2;
}

// Paper on paper deeper than tol: separating-axis test of two convex polygons.
inline bool Overlap(const std::vector<Pt>& a, const std::vector<Pt>& b, double tol) {
    // Tries only the normals of p's own edges, which is why the result below needs it run both
    // ways round.
    auto separated = [&](const std::vector<Pt>& p, const std::vector<Pt>& q) {
        for (size_t i = 0; i < p.size(); ++i) {
            const Pt e = Sub(p[(i + 1) % p.size()], p[i]);
            const double len = std::hypot(e.x, e.y);
            // A repeated point gives an edge of no length, whose normal would divide by zero.
            if (len < 1e-9) continue;
            const Pt n{-e.y / len, e.x / len};
            double pmin = 1e300, pmax = -1e300, qmin = 1e300, qmax = -1e300;
            for (const Pt& v : p) pmin = std::min(pmin, Dot(n, v)), pmax = std::max(pmax, Dot(n, v));
            for (const Pt& v : q) qmin = std::min(qmin, Dot(n, v)), qmax = std::max(qmax, Dot(n, v));
            // Touching counts as apart, or every pair of faces sharing a hinge would be reported.
            // With tol 0.002, spans 0..10 and 9.999..20 are apart since 10 <= 10.001, while 0..10
            // and 9.9..20 are not.
            if (pmax <= qmin + tol || qmax <= pmin + tol) return true;
        }
        return false;
    };
    return !separated(a, b) && !separated(b, a);
}

// Projects a onto the segment from p to q and clamps to its ends. For p (0,0), q (10,0) and a
// (13,4), t is 1.3, clamped to 1, and the distance is 5. A segment of no length is treated as the
// point p.
inline double SegmentDistance(Pt p, Pt q, Pt a) {
    const Pt d = Sub(q, p);
    const double len2 = Dot(d, d);
    const double t = len2 > 0 ? std::clamp(Dot(Sub(a, p), d) / len2, 0.0, 1.0) : 0.0;
    return Dist(a, {p.x + t * d.x, p.y + t * d.y});
}

// The least distance between two closed outlines that do not cross.
inline double PolylineGap(const std::vector<Pt>& a, const std::vector<Pt>& b) {
    // For outlines that do not cross, the least distance is reached at a corner of one of them, so
    // measuring corners against edges is enough, provided both directions are tried. An empty
    // outline leaves the huge starting value.
    double gap = 1e300;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<Pt>& from = pass ? b : a;
        const std::vector<Pt>& to = pass ? a : b;
        for (const Pt& v : from)
            for (size_t i = 0; i < to.size(); ++i)
                gap = std::min(gap, SegmentDistance(to[i], to[(i + 1) % to.size()], v));
    }
    return gap;
}

// Accepts either winding, so mirrored faces work too. The signs are strict: a point exactly on an
// edge is in neither of the faces that meet there.
inline bool InTriangle(const std::array<Pt, 3>& t, Pt p) {
    const double d0 = Cross(Sub(t[1], t[0]), Sub(p, t[0])), d1 = Cross(Sub(t[2], t[1]), Sub(p, t[1])),
                 d2 = Cross(Sub(t[0], t[2]), Sub(p, t[2]));
    return (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
}

// Even-odd rule: counts the sides crossed by a ray going right from p. Comparing with > on both
// ends counts a corner at the ray's height consistently and skips level sides, so the division
// never meets a zero height.
inline bool InPolygon(const std::vector<Pt>& poly, Pt p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

// Distance to the endless line through a and b, which must differ. For a point inside a triangle,
// the nearest of its three lines is also its nearest edge.
inline double LineDistance(Pt a, Pt b, Pt p) { return std::abs(Cross(Sub(b, a), Sub(p, a))) / Dist(a, b); }

// Disjoint sets over 0..n-1, used once for face corners and once for faces. A root can change with
// each Join, so roots should be used as map keys only after the joining is finished.
struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Points each visited node straight at the root, which keeps later lookups short.
    int Find(int x) { return parent[size_t(x)] == x ? x : parent[size_t(x)] = Find(parent[size_t(x)]); }
    void Join(int a, int b) { parent[size_t(Find(a))] = Find(b); }
};

// A seam label: its number, and after the dot the letter of the piece its other side is on.
inline std::pair<std::string, std::string> SeamParts(const std::string& text) {
    static const std::string dot = "\xC2\xB7";
    // The dot takes more than one byte, so the second part starts after dot.size() bytes. A text
    // of 12, the dot and B gives "12" and "B"; a plain "12" gives an empty second part.
    const size_t at = text.find(dot);
    if (at == std::string::npos) return {text, {}};
    return {text.substr(0, at), text.substr(at + dot.size())};
}

// False for an empty string, so a text that begins with the dot is not taken for a seam number.
inline bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
inline bool AllCapitals(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace fold_back_detail

// Every way the printed kit fails to fold into `solid` made of the triangle (a, b, c); empty when it folds.
inline std::vector<std::string> CheckFoldBack(const PrintedKit& kit, const Polyhedron& solid, int a, int b, int c,
                                              double tol = 2e-3) {
    using namespace fold_back_detail;
    // Messages gathered by all the stages below. The roles of fold lines and the seam numbers must
    // both be known before flaps are checked, and all gluing must be done before the surface is
    // counted.
    std::vector<std::string> bad;
    const double sides[3] = {double(a), double(b), double(c)};
    struct Ref {
        int Sheet, Face;
    };
    // Gives every face one index across all sheets; faceIndex is the way back from sheet and
    // position to that index.
    std::vector<Ref> faces;
    for (size_t s = 0; s < kit.Sheets.size(); ++s)
        for (size_t f = 0; f < kit.Sheets[s].Faces.size(); ++f) faces.push_back({int(s), int(f)});
    auto faceAt = [&](const Ref& r) -> const PrintedFace& { return kit.Sheets[size_t(r.Sheet)].Faces[size_t(r.Face)]; };
    std::map<std::pair<int, int>, int> faceIndex;
    for (size_t i = 0; i < faces.size(); ++i) faceIndex[{faces[i].Sheet, faces[i].Face}] = int(i);
    const int F = int(faces.size());
    // A wrong count is only noted. The loops below run over the F faces actually printed, so they
    // stay within range.
    if (F != solid.Faces)
        bad.push_back("faces printed " + std::to_string(F) + ", the solid has " + std::to_string(solid.Faces));

    // Congruent, turned as on the designed sheet, mirrored only where the solid needs it.
    int mirrored = 0;
    for (const Ref& r : faces) {
        const PrintedFace& f = faceAt(r);
        for (int e = 0; e < 3; ++e)
            if (std::abs(Dist(f.P[size_t(e)], f.P[size_t((e + 1) % 3)]) - sides[e]) > tol)
                bad.push_back("face side " + std::to_string(e) + " is " +
                              std::to_string(Dist(f.P[size_t(e)], f.P[size_t((e + 1) % 3)])));
        const double turn = Cross(Sub(f.P[1], f.P[0]), Sub(f.P[2], f.P[0]));
        // A face that is not mirrored must turn positively from P0 through P1 to P2, and a
        // mirrored one negatively; equality of the two flags therefore means a mismatch.
        if ((turn > 0) == f.Mirrored) bad.push_back("a face is printed the wrong way round");
        mirrored += f.Mirrored;
    }
    const int solidMirrored = int(std::count(solid.Mirrored.begin(), solid.Mirrored.end(), true));
    if (mirrored != solidMirrored)
        bad.push_back("mirrored faces " + std::to_string(mirrored) + ", wanted " + std::to_string(solidMirrored));

    // Inside the printable area, nothing on top of anything.
    const double x0 = kit.Left, y0 = kit.Top, x1 = kit.PaperW - kit.Right, y1 = kit.PaperH - kit.Bottom;
    auto inside = [&](Pt p) { return p.x >= x0 - tol && p.x <= x1 + tol && p.y >= y0 - tol && p.y <= y1 + tol; };
    for (const PrintedSheet& s : kit.Sheets) {
        // Faces and flaps are tested together, since both are paper: a flap may touch its face
        // along the hinge but may not cover it or any other shape on the sheet.
        std::vector<std::vector<Pt>> paper;
        for (const PrintedFace& f : s.Faces) paper.push_back({f.P.begin(), f.P.end()});
        for (const auto& f : s.Flaps) paper.push_back(f);
        for (const auto& p : paper)
            for (const Pt& q : p)
                if (!inside(q)) bad.push_back("a point lies outside the printable area");
        for (const auto& cut : s.Cuts)
            for (const Pt& q : cut)
                if (!inside(q)) bad.push_back("a cut lies outside the printable area");
        for (size_t i = 0; i < paper.size(); ++i)
            for (size_t j = i + 1; j < paper.size(); ++j)
                if (Overlap(paper[i], paper[j], tol)) bad.push_back("two shapes overlap on a sheet");
        // Each piece is cut on its own line: different pieces keep the gap between them.
        for (size_t i = 0; i < s.Cuts.size(); ++i)
            for (size_t j = i + 1; j < s.Cuts.size(); ++j)
                if (PolylineGap(s.Cuts[i], s.Cuts[j]) < double(kPieceGap) - tol)
                    bad.push_back("two pieces lie closer than " + std::to_string(double(kPieceGap)) + " mm");
    }

    // Which face edges each fold line is.
    auto sameEdge = [&](Pt p, Pt q, Pt r, Pt s) {
        // Compares the end points in both orders, because a fold line and the two faces beside it
        // need not run the same way.
        return (Dist(p, r) < tol && Dist(q, s) < tol) || (Dist(p, s) < tol && Dist(q, r) < tol);
    };
    std::map<std::array<int, 2>, int> edgeRole;  // (face, edge) -> 1 hinge, 2 flap hinge
    // One node for each corner of each face, numbered by node(): corner 2 of face 4 is 14. Once
    // all hinges and seams are joined, each remaining set is one corner of the folded surface.
    UnionFind corners{size_t(3 * F)};
    auto node = [](int face, int corner) { return 3 * face + corner; };
    auto glueAlong = [&](int f, int e, int g, int h) {
        // Coincident corners on paper are one corner of the solid.
        const PrintedFace &A = faceAt(faces[size_t(f)]), &B = faceAt(faces[size_t(g)]);
        // Tries all four pairs of end points and joins those that coincide, so the directions of
        // the two edges do not matter. This works only for edges that already lie together on one
        // sheet; seams are joined by direction instead.
        for (int i : {e, (e + 1) % 3})
            for (int j : {h, (h + 1) % 3})
                if (Dist(A.P[size_t(i)], B.P[size_t(j)]) < tol) corners.Join(node(f, i), node(g, j));
    };
    for (size_t s = 0; s < kit.Sheets.size(); ++s) {
        const PrintedSheet& sheet = kit.Sheets[s];
        for (const auto& fold : sheet.Folds) {
            // Collects the face edges under this fold, looking on its own sheet only, since
            // coordinates repeat from sheet to sheet. Two edges make a hinge between faces, one
            // means the fold carries a flap, and any other count is a fault.
            std::vector<std::array<int, 2>> on;
            for (size_t f = 0; f < sheet.Faces.size(); ++f)
                for (int e = 0; e < 3; ++e)
                    if (sameEdge(fold[0], fold[1], sheet.Faces[f].P[size_t(e)], sheet.Faces[f].P[size_t((e + 1) % 3)]))
                        on.push_back({faceIndex[{int(s), int(f)}], e});
            if (on.size() == 2) {
                edgeRole[on[0]] = edgeRole[on[1]] = 1;
                glueAlong(on[0][0], on[0][1], on[1][0], on[1][1]);
            } else if (on.size() == 1) {
                edgeRole[on[0]] = 2;
            } else {
                bad.push_back("a fold line lies on " + std::to_string(on.size()) + " face edges");
            }
        }
    }

    // Seam numbers: inside a face, beside one edge, parallel to it, tall enough; each names two edges.
    std::map<std::string, std::vector<std::array<int, 2>>> seams;
    // Edges that already carry a number; used to catch a second number on one edge and, later,
    // edges with neither a number nor a fold.
    std::set<std::array<int, 2>> numbered;
    std::map<std::array<int, 2>, std::string> otherPiece;  // the letter a seam's side names
    for (size_t s = 0; s < kit.Sheets.size(); ++s)
        for (const PrintedText& label : kit.Sheets[s].Texts) {
            const auto [number, other] = SeamParts(label.Text);
            // Piece letters and sheet places such as "1 / 3" fail this test and are left to the
            // later stages.
            if (!AllDigits(number) || (!other.empty() && !AllCapitals(other))) continue;
            PrintedText t = label;
            t.Text = number;
            int face = -1;
            for (size_t f = 0; f < kit.Sheets[s].Faces.size() && face < 0; ++f)
                if (InTriangle(kit.Sheets[s].Faces[f].P, t.Centre)) face = faceIndex[{int(s), int(f)}];
            if (face < 0) {
                bad.push_back("number " + t.Text + " lies in no face");
                continue;
            }
            const PrintedFace& f = faceAt(faces[size_t(face)]);
            // The number belongs to the edge nearest its centre, as a person reading the sheet
            // would take it.
            int edge = 0;
            double best = 1e300;
            for (int e = 0; e < 3; ++e) {
                const double d = LineDistance(f.P[size_t(e)], f.P[size_t((e + 1) % 3)], t.Centre);
                if (d < best) best = d, edge = e;
            }
            const Pt dir = Sub(f.P[size_t((edge + 1) % 3)], f.P[size_t(edge)]);
            const double along = std::atan2(dir.y, dir.x);
            // The sine vanishes both for equal and for opposite directions, so this checks only
            // that the lines are parallel. Which way up the number stands is settled by the next
            // check.
            if (std::abs(std::sin(t.Angle - along)) > 1e-3)
                bad.push_back("number " + t.Text + " is not parallel to its edge");
            // Read from inside its face: the glyphs' up (the baseline turned back a quarter on the
            // y-down page) points from the edge towards the face's third corner.
            const Pt up{std::sin(t.Angle), -std::cos(t.Angle)};
            const Pt mid{(f.P[size_t(edge)].x + f.P[size_t((edge + 1) % 3)].x) / 2,
                         (f.P[size_t(edge)].y + f.P[size_t((edge + 1) % 3)].y) / 2};
            // For an angle of 0, up is (0, -1), towards the top of the page, so the third corner
            // must lie above the edge.
            if (Dot(up, Sub(f.P[size_t((edge + 2) % 3)], mid)) <= 0)
                bad.push_back("number " + t.Text + " reads from outside its face");
            if (t.Height < 2.5 - 1e-9) bad.push_back("number " + t.Text + " is lower than 2.5 mm");
            seams[t.Text].push_back({face, edge});
            otherPiece[{face, edge}] = other;
            if (!numbered.insert({face, edge}).second) bad.push_back("an edge carries two numbers");
        }
    int flapCount = 0;
    // Counts flaps through the number on the edge they hang from, so a flap on either side of a
    // seam counts for that seam.
    std::map<std::string, int> flapsOfSeam;
    for (size_t s = 0; s < kit.Sheets.size(); ++s)
        for (const auto& flap : kit.Sheets[s].Flaps) {
            ++flapCount;
            bool found = false;
            for (size_t f = 0; f < kit.Sheets[s].Faces.size() && !found; ++f)
                for (int e = 0; e < 3 && !found; ++e) {
                    const auto& P = kit.Sheets[s].Faces[f].P;
                    // The flap's end points must be the ends of a whole face edge; a flap hinged
                    // on part of an edge finds no match.
                    if (!sameEdge(flap.front(), flap.back(), P[size_t(e)], P[size_t((e + 1) % 3)])) continue;
                    found = true;
                    const std::array<int, 2> key{faceIndex[{int(s), int(f)}], e};
                    if (edgeRole[key] != 2) bad.push_back("a flap's hinge is not printed as a fold");
                    for (const auto& [number, where] : seams)
                        if (std::find(where.begin(), where.end(), key) != where.end()) ++flapsOfSeam[number];
                }
            if (!found) bad.push_back("a flap hangs on no face edge");
        }
    for (const auto& [key, role] : edgeRole)
        if (role == 2 && !numbered.count(key)) bad.push_back("a flap hinge has no seam number");
    for (const auto& [number, where] : seams) {
        // Only a number found on exactly two edges can be glued. Others are skipped, which leaves
        // their edges open and usually brings further messages from the surface checks.
        if (where.size() != 2) {
            bad.push_back("number " + number + " names " + std::to_string(where.size()) + " edges");
            continue;
        }
        const PrintedFace &A = faceAt(faces[size_t(where[0][0])]), &B = faceAt(faces[size_t(where[1][0])]);
        const int e = where[0][1], h = where[1][1];
        if (std::abs(Dist(A.P[size_t(e)], A.P[size_t((e + 1) % 3)]) - Dist(B.P[size_t(h)], B.P[size_t((h + 1) % 3)])) >
            tol)
            bad.push_back("seam " + number + " joins edges of different lengths");
        // A hinge already joins its two faces, so a number on it would glue the same edge a second
        // time.
        if (edgeRole.count(where[0]) && edgeRole[where[0]] == 1) bad.push_back("seam " + number + " is on a hinge");
        // One flap per seam, on one side or the other: with none there is nothing to glue, and
        // with two they would meet in the same joint.
        if (kit.Flaps && flapsOfSeam[number] != 1)
            bad.push_back("seam " + number + " has " + std::to_string(flapsOfSeam[number]) + " flaps");
        // Glued the way round that keeps the printed sides outward: the edges run opposite ways.
        auto start = [&](const PrintedFace& P, int edge) { return P.Mirrored ? (edge + 1) % 3 : edge; };
        // A mirrored face runs its corners the other way round on the paper, so its start and end
        // swap.
        auto end = [&](const PrintedFace& P, int edge) { return P.Mirrored ? edge : (edge + 1) % 3; };
        // With e = 0 on A and h = 1 on B, both unmirrored, corner 0 of A meets corner 2 of B and
        // corner 1 meets corner 1. If B is mirrored, corner 0 of A meets corner 1 of B and corner
        // 1 meets corner 2.
        corners.Join(node(where[0][0], start(A, e)), node(where[1][0], end(B, h)));
        corners.Join(node(where[0][0], end(A, e)), node(where[1][0], start(B, h)));
    }
    if (!kit.Flaps && flapCount) bad.push_back("flaps printed with a flap width of 0");
    // Every edge needs a way to be closed: a hinge, a flap hinge or a seam number. A flap hinge
    // without a number was reported above.
    for (int f = 0; f < F; ++f)
        for (int e = 0; e < 3; ++e)
            if (!edgeRole.count({f, e}) && !numbered.count({f, e}))
                bad.push_back("a face edge is neither folded nor numbered");

    // The glued surface: closed, the solid's Euler characteristic, the solid's corners.
    std::map<std::pair<int, int>, int> edgeUse;
    for (int f = 0; f < F; ++f)
        for (int e = 0; e < 3; ++e) {
            const int u = corners.Find(node(f, e)), v = corners.Find(node(f, (e + 1) % 3));
            if (u == v) bad.push_back("an edge is glued to a point");
            // The smaller root goes first, so both faces of an edge reach the same key whichever
            // way they run along it. A closed surface uses each key exactly twice; a use of one is
            // an open edge.
            ++edgeUse[{std::min(u, v), std::max(u, v)}];
        }
    for (const auto& [e, n] : edgeUse)
        if (n != 2) bad.push_back("an edge of the glued surface is in " + std::to_string(n) + " faces");
    // For each glued corner, lists which of the triangle's corners 0, 1 and 2 meet there, and so
    // which angles.
    std::map<int, std::vector<int>> fans;
    for (int f = 0; f < F; ++f)
        for (int i = 0; i < 3; ++i) fans[corners.Find(node(f, i))].push_back(i);
    const int V = int(fans.size()), E = int(edgeUse.size());
    // A surface closed like a sphere gives 2, as a tetrahedron does with 4 - 6 + 4.
    if (V - E + F != 2) bad.push_back("V - E + F = " + std::to_string(V - E + F));
    // Sorted fans are compared as multisets because the glued corners and the solid's are numbered
    // differently. Four corners where 0, 1 and 2 meet match any four such corners, whatever their
    // indices.
    std::multiset<std::vector<int>> got, want;
    for (auto& [v, fan] : fans) {
        std::sort(fan.begin(), fan.end());
        got.insert(fan);
    }
    std::map<int, std::vector<int>> solidFans;
    for (const auto& face : solid.Corners)
        for (int i = 0; i < 3; ++i) solidFans[face[size_t(i)]].push_back(i);
    for (auto& [v, fan] : solidFans) {
        std::sort(fan.begin(), fan.end());
        want.insert(fan);
    }
    if (got != want) bad.push_back("the corners of the glued surface are not the solid's");

    // Pieces: hinge-joined faces; each has one cut path round exactly it and its flaps, and one letter.
    UnionFind pieces{size_t(F)};
    // edgeRole does not record which edge a hinge was paired with, so partners are found again by
    // position. The sheets must match first, as edges on different sheets can have the same
    // coordinates.
    for (const auto& [key, role] : edgeRole)
        if (role == 1)
            for (const auto& [other, r2] : edgeRole)
                if (r2 == 1 && other[0] != key[0] && faces[size_t(other[0])].Sheet == faces[size_t(key[0])].Sheet) {
                    const PrintedFace &A = faceAt(faces[size_t(key[0])]), &B = faceAt(faces[size_t(other[0])]);
                    if (sameEdge(A.P[size_t(key[1])], A.P[size_t((key[1] + 1) % 3)], B.P[size_t(other[1])],
                                 B.P[size_t((other[1] + 1) % 3)]))
                        pieces.Join(key[0], other[0]);
                }
    // Keyed by the root face of each piece. Every face adds to it, so its size is the number of
    // pieces; later lookups must use roots too, or they would add false pieces.
    std::map<int, double> pieceArea;
    std::map<int, int> pieceSheet;
    for (int f = 0; f < F; ++f) {
        const PrintedFace& P = faceAt(faces[size_t(f)]);
        pieceArea[pieces.Find(f)] += std::abs(Area({P.P.begin(), P.P.end()}));
        pieceSheet[pieces.Find(f)] = faces[size_t(f)].Sheet;
    }
    for (size_t s = 0; s < kit.Sheets.size(); ++s)
        for (const auto& flap : kit.Sheets[s].Flaps)
            for (size_t f = 0; f < kit.Sheets[s].Faces.size(); ++f)
                for (int e = 0; e < 3; ++e) {
                    const auto& P = kit.Sheets[s].Faces[f].P;
                    if (sameEdge(flap.front(), flap.back(), P[size_t(e)], P[size_t((e + 1) % 3)]))
                        pieceArea[pieces.Find(faceIndex[{int(s), int(f)}])] += std::abs(Area(flap));
                }
    size_t cutCount = 0;
    std::map<int, int> cutsOfPiece;
    for (size_t s = 0; s < kit.Sheets.size(); ++s)
        for (const auto& cut : kit.Sheets[s].Cuts) {
            ++cutCount;
            int owner = -1;
            for (size_t f = 0; f < kit.Sheets[s].Faces.size() && owner < 0; ++f) {
                const auto& P = kit.Sheets[s].Faces[f].P;
                // The centroid lies well inside its triangle, so the test is not disturbed by a
                // cut path that runs along the face's edges. The first face found inside names the
                // piece.
                const Pt centroid{(P[0].x + P[1].x + P[2].x) / 3, (P[0].y + P[1].y + P[2].y) / 3};
                if (InPolygon(cut, centroid)) owner = pieces.Find(faceIndex[{int(s), int(f)}]);
            }
            if (owner < 0) {
                bad.push_back("a cut path holds no face");
                continue;
            }
            ++cutsOfPiece[owner];
            // The allowance is a thousandth of the piece plus 0.05 mm2, so 2.05 mm2 for a piece of
            // 2000. Matching the area shows that the path neither leaves out a flap nor takes in
            // extra paper.
            if (std::abs(std::abs(Area(cut)) - pieceArea[owner]) > 1e-3 * pieceArea[owner] + 0.05)
                bad.push_back("a cut path encloses " + std::to_string(std::abs(Area(cut))) + " mm2, its piece " +
                              std::to_string(pieceArea[owner]) + " mm2");
        }
    if (cutCount != pieceArea.size())
        bad.push_back(std::to_string(cutCount) + " cut paths for " + std::to_string(pieceArea.size()) + " pieces");
    std::map<int, int> lettersOfPiece;
    std::map<int, std::string> letterOfPiece;
    // Shared by all sheets, since seam labels name pieces across the whole kit and a repeated
    // letter would be ambiguous.
    std::set<std::string> letters;
    for (size_t s = 0; s < kit.Sheets.size(); ++s)
        for (const PrintedText& t : kit.Sheets[s].Texts) {
            if (!AllCapitals(t.Text)) continue;
            if (!letters.insert(t.Text).second) bad.push_back("letter " + t.Text + " twice");
            for (size_t f = 0; f < kit.Sheets[s].Faces.size(); ++f)
                if (InTriangle(kit.Sheets[s].Faces[f].P, t.Centre)) {
                    ++lettersOfPiece[pieces.Find(faceIndex[{int(s), int(f)}])];
                    letterOfPiece[pieces.Find(faceIndex[{int(s), int(f)}])] = t.Text;
                }
        }
    // A seam between two pieces names, on each side, the piece of the other; within a piece, none.
    for (const auto& [number, where] : seams) {
        if (where.size() != 2) continue;
        for (int side = 0; side < 2; ++side) {
            const int here = pieces.Find(where[size_t(side)][0]), there = pieces.Find(where[size_t(1 - side)][0]);
            // If seam 12 joins pieces A and B, its label on A must name B and its label on B must
            // name A. A seam within one piece expects no letter.
            const std::string named = here == there ? std::string() : letterOfPiece[there];
            if (otherPiece[where[size_t(side)]] != named)
                bad.push_back("seam " + number + " names piece \"" + otherPiece[where[size_t(side)]] + "\", not \"" +
                              named + "\"");
        }
    }
    for (const auto& [piece, area] : pieceArea)
        if (lettersOfPiece[piece] != 1 || cutsOfPiece[piece] != 1)
            bad.push_back("a piece has " + std::to_string(lettersOfPiece[piece]) + " letters and " +
                          std::to_string(cutsOfPiece[piece]) + " cut paths");

    // Each sheet says where it stands.
    for (size_t s = 0; s < kit.Sheets.size(); ++s) {
        // The text must match exactly, spaces included: the second of three sheets needs "2 / 3".
        const std::string place = std::to_string(s + 1) + " / " + std::to_string(kit.Sheets.size());
        const auto& texts = kit.Sheets[s].Texts;
        if (std::none_of(texts.begin(), texts.end(), [&](const PrintedText& t) { return t.Text == place; }))
            bad.push_back("sheet " + std::to_string(s + 1) + " lacks \"" + place + "\"");
    }
    // Sorting brings equal messages together so that unique can drop the repeats. The result's
    // length is therefore the number of distinct messages, not of faults.
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    return bad;
}

}  // namespace vorinth::testing
