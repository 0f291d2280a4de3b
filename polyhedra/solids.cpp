#include "polyhedra/solids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

namespace vorinth {
namespace {

Vec3 operator+(Vec3 p, Vec3 q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
Vec3 operator-(Vec3 p, Vec3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
Vec3 operator*(Extended s, Vec3 p) { return {s * p.x, s * p.y, s * p.z}; }
Extended Dot(Vec3 p, Vec3 q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Vec3 Cross(Vec3 p, Vec3 q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }
Extended Norm(Vec3 p) { return std::sqrt(Dot(p, p)); }
Vec3 Unit(Vec3 p) { return (1 / Norm(p)) * p; }

constexpr Extended kPhi = 1.618033988749894848204586834365638118L;

using Face = std::vector<int32_t>;

// Faces of the convex hull of a few points, each listed counter-clockwise seen from outside.
// Points that share a face plane make one polygon.
std::vector<Face> HullFaces(const std::vector<Vec3>& p) {
    Extended size = 0;
    for (const Vec3& q : p) size = std::max(size, Norm(q));
    const Extended eps = 1e-12L * size;
    const int32_t n = static_cast<int32_t>(p.size());
    std::set<std::vector<int32_t>> seen;
    std::vector<Face> faces;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            for (int32_t k = j + 1; k < n; ++k) {
                const Vec3 cr = Cross(p[j] - p[i], p[k] - p[i]);
                if (Norm(cr) <= eps * size) continue;
                Vec3 nrm = Unit(cr);
                int32_t above = 0, below = 0;
                std::vector<int32_t> on;
                for (int32_t m = 0; m < n; ++m) {
                    const Extended d = Dot(nrm, p[m] - p[i]);
                    if (d > eps) ++above;
                    else if (d < -eps) ++below;
                    else on.push_back(m);
                }
                if (above && below) continue;
                if (above) nrm = -1 * nrm;
                if (!seen.insert(on).second) continue;
                Vec3 centre{};
                for (int32_t m : on) centre = centre + p[m];
                centre = (Extended(1) / on.size()) * centre;
                const Vec3 u = Unit(p[on[0]] - centre);
                const Vec3 v = Cross(nrm, u);
                std::sort(on.begin(), on.end(), [&](int32_t s, int32_t t) {
                    return std::atan2(Dot(p[s] - centre, v), Dot(p[s] - centre, u)) <
                           std::atan2(Dot(p[t] - centre, v), Dot(p[t] - centre, u));
                });
                faces.push_back(on);
            }
    return faces;
}

std::vector<Vec3> Scaled(std::vector<Vec3> p, Extended s) {
    for (Vec3& q : p) q = s * q;
    return p;
}

// Regular solids of edge 1, centred.
std::vector<Vec3> Tetrahedron() {
    return Scaled({{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}, 1 / std::sqrt(Extended(8)));
}
std::vector<Vec3> Cube() {
    std::vector<Vec3> p;
    for (int s : {-1, 1})
        for (int t : {-1, 1})
            for (int u : {-1, 1}) p.push_back({Extended(s) / 2, Extended(t) / 2, Extended(u) / 2});
    return p;
}
std::vector<Vec3> Octahedron() {
    const Extended r = 1 / std::sqrt(Extended(2));
    return {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
}
std::vector<Vec3> Icosahedron() {
    std::vector<Vec3> p;
    for (int s : {-1, 1})
        for (int t : {-1, 1}) {
            p.push_back({0, Extended(s), t * kPhi});
            p.push_back({Extended(s), t * kPhi, 0});
            p.push_back({t * kPhi, 0, Extended(s)});
        }
    return Scaled(p, 0.5L);
}
std::vector<Vec3> Dodecahedron() {
    std::vector<Vec3> p;
    for (int s : {-1, 1})
        for (int t : {-1, 1}) {
            for (int u : {-1, 1}) p.push_back({Extended(s), Extended(t), Extended(u)});
            p.push_back({0, s / kPhi, t * kPhi});
            p.push_back({s / kPhi, t * kPhi, 0});
            p.push_back({t * kPhi, 0, s / kPhi});
        }
    return Scaled(p, kPhi / 2);
}

// Equator a regular n-gon of side `base` in z = 0, apexes on the z axis; empty when it cannot close.
std::vector<Vec3> Bipyramid(int32_t n, Extended base, Extended leg) {
    const Extended r = base / (2 * std::sin(Pi / n));
    if (r >= leg) return {};
    const Extended h = std::sqrt(leg * leg - r * r);
    std::vector<Vec3> p{{0, 0, h}, {0, 0, -h}};
    for (int32_t i = 0; i < n; ++i) p.push_back({r * std::cos(2 * Pi * i / n), r * std::sin(2 * Pi * i / n), 0});
    return p;
}

// Edge 1. Top edge along x at +H, bottom edge along y at -H, and a skew ring of four between,
// as the solid's fourfold rotary reflection asks; one unknown left, found by bisection.
std::vector<Vec3> SnubDisphenoid() {
    auto solve = [](Extended u, Extended& w, Extended& h) {
        w = std::sqrt(1 - 2 * u * u) / 2;
        h = w + std::sqrt(0.75L - u * u);
        return (0.5L - u) * (0.5L - u) + (h + w) * (h + w) - 1;
    };
    Extended lo = 0, hi = 1 / std::sqrt(Extended(2)), w = 0, h = 0;
    for (int i = 0; i < 200; ++i) {
        const Extended mid = (lo + hi) / 2;
        (solve(mid, w, h) > 0 ? lo : hi) = mid;
    }
    const Extended u = (lo + hi) / 2;
    solve(u, w, h);
    return {{0.5L, 0, h}, {-0.5L, 0, h}, {0, 0.5L, -h}, {0, -0.5L, -h}, {0, u, w}, {0, -u, w}, {u, 0, -w}, {-u, 0, -w}};
}

std::vector<Vec3> TriaugmentedTriangularPrism() {
    std::vector<Vec3> p;
    const Extended r = 1 / std::sqrt(Extended(3));
    const Extended apex = r / 2 + 1 / std::sqrt(Extended(2));
    for (int k = 0; k < 3; ++k) {
        const Extended t = Pi / 2 + 2 * Pi * k / 3;
        p.push_back({r * std::cos(t), r * std::sin(t), 0.5L});
        p.push_back({r * std::cos(t), r * std::sin(t), -0.5L});
        p.push_back({apex * std::cos(t + Pi / 3), apex * std::sin(t + Pi / 3), 0});
    }
    return p;
}

std::vector<Vec3> GyroelongatedSquareBipyramid() {
    std::vector<Vec3> p;
    const Extended r = 1 / std::sqrt(Extended(2));
    const Extended h = std::pow(2.0L, -0.25L) / 2;
    for (int k = 0; k < 4; ++k) {
        p.push_back({r * std::cos(Pi * k / 2), r * std::sin(Pi * k / 2), -h});
        p.push_back({r * std::cos(Pi * k / 2 + Pi / 4), r * std::sin(Pi * k / 2 + Pi / 4), h});
    }
    p.push_back({0, 0, h + r});
    p.push_back({0, 0, -h - r});
    return p;
}

// The tetrahedron whose opposite edges are equal: AB = CD = a, AC = BD = b, AD = BC = c.
std::vector<Vec3> Disphenoid(Extended a, Extended b, Extended c) {
    const Extended x = std::sqrt((b * b + c * c - a * a) / 8);
    const Extended y = std::sqrt((a * a + c * c - b * b) / 8);
    const Extended z = std::sqrt((a * a + b * b - c * c) / 8);
    return {{x, y, z}, {x, -y, -z}, {-x, y, -z}, {-x, -y, z}};
}

struct Kleetope {
    std::vector<Vec3> Points;
    std::vector<Face> Triangles;
};

Vec3 Centre(const std::vector<Vec3>& p, const Face& f) {
    Vec3 centre{};
    for (int32_t i : f) centre = centre + p[i];
    return (Extended(1) / static_cast<Extended>(f.size())) * centre;
}

// A pyramid of lateral edge `leg` on every face of a regular solid of edge `base`; empty when the
// pyramids cannot stand.
Kleetope Augment(const std::vector<Vec3>& unitSolid, Extended base, Extended leg) {
    Kleetope k{Scaled(unitSolid, base), {}};
    for (const Face& f : HullFaces(k.Points)) {
        const Vec3 centre = Centre(k.Points, f);
        const Extended rf = Norm(k.Points[f[0]] - centre);
        if (rf >= leg) return {};
        const int32_t apex = static_cast<int32_t>(k.Points.size());
        k.Points.push_back(centre + std::sqrt(leg * leg - rf * rf) * Unit(centre));
        for (size_t i = 0; i < f.size(); ++i) k.Triangles.push_back({apex, f[i], f[(i + 1) % f.size()]});
    }
    return k;
}

Extended LineDistance(Vec3 p, Vec3 q) {
    const Vec3 d = q - p;
    return Norm(Cross(p, d)) / Norm(d);
}

// The pyramids' height on a unit-edge solid at which every edge touches one sphere: the Catalan
// solid, dual of the truncated regular one. The first root going up from flat pyramids.
Extended CatalanLeg(const std::vector<Vec3>& unitSolid) {
    const std::vector<Face> faces = HullFaces(unitSolid);
    const Face& f = faces.front();
    const Vec3 centre = Centre(unitSolid, f);
    const Vec3 v0 = unitSolid[f[0]], v1 = unitSolid[f[1]];
    const Extended edge = LineDistance(v0, v1);
    auto g = [&](Extended height) { return LineDistance(centre + height * Unit(centre), v0) - edge; };
    Extended lo = 0, hi = 0;
    for (int i = 1; i <= 100000; ++i) {
        hi = i * 1e-4L;
        if (g(hi) > 0) break;
        lo = hi;
    }
    for (int i = 0; i < 200; ++i) {
        const Extended mid = (lo + hi) / 2;
        (g(mid) > 0 ? hi : lo) = mid;
    }
    const Extended height = (lo + hi) / 2;
    return Norm(centre + height * Unit(centre) - v0);
}

// The legs on a unit-edge solid between which the pyramids stay strictly convex. Below the face's
// circumradius they cannot stand; above, the two pyramids over an edge of the solid lean past one
// plane: each face may rise from its base at most half the angle between neighbouring faces' normals.
std::pair<Extended, Extended> ConvexLegRange(const std::vector<Vec3>& unitSolid) {
    const std::vector<Face> faces = HullFaces(unitSolid);
    const Face& f = faces.front();
    const Vec3 centre = Centre(unitSolid, f);
    const Extended rf = Norm(unitSolid[f[0]] - centre);
    const Extended apothem = Norm(0.5L * (unitSolid[f[0]] + unitSolid[f[1]]) - centre);
    for (size_t g = 1; g < faces.size(); ++g) {
        const Face& h = faces[g];
        if (std::count(h.begin(), h.end(), f[0]) && std::count(h.begin(), h.end(), f[1])) {
            const Extended between =
                std::acos(std::clamp(Dot(Unit(centre), Unit(Centre(unitSolid, h))), Extended(-1), Extended(1)));
            const Extended rise = apothem * std::tan(between / 2);
            return {rf, std::sqrt(rf * rf + rise * rise)};
        }
    }
    throw std::logic_error("a regular solid without neighbouring faces");
}

struct CatalanShape {
    const char* Key;
    const char* Name;
    std::vector<Vec3> (*Base)();
};

const CatalanShape kCatalans[] = {
    {"triakis-tetrahedron", "三方四面体", Tetrahedron},   {"tetrakis-hexahedron", "四方六面体", Cube},
    {"triakis-octahedron", "三方八面体", Octahedron},     {"pentakis-dodecahedron", "五方十二面体", Dodecahedron},
    {"triakis-icosahedron", "三方二十面体", Icosahedron},
};

const std::vector<CatalanRatio>& Ratios() {
    static const std::vector<CatalanRatio> ratios = [] {
        std::vector<CatalanRatio> r;
        for (const CatalanShape& c : kCatalans) {
            const auto [lo, hi] = ConvexLegRange(c.Base());
            r.push_back({c.Key, CatalanLeg(c.Base()), lo, hi});
        }
        return r;
    }();
    return ratios;
}

// The largest change a side of t (ascending) needs to become the shape e (ascending) at the best
// scale; the scale goes to `scale`.
Extended MinimaxFit(const std::array<Extended, 3>& e, const std::array<Extended, 3>& t, Extended& scale) {
    auto worst = [&](Extended s) {
        Extended w = 0;
        for (int i = 0; i < 3; ++i) w = std::max(w, std::abs(s * e[i] - t[i]));
        return w;
    };
    // The maximum of three lines bottoms out where one of them is zero or two cross with opposite signs.
    Extended best = std::numeric_limits<Extended>::infinity();
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            const Extended s = (t[i] + t[j]) / (e[i] + e[j]);
            if (const Extended w = worst(s); w < best) best = w, scale = s;
        }
    return best;
}

// A scalene Catalan solid as the polar of its Archimedean dual, whose faces all touch the
// midsphere's concentric spheres: a vertex on the axis through each face, at a distance inverse to
// that face's plane. `axes` are the face directions, each with the circumradius of its face at
// edge 1; `r2` is the Archimedean solid's squared circumradius at edge 1.
struct ScaleneSolid {
    const char* Key;
    const char* Name;
    std::vector<Vec3> Points;  // longest edge 1
    std::vector<Face> Triangles;
    std::array<Extended, 3> Sides;
};

ScaleneSolid Polar(const char* key, const char* name, Extended r2,
                   const std::vector<std::pair<std::vector<Vec3>, Extended>>& axes, size_t faces) {
    ScaleneSolid s{key, name, {}, {}, {}};
    for (const auto& [dirs, rf] : axes)
        for (const Vec3& d : dirs) s.Points.push_back((1 / std::sqrt(r2 - rf * rf)) * Unit(d));
    s.Triangles = HullFaces(s.Points);
    if (s.Triangles.size() != faces) throw std::logic_error(std::string("polar of the wrong shape: ") + key);
    const Face& f = s.Triangles.front();
    for (int i = 0; i < 3; ++i) s.Sides[i] = Norm(s.Points[f[i]] - s.Points[f[(i + 1) % 3]]);
    std::sort(s.Sides.begin(), s.Sides.end());
    const Extended longest = s.Sides[2];
    s.Points = Scaled(std::move(s.Points), 1 / longest);
    for (Extended& e : s.Sides) e /= longest;
    return s;
}

std::vector<Vec3> FaceCentres(const std::vector<Vec3>& solid) {
    std::vector<Vec3> c;
    for (const Face& f : HullFaces(solid)) c.push_back(Centre(solid, f));
    return c;
}

std::vector<Vec3> EdgeMidpoints(const std::vector<Vec3>& unitSolid) {
    std::vector<Vec3> m;
    for (size_t i = 0; i < unitSolid.size(); ++i)
        for (size_t j = i + 1; j < unitSolid.size(); ++j)
            if (std::abs(Norm(unitSolid[i] - unitSolid[j]) - 1) < 1e-9L)
                m.push_back(0.5L * (unitSolid[i] + unitSolid[j]));
    return m;
}

const std::vector<ScaleneSolid>& Scalenes() {
    static const std::vector<ScaleneSolid> solids = [] {
        const Extended octagon = 1 / (2 * std::sin(Pi / 8)), decagon = 1 / (2 * std::sin(Pi / 10));
        const Extended square = 1 / std::sqrt(Extended(2));
        std::vector<ScaleneSolid> s;
        // Dual of the truncated cuboctahedron: squares on the cube's edge axes, hexagons on its
        // corner axes, octagons on its face axes.
        s.push_back(Polar("disdyakis-dodecahedron", "六方八面体", (13 + 6 * std::sqrt(Extended(2))) / 4,
                          {{EdgeMidpoints(Cube()), square}, {Cube(), 1}, {Octahedron(), octagon}}, 48));
        // Dual of the truncated icosidodecahedron: squares, hexagons and decagons on the two-, three-
        // and fivefold axes.
        s.push_back(Polar(
            "disdyakis-triacontahedron", "六方二十面体", (31 + 12 * std::sqrt(Extended(5))) / 4,
            {{EdgeMidpoints(Icosahedron()), square}, {FaceCentres(Icosahedron()), 1}, {Icosahedron(), decagon}}, 120));
        return s;
    }();
    return solids;
}

struct Labeling {
    Extended Tolerance = 0;  // mm an edge may differ from its side; 0 asks for exact
    bool AllowMirrored = false;
};

// The dihedral angles a caller wants; a solid with any outside is measured no further.
struct AngleRange {
    Extended Min = 0, Max = 180;
};

// Labels every face with the triangle's vertices and measures the solid. nullopt when the points
// are not strictly convex, some face does not match the triangle as the labeling allows, or some
// dihedral angle lies outside `wanted`; that last is checked before the costly part and sets
// `unwanted`.
std::optional<Polyhedron> Measure(const std::string& key, const std::string& name, std::vector<Vec3> points,
                                  const std::vector<Face>& triangles, Extended a, Extended b, Extended c,
                                  const Labeling& labeling, const AngleRange& wanted, bool* unwanted = nullptr) {
    Extended size = 0;
    for (const Vec3& q : points) size = std::max(size, Norm(q));
    const Extended eps = 1e-9L * size;
    const Extended tol = labeling.Tolerance > 0 ? labeling.Tolerance + eps : 1e-7L * size;
    const Extended sides[3] = {a, b, c};
    Polyhedron s;
    s.Key = key;
    s.Name = name;
    std::vector<Vec3> normals;
    std::vector<Extended> offsets;
    bool anyMirrored = false;
    for (const Face& f : triangles) {
        std::array<int32_t, 3> q{f[0], f[1], f[2]};
        Vec3 n = Cross(points[q[1]] - points[q[0]], points[q[2]] - points[q[0]]);
        if (Dot(n, points[q[0]] + points[q[1]] + points[q[2]]) < 0) {
            std::swap(q[1], q[2]);
            n = -1 * n;
        }
        n = Unit(n);
        // q runs counter-clockwise from outside; the page runs clockwise, its mirror image the other way.
        const std::array<int32_t, 3> cw{q[0], q[2], q[1]};
        Extended bestError = std::numeric_limits<Extended>::infinity();
        std::array<int32_t, 3> best{};
        bool bestMirrored = false;
        for (int m = 0; m < (labeling.AllowMirrored ? 2 : 1); ++m)
            for (int r = 0; r < 3; ++r) {
                const std::array<int32_t, 3>& o = m ? q : cw;
                const std::array<int32_t, 3> k{o[r], o[(r + 1) % 3], o[(r + 2) % 3]};
                Extended error = 0;
                for (int i = 0; i < 3; ++i)
                    error = std::max(error, std::abs(Norm(points[k[(i + 1) % 3]] - points[k[i]]) - sides[i]));
                if (error < bestError) bestError = error, best = k, bestMirrored = m == 1;
            }
        if (bestError > tol) return std::nullopt;
        s.Corners.push_back(best);
        s.Mirrored.push_back(bestMirrored);
        anyMirrored = anyMirrored || bestMirrored;
        normals.push_back(n);
        offsets.push_back(Dot(n, points[q[0]]));
    }
    if (!anyMirrored) s.Mirrored.clear();

    struct EdgeFaces {
        std::vector<size_t> Faces;
        int32_t Side = 0;
    };
    std::map<std::pair<int32_t, int32_t>, EdgeFaces> edges;
    for (size_t f = 0; f < s.Corners.size(); ++f)
        for (int i = 0; i < 3; ++i) {
            const int32_t u = s.Corners[f][i], v = s.Corners[f][(i + 1) % 3];
            EdgeFaces& e = edges[{std::min(u, v), std::max(u, v)}];
            e.Faces.push_back(f);
            e.Side = static_cast<int32_t>(std::lround(sides[i]));
        }
    std::vector<DihedralAngle> dihedral;
    for (const auto& [e, ef] : edges) {
        if (ef.Faces.size() != 2) throw std::logic_error("open solid " + key);
        const Extended cosine = std::clamp(Dot(normals[ef.Faces[0]], normals[ef.Faces[1]]), Extended(-1), Extended(1));
        dihedral.push_back({ef.Side, 180 - std::acos(cosine) * 180 / Pi});
    }
    std::sort(dihedral.begin(), dihedral.end(), [](const DihedralAngle& p, const DihedralAngle& q) {
        return p.EdgeMm != q.EdgeMm ? p.EdgeMm < q.EdgeMm : p.Deg < q.Deg;
    });
    Extended lowest = 180, highest = 0;
    for (const DihedralAngle& d : dihedral) {
        lowest = std::min(lowest, d.Deg);
        highest = std::max(highest, d.Deg);
        if (s.Dihedrals.empty() || s.Dihedrals.back().EdgeMm != d.EdgeMm || d.Deg - s.Dihedrals.back().Deg > 1e-6L)
            s.Dihedrals.push_back(d);
    }
    if (lowest < wanted.Min || highest > wanted.Max) {
        if (unwanted) *unwanted = true;
        return std::nullopt;
    }
    s.Flat = lowest < kFlatBelowDeg || highest > kFlatAboveDeg;
    std::vector<Extended> angles;
    angles.reserve(dihedral.size());
    for (const DihedralAngle& d : dihedral) angles.push_back(d.Deg);
    std::sort(angles.begin(), angles.end());
    for (Extended v : angles)
        if (s.DihedralDeg.empty() || v - s.DihedralDeg.back() > 1e-6L) s.DihedralDeg.push_back(v);

    // Strictly convex: every other vertex lies inside every face's plane. Faces times vertices is the
    // costly part of a plan with hundreds of faces; double is ample against a margin of 1e-9 of the size.
    std::vector<std::array<double, 3>> fast;
    fast.reserve(points.size());
    for (const Vec3& q : points) fast.push_back({double(q.x), double(q.y), double(q.z)});
    auto depth = [&](size_t f, size_t m) {  // how far point m lies inside face f's plane
        const Vec3& n = normals[f];
        return double(offsets[f]) - (double(n.x) * fast[m][0] + double(n.y) * fast[m][1] + double(n.z) * fast[m][2]);
    };
    for (size_t f = 0; f < s.Corners.size(); ++f) {
        const auto& k = s.Corners[f];
        for (size_t m = 0; m < points.size(); ++m)
            if (depth(f, m) < double(eps) && m != size_t(k[0]) && m != size_t(k[1]) && m != size_t(k[2]))
                return std::nullopt;
    }

    // The paper shell's centre of mass: its faces are alike, so the mean of their centroids. It
    // rests steadiest on the face whose plane lies nearest that centre.
    Vec3 mass{};
    for (const auto& k : s.Corners) mass = mass + (Extended(1) / 3) * (points[k[0]] + points[k[1]] + points[k[2]]);
    mass = (Extended(1) / static_cast<Extended>(s.Corners.size())) * mass;
    Extended nearest = std::numeric_limits<Extended>::infinity();
    for (size_t f = 0; f < normals.size(); ++f) nearest = std::min(nearest, offsets[f] - Dot(normals[f], mass));
    // Of faces equally near, the one it stands lowest on.
    double lowestStand = std::numeric_limits<double>::infinity();
    size_t base = 0;
    for (size_t f = 0; f < normals.size(); ++f) {
        if (offsets[f] - Dot(normals[f], mass) > nearest + eps) continue;
        double deepest = 0;
        for (size_t m = 0; m < points.size(); ++m) deepest = std::max(deepest, depth(f, m));
        if (deepest < lowestStand) lowestStand = deepest, base = f;
    }
    for (const Vec3& q : points) s.Height = std::max(s.Height, offsets[base] - Dot(normals[base], q));
    Extended closest = std::numeric_limits<Extended>::infinity();
    for (const Vec3& q : points) {
        s.Circumradius = std::max(s.Circumradius, Norm(q));
        closest = std::min(closest, Norm(q));
    }
    s.HasCircumsphere = s.Circumradius - closest < eps;
    std::vector<int32_t> degree(points.size(), 0);
    for (const auto& k : s.Corners)
        for (int32_t v : k) ++degree[v];
    std::map<int32_t, int32_t> byDegree;
    for (int32_t d : degree) ++byDegree[d];
    s.FacesAtVertex.assign(byDegree.begin(), byDegree.end());
    s.Faces = static_cast<int32_t>(triangles.size());
    s.Edges = static_cast<int32_t>(edges.size());
    s.Vertices = static_cast<int32_t>(points.size());
    s.Points = std::move(points);
    return s;
}

// Where the plan's solids go: true to carry on, false when the caller has what it wanted.
using Sink = std::function<bool(Polyhedron&&)>;

struct Planner {
    int32_t A, B, C;
    AngleRange Wanted;
    bool WithMirrored;
    const Sink& Out;
    bool Stopped = false;
    int32_t Unwanted = 0;  // solids that close but have a dihedral angle outside Wanted

    // As Measure, and when the faces come out mirrored, the solid's mirror image has them right.
    void Add(const std::string& key, const std::string& name, const std::vector<Vec3>& points,
             const std::vector<Face>& triangles, std::optional<Extended> catalanOff = std::nullopt,
             std::optional<SolidFamily> family = std::nullopt) {
        if (Stopped) return;
        bool unwanted = false;
        std::optional<Polyhedron> s = Measure(key, name, points, triangles, A, B, C, {}, Wanted, &unwanted);
        if (!s && !unwanted) {
            std::vector<Vec3> mirrored = points;
            for (Vec3& q : mirrored) q.x = -q.x;
            s = Measure(key, name, mirrored, triangles, A, B, C, {}, Wanted, &unwanted);
        }
        Unwanted += unwanted;
        if (!s) return;
        s->CatalanOff = catalanOff;
        s->Family = std::move(family);
        Stopped = !Out(std::move(*s));
    }
    void AddHull(const std::string& key, const std::string& name, const std::vector<Vec3>& points,
                 size_t expectedFaces) {
        const std::vector<Face> faces = HullFaces(points);
        if (faces.size() != expectedFaces) return;
        for (const Face& f : faces)
            if (f.size() != 3) return;
        Add(key, name, points, faces);
    }
};

std::vector<Face> BipyramidFaces(int32_t n) {
    std::vector<Face> f;
    for (int32_t i = 0; i < n; ++i) {
        f.push_back({0, 2 + i, 2 + (i + 1) % n});
        f.push_back({1, 2 + i, 2 + (i + 1) % n});
    }
    return f;
}

// Two regular n-gons of side `base` turned half a step against each other, joined by a band of 2n
// triangles with sides `leg`, and a pyramid of legs `leg` on each: 4n faces. Empty when the
// pyramids cannot stand, which is also where the bipyramid cannot close; the band always can then.
struct Gyroelongated {
    std::vector<Vec3> Points;
    std::vector<Face> Triangles;
};
Gyroelongated GyroelongatedBipyramid(int32_t n, Extended base, Extended leg) {
    const Extended r = base / (2 * std::sin(Pi / n));
    if (r >= leg) return {};
    const Extended step = 2 * r * std::sin(Pi / (2 * n));  // from a top corner to the bottom one below its edge
    const Extended half = std::sqrt(leg * leg - step * step) / 2;
    const Extended apex = half + std::sqrt(leg * leg - r * r);
    Gyroelongated g;
    g.Points = {{0, 0, apex}, {0, 0, -apex}};
    for (int32_t i = 0; i < n; ++i) {
        const Extended t = 2 * Pi * i / n, u = t + Pi / n;
        g.Points.push_back({r * std::cos(t), r * std::sin(t), half});
        g.Points.push_back({r * std::cos(u), r * std::sin(u), -half});
    }
    const auto top = [n](int32_t i) { return 2 + 2 * (i % n); };
    const auto bottom = [n](int32_t i) { return 3 + 2 * (i % n); };
    for (int32_t i = 0; i < n; ++i) {
        g.Triangles.push_back({0, top(i), top(i + 1)});
        g.Triangles.push_back({1, bottom(i), bottom(i + 1)});
        g.Triangles.push_back({top(i), top(i + 1), bottom(i)});
        g.Triangles.push_back({bottom(i), bottom(i + 1), top(i + 1)});
    }
    return g;
}

// 3 -> 三, 12 -> 十二, 125 -> 百二十五, as the names of polygons are written.
std::string Kanji(int32_t n) {
    static const char* digit[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::string s;
    for (const auto& [unit, name] : {std::pair{1000, "千"}, std::pair{100, "百"}, std::pair{10, "十"}}) {
        const int32_t d = n / unit % 10;
        if (d > 1) s += digit[d];
        if (d > 0) s += name;
    }
    return s + digit[n % 10];
}

bool IsAcute(Extended a, Extended b, Extended c) {
    return a * a + b * b > c * c && b * b + c * c > a * a && c * c + a * a > b * b;
}

// Legs and base of an isosceles triangle (legs == base when equilateral).
bool Isosceles(int32_t a, int32_t b, int32_t c, int32_t& leg, int32_t& base) {
    if (a == b) leg = a, base = c;
    else if (b == c) leg = b, base = a;
    else if (c == a) leg = c, base = b;
    else return false;
    return true;
}

void CheckSides(int32_t a, int32_t b, int32_t c) {
    if (a <= 0 || b <= 0 || c <= 0) throw std::invalid_argument("sides must be positive");
    if (a >= b + c || b >= c + a || c >= a + b) throw std::invalid_argument("the sides make no triangle");
}

// Every solid of the triangle with its dihedral angles in `wanted`, family by family, into `out`
// until it says stop; returns how many closed but had an angle outside.
int32_t Plan(int32_t a, int32_t b, int32_t c, const AngleRange& wanted, bool withMirrored, const Sink& out) {
    CheckSides(a, b, c);
    Planner p{a, b, c, wanted, withMirrored, out};
    int32_t leg = 0, base = 0;
    const bool isosceles = Isosceles(a, b, c, leg, base);
    if (a == b && b == c) {
        const Extended s = a;
        const auto solid = [&](const char* key, const char* name, std::vector<Vec3> unit, size_t faces) {
            p.AddHull(key, name, Scaled(std::move(unit), s), faces);
        };
        solid("tetrahedron", "正四面体", Tetrahedron(), 4);
        solid("triangular-bipyramid", "双三角錐", Bipyramid(3, 1, 1), 6);
        solid("octahedron", "正八面体", Octahedron(), 8);
        solid("pentagonal-bipyramid", "双五角錐", Bipyramid(5, 1, 1), 10);
        solid("snub-disphenoid", "スナブ・ダイスフェノイド", SnubDisphenoid(), 12);
        solid("triaugmented-triangular-prism", "三側錐三角柱", TriaugmentedTriangularPrism(), 14);
        solid("gyroelongated-square-bipyramid", "ねじれ双四角錐", GyroelongatedSquareBipyramid(), 16);
        solid("icosahedron", "正二十面体", Icosahedron(), 20);
    } else {
        if (IsAcute(a, b, c)) p.AddHull("disphenoid", "等面四面体", Disphenoid(a, b, c), 4);
        if (isosceles) {
            for (int32_t n = 3; !p.Stopped; ++n) {
                const std::vector<Vec3> q = Bipyramid(n, base, leg);
                if (q.empty()) break;
                p.Add("bipyramid-" + std::to_string(n), "双" + Kanji(n) + "角錐", q, BipyramidFaces(n), std::nullopt,
                      SolidFamily{"bipyramid", "双角錐", n});
            }
            // Three-sided, the band and its pyramids lie in the planes of an octahedron's faces; an
            // equilateral triangle makes only the two deltahedra above.
            for (int32_t n = 4; !p.Stopped; ++n) {
                const Gyroelongated g = GyroelongatedBipyramid(n, base, leg);
                if (g.Points.empty()) break;
                p.Add("gyroelongated-bipyramid-" + std::to_string(n), "ねじれ双" + Kanji(n) + "角錐", g.Points,
                      g.Triangles, std::nullopt, SolidFamily{"gyroelongated-bipyramid", "ねじれ双角錐", n});
            }
        }
    }
    if (isosceles) {
        const std::vector<CatalanRatio>& ratios = Ratios();
        for (size_t i = 0; i < ratios.size() && !p.Stopped; ++i) {
            const Extended r = ratios[i].LegOverBase;
            if (leg <= ratios[i].MinLegOverBase * base || leg >= ratios[i].MaxLegOverBase * base) continue;
            const Kleetope k = Augment(kCatalans[i].Base(), base, leg);
            if (k.Points.empty()) continue;
            // The best scale splits the mismatch evenly between legs and base.
            const Extended off = std::abs(leg - r * base) / (1 + r);
            p.Add(kCatalans[i].Key, kCatalans[i].Name, k.Points, k.Triangles,
                  off <= 0.5L ? std::optional<Extended>(off) : std::nullopt);
        }
    }
    if (withMirrored) {
        std::array<Extended, 3> t{Extended(a), Extended(b), Extended(c)};
        std::sort(t.begin(), t.end());
        for (const ScaleneSolid& s : Scalenes()) {
            if (p.Stopped) break;
            Extended scale = 0;
            const Extended off = MinimaxFit(s.Sides, t, scale);
            if (off > 0.5L) continue;
            bool unwanted = false;
            std::optional<Polyhedron> m =
                Measure(s.Key, s.Name, Scaled(s.Points, scale), s.Triangles, a, b, c, {off, true}, wanted, &unwanted);
            p.Unwanted += unwanted;
            if (!m) continue;
            m->CatalanOff = off;
            p.Stopped = !out(std::move(*m));
        }
    }
    return p.Unwanted;
}

}  // namespace

bool Polyhedron::NeedsMirroredFaces() const {
    return std::find(Mirrored.begin(), Mirrored.end(), true) != Mirrored.end();
}

bool Polyhedron::Sturdy() const {
    return !NeedsMirroredFaces() && !DihedralDeg.empty() && DihedralDeg.front() >= kSturdyMinDeg &&
           DihedralDeg.back() <= kSturdyMaxDeg;
}

std::vector<CatalanRatio> CatalanRatios() { return Ratios(); }

std::vector<ScaleneCatalan> ScaleneCatalans() {
    std::vector<ScaleneCatalan> r;
    for (const ScaleneSolid& s : Scalenes()) r.push_back({s.Key, static_cast<int32_t>(s.Triangles.size()), s.Sides});
    return r;
}

std::vector<Polyhedron> PlanPolyhedra(int32_t a, int32_t b, int32_t c) { return PlanPolyhedra(a, b, c, {}); }

std::vector<Polyhedron> PlanPolyhedra(int32_t a, int32_t b, int32_t c, const PlanOptions& options) {
    std::vector<Polyhedron> plan;
    const AngleRange wanted = options.IncludeFlat ? AngleRange{} : AngleRange{kFlatBelowDeg, kFlatAboveDeg};
    const int32_t flat = Plan(a, b, c, wanted, true, [&](Polyhedron&& s) {
        plan.push_back(std::move(s));
        return true;
    });
    if (options.FlatLeftOut) *options.FlatLeftOut = flat;
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Polyhedron& p, const Polyhedron& q) { return p.Faces < q.Faces; });
    return plan;
}

Extended MarginFromFlat(const Polyhedron& p) {
    if (p.DihedralDeg.empty()) return -std::numeric_limits<Extended>::infinity();
    return std::min(p.DihedralDeg.front() - kFlatBelowDeg, kFlatAboveDeg - p.DihedralDeg.back());
}

std::vector<PlanRow> FoldPlan(const std::vector<Polyhedron>& plan) {
    std::map<std::string, std::vector<size_t>> families;
    for (size_t i = 0; i < plan.size(); ++i)
        if (plan[i].Family) families[plan[i].Family->Key].push_back(i);
    std::vector<PlanRow> rows;
    std::set<std::string> placed;
    for (size_t i = 0; i < plan.size(); ++i) {
        const std::optional<SolidFamily>& family = plan[i].Family;
        if (!family || families[family->Key].size() < kFoldFamilyFrom) {
            rows.push_back(PlanRow{{i}, std::nullopt, 0, 0, i});
            continue;
        }
        if (!placed.insert(family->Key).second) continue;
        PlanRow row;
        row.Members = families[family->Key];
        row.Family = SolidFamily{family->Key, family->Name, 0};
        row.FirstN = row.LastN = family->N;
        row.Representative = row.Members.front();
        for (const size_t m : row.Members) {
            row.FirstN = std::min(row.FirstN, plan[m].Family->N);
            row.LastN = std::max(row.LastN, plan[m].Family->N);
            // Ties go to the fewer faces: fewer to cut and glue.
            if (MarginFromFlat(plan[m]) > MarginFromFlat(plan[row.Representative])) row.Representative = m;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string PlanRowKey(const std::vector<Polyhedron>& plan, const PlanRow& row) {
    if (!row.Family) return plan[row.Members.front()].Key;
    return row.Family->Key + "-" + std::to_string(row.FirstN) + ".." + std::to_string(row.LastN);
}

const Polyhedron* FindSolid(const std::vector<Polyhedron>& plan, const std::string& key) {
    for (const Polyhedron& p : plan)
        if (p.Key == key) return &p;
    return nullptr;
}

std::optional<Polyhedron> FirstSturdySolid(int32_t a, int32_t b, int32_t c) {
    std::optional<Polyhedron> first;
    Plan(a, b, c, {kSturdyMinDeg, kSturdyMaxDeg}, false, [&](Polyhedron&& s) {
        first = std::move(s);
        return false;
    });
    return first;
}

std::optional<NearestTriangle> NearestSturdyTriangle(int32_t a, int32_t b, int32_t c, int32_t minSide,
                                                     int32_t maxSide) {
    CheckSides(a, b, c);
    auto sturdy = [&](const TriangleSides& t) -> std::optional<Polyhedron> {
        for (int32_t v : {t.A, t.B, t.C})
            if (v < minSide || v > maxSide) return std::nullopt;
        if (t.A >= t.B + t.C || t.B >= t.C + t.A || t.C >= t.A + t.B) return std::nullopt;
        return FirstSturdySolid(t.A, t.B, t.C);
    };
    // Rings of growing total change; the box of allowed sides is never farther than 3 * maxSide.
    const int32_t reach = 3 * std::max({maxSide, a, b, c});
    for (int32_t total = 0; total <= reach; ++total) {
        std::optional<NearestTriangle> best;
        int32_t bestLargest = 0;
        for (int32_t da = -total; da <= total; ++da) {
            const int32_t left = total - std::abs(da);
            for (int32_t db = -left; db <= left; ++db) {
                const int32_t dcAbs = left - std::abs(db);
                for (int32_t dc : {-dcAbs, dcAbs}) {
                    const TriangleSides t{a + da, b + db, c + dc};
                    const int32_t largest = std::max({std::abs(da), std::abs(db), dcAbs});
                    if (!best || largest < bestLargest)
                        if (const auto s = sturdy(t)) best = NearestTriangle{t, s->Key, s->Name}, bestLargest = largest;
                    if (dcAbs == 0) break;
                }
            }
        }
        if (best) return best;
    }
    return std::nullopt;
}

std::optional<int32_t> SheetsNeeded(int32_t faces, int32_t facesPerSheet) {
    if (facesPerSheet <= 0) return std::nullopt;
    return (faces + facesPerSheet - 1) / facesPerSheet;
}

std::array<TSglPoint, 3> FaceImageCorners(const TTriangle& t, int32_t w) {
    float minX = t[0].x, maxX = t[0].x, minY = t[0].y;
    for (const TSglPoint& p : t) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
    }
    const float s = maxX > minX ? static_cast<float>(w) / (maxX - minX) : 0.0f;
    std::array<TSglPoint, 3> corners;
    for (int i = 0; i < 3; ++i) corners[i] = {s * (t[i].x - minX), s * (t[i].y - minY)};
    return corners;
}

std::string FormatPlanTable(int32_t a, int32_t b, int32_t c, const std::vector<Polyhedron>& plan, int32_t facesPerSheet,
                            int32_t flatHidden, bool foldFamilies, const std::vector<int32_t>& kitSheets) {
    char line[1024];
    std::string out;
    // Where the sheet's rows hold no face, the sheets are the kit's, which turns each face to fit.
    const bool kitSheetsShown = facesPerSheet <= 0 && kitSheets.size() == plan.size() && !plan.empty();
    const auto sheetsOf = [&](const Polyhedron& p) -> std::optional<int32_t> {
        if (!kitSheetsShown) return SheetsNeeded(p.Faces, facesPerSheet);
        const int32_t kit = kitSheets[static_cast<size_t>(&p - plan.data())];
        return kit > 0 ? std::optional<int32_t>(kit) : std::nullopt;
    };
    if (facesPerSheet > 0)
        std::snprintf(line, sizeof line, "Triangle %d, %d, %d mm, %d %s per sheet\n", a, b, c, facesPerSheet,
                      facesPerSheet == 1 ? "face" : "faces");
    else std::snprintf(line, sizeof line, "Triangle %d, %d, %d mm\n", a, b, c);
    out += line;
    const std::string hidden = flatHidden > 0
                                   ? std::to_string(flatHidden) + " flat " + (flatHidden == 1 ? "solid" : "solids") +
                                         " left out; --all lists them"
                                   : std::string();
    if (plan.empty()) {
        out += "It closes no sturdy convex solid" + (hidden.empty() ? "" : " (" + hidden + ")") + ".";
        if (const auto t = NearestSturdyTriangle(a, b, c))
            std::snprintf(line, sizeof line, " Nearest triangle that does: %d, %d, %d mm (%s)\n", t->Sides.A,
                          t->Sides.B, t->Sides.C, t->Key.c_str());
        else std::snprintf(line, sizeof line, "\n");
        out += line;
        return out;
    }
    std::snprintf(line, sizeof line, "%-31s %7s %7s %8s %6s %8s %8s %7s %-12s %-10s  %s\n", "name", "faces", "edges",
                  "vertices", "sheets", "height", "radius", "catalan", "per-vertex", "notes",
                  "dihedral angles (edge mm:deg)");
    out += line;
    bool farthest = false;
    const auto solidLine = [&](const Polyhedron& p) {
        const std::optional<int32_t> sheets = sheetsOf(p);
        const std::string sheetText = sheets ? std::to_string(*sheets) : "-";
        char off[32] = "-";
        if (p.CatalanOff) std::snprintf(off, sizeof off, "%.2Lf", *p.CatalanOff);
        char radius[32];
        std::snprintf(radius, sizeof radius, "%.2Lf%s", p.Circumradius, p.HasCircumsphere ? "" : "*");
        farthest = farthest || !p.HasCircumsphere;
        std::string perVertex;
        for (const auto& [faces, count] : p.FacesAtVertex)
            perVertex += (perVertex.empty() ? "" : ",") + std::to_string(faces) +
                         (p.FacesAtVertex.size() > 1 ? "x" + std::to_string(count) : std::string());
        std::string notes;
        if (p.Flat) notes = "flat";
        if (p.NeedsMirroredFaces()) {
            const auto mirrored = std::count(p.Mirrored.begin(), p.Mirrored.end(), true);
            notes += (notes.empty() ? "" : ",") + std::to_string(mirrored) + "-mirrored";
        }
        if (notes.empty()) notes = "-";
        std::string angles;
        for (const DihedralAngle& d : p.Dihedrals) {
            char v[48];
            std::snprintf(v, sizeof v, "%s%d:%.2Lf", angles.empty() ? "" : " ", d.EdgeMm, d.Deg);
            angles += v;
        }
        std::snprintf(line, sizeof line, "%-31s %7d %7d %8d %6s %8.2Lf %8s %7s %-12s %-10s  %s\n", p.Key.c_str(),
                      p.Faces, p.Edges, p.Vertices, sheetText.c_str(), p.Height, radius, off, perVertex.c_str(),
                      notes.c_str(), angles.c_str());
        out += line;
    };
    // A family's line gives each count as the range over its members, and each edge's dihedral
    // angles from the lowest to the highest; --members lists them one by one.
    const auto familyLine = [&](const PlanRow& row) {
        const auto range = [](int32_t lo, int32_t hi) {
            return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
        };
        int32_t faces[2] = {INT32_MAX, 0}, edges[2] = {INT32_MAX, 0}, vertices[2] = {INT32_MAX, 0};
        int32_t sheets[2] = {INT32_MAX, 0};
        bool sheetsKnown = true;
        int32_t flat = 0;
        std::map<int32_t, std::pair<Extended, Extended>> angles;
        for (const size_t m : row.Members) {
            const Polyhedron& p = plan[m];
            faces[0] = std::min(faces[0], p.Faces), faces[1] = std::max(faces[1], p.Faces);
            edges[0] = std::min(edges[0], p.Edges), edges[1] = std::max(edges[1], p.Edges);
            vertices[0] = std::min(vertices[0], p.Vertices), vertices[1] = std::max(vertices[1], p.Vertices);
            const std::optional<int32_t> s = sheetsOf(p);
            if (s) sheets[0] = std::min(sheets[0], *s), sheets[1] = std::max(sheets[1], *s);
            sheetsKnown = sheetsKnown && s;
            flat += p.Flat;
            for (const DihedralAngle& d : p.Dihedrals) {
                const auto [it, fresh] = angles.try_emplace(d.EdgeMm, d.Deg, d.Deg);
                if (!fresh) it->second = {std::min(it->second.first, d.Deg), std::max(it->second.second, d.Deg)};
            }
        }
        std::string angleText;
        for (const auto& [edge, lohi] : angles) {
            char v[80];
            std::snprintf(v, sizeof v, "%s%d:%.2Lf-%.2Lf", angleText.empty() ? "" : " ", edge, lohi.first, lohi.second);
            angleText += v;
        }
        const std::string name = PlanRowKey(plan, row);
        std::string notes = std::to_string(row.Members.size()) + " solids";
        if (flat > 0) notes += "," + std::to_string(flat) + "-flat";
        std::snprintf(line, sizeof line, "%-31s %7s %7s %8s %6s %8s %8s %7s %-12s %-10s  %s\n", name.c_str(),
                      range(faces[0], faces[1]).c_str(), range(edges[0], edges[1]).c_str(),
                      range(vertices[0], vertices[1]).c_str(), sheetsKnown ? range(sheets[0], sheets[1]).c_str() : "-",
                      "-", "-", "-", "-", notes.c_str(), angleText.c_str());
        out += line;
    };
    bool folded = false;
    if (foldFamilies) {
        for (const PlanRow& row : FoldPlan(plan)) {
            if (row.Family) familyLine(row), folded = true;
            else solidLine(plan[row.Members.front()]);
        }
    } else {
        for (const Polyhedron& p : plan) solidLine(p);
    }
    out += "\nheight: standing on its steadiest face. radius: of the circumscribed sphere";
    out += farthest ? "; * no sphere passes all vertices: the farthest vertex from the centre.\n" : ".\n";
    if (kitSheetsShown) out += "sheets: of the solid's kit (--kit), which turns each face to fit the page.\n";
    out += "catalan: mm the sides are off a Catalan solid's proportions, where within 0.5.";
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

}  // namespace vorinth
