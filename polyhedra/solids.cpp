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

// A solid whose vertices lie on the axes of a point group, one orbit of axes for each of three
// kinds of vertex, and whose faces are one orbit of triangles with a vertex of each kind. Every
// such solid of the same group and combinatorics differs only in how far each kind lies from the
// centre, so these three distances are all a triangle has to solve for.
struct OrbitShape {
    std::string Key, Name;
    std::vector<Vec3> Directions;  // unit
    std::vector<int32_t> Kind;     // 0 where most faces meet, then 1, then 2
    std::vector<Face> Triangles;   // the first has its corners of kinds 0, 1, 2 in that order
    // The Catalan solid's edge lengths between kinds 0-1, 0-2 and 1-2, or none when kinds 0 and 1
    // are alike (the two sets of threefold axes of the tetrahedron).
    std::optional<std::array<Extended, 3>> Catalan;
};

// The shape from orbits of axes, each with the distance of its vertices on one convex member.
OrbitShape MakeOrbitShape(std::string key, std::string name,
                          const std::vector<std::pair<std::vector<Vec3>, Extended>>& orbits, size_t faces,
                          bool catalan) {
    OrbitShape s{std::move(key), std::move(name), {}, {}, {}, std::nullopt};
    std::vector<Vec3> points;
    for (size_t k = 0; k < orbits.size(); ++k)
        for (const Vec3& d : orbits[k].first) {
            s.Directions.push_back(Unit(d));
            s.Kind.push_back(static_cast<int32_t>(k));
            points.push_back(orbits[k].second * Unit(d));
        }
    s.Triangles = HullFaces(points);
    if (s.Triangles.size() != faces) throw std::logic_error("orbit shape of the wrong shape: " + s.Key);
    for (Face& f : s.Triangles) {
        if (f.size() != 3) throw std::logic_error("orbit shape with a face not a triangle: " + s.Key);
        std::array<int32_t, 3> byKind{-1, -1, -1};
        for (const int32_t v : f) byKind[s.Kind[v]] = v;
        if (std::count(byKind.begin(), byKind.end(), -1)) throw std::logic_error("orbit shape face: " + s.Key);
        f = {byKind[0], byKind[1], byKind[2]};
    }
    if (catalan) {
        const Face& f = s.Triangles.front();
        s.Catalan = std::array<Extended, 3>{Norm(points[f[0]] - points[f[1]]), Norm(points[f[0]] - points[f[2]]),
                                            Norm(points[f[1]] - points[f[2]])};
    }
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

// The hexakis tetrahedron and the two disdyakis solids. The disdyakis ones are given by their
// Catalan members, polars of Archimedean solids whose faces all touch one sphere: a vertex on
// the axis through each face, at a distance inverse to that face's plane.
const std::vector<OrbitShape>& OrbitShapes() {
    static const std::vector<OrbitShape> shapes = [] {
        const auto polar = [](Extended r2, Extended rf) { return 1 / std::sqrt(r2 - rf * rf); };
        const Extended octagon = 1 / (2 * std::sin(Pi / 8)), decagon = 1 / (2 * std::sin(Pi / 10));
        const Extended square = 1 / std::sqrt(Extended(2));
        std::vector<Vec3> other = Tetrahedron();
        for (Vec3& v : other) v = -1 * v;
        std::vector<OrbitShape> s;
        // The cube's corners, alternately at two distances, with a pyramid on each face.
        s.push_back(MakeOrbitShape("hexakis-tetrahedron", "六方四面体",
                                   {{Tetrahedron(), 0.87L}, {other, 0.9L}, {Octahedron(), 0.75L}}, 24, false));
        // Truncated cuboctahedron: octagons on the fourfold axes, hexagons on the threefold, squares
        // on the twofold.
        const Extended cuboctahedral = (13 + 6 * std::sqrt(Extended(2))) / 4;
        s.push_back(MakeOrbitShape("disdyakis-dodecahedron", "六方八面体",
                                   {{Octahedron(), polar(cuboctahedral, octagon)},
                                    {Cube(), polar(cuboctahedral, 1)},
                                    {EdgeMidpoints(Cube()), polar(cuboctahedral, square)}},
                                   48, true));
        // Truncated icosidodecahedron: decagons, hexagons and squares on the five-, three- and twofold.
        const Extended icosidodecahedral = (31 + 12 * std::sqrt(Extended(5))) / 4;
        s.push_back(MakeOrbitShape("disdyakis-triacontahedron", "六方二十面体",
                                   {{Icosahedron(), polar(icosidodecahedral, decagon)},
                                    {FaceCentres(Icosahedron()), polar(icosidodecahedral, 1)},
                                    {EdgeMidpoints(Icosahedron()), polar(icosidodecahedral, square)}},
                                   120, true));
        return s;
    }();
    return shapes;
}

// Points at distances x, y, z > 0 along the unit rays u, v, w with |xu - yv| = l[0],
// |xu - zw| = l[1] and |yv - zw| = l[2]: every solution. y and z follow from x on one of two
// branches each; the gap in the third distance is bracketed on a grid in x and bisected.
std::vector<std::array<Extended, 3>> SolveOnRays(Vec3 u, Vec3 v, Vec3 w, const std::array<Extended, 3>& l) {
    const Extended cuv = Dot(u, v), cuw = Dot(u, w), cvw = Dot(v, w);
    const Extended suv = std::sqrt(1 - cuv * cuv), suw = std::sqrt(1 - cuw * cuw);
    const Extended xMax = std::min(l[0] / suv, l[1] / suw);
    std::vector<std::array<Extended, 3>> found;
    for (const int sy : {1, -1})
        for (const int sz : {1, -1}) {
            // x = xMax sin(t): steps shrink where a branch turns back at xMax.
            const auto at = [&](Extended t, std::array<Extended, 3>& xyz) {
                const Extended x = xMax * std::sin(t);
                const Extended y = x * cuv + sy * std::sqrt(std::max(Extended(0), l[0] * l[0] - x * x * suv * suv));
                const Extended z = x * cuw + sz * std::sqrt(std::max(Extended(0), l[1] * l[1] - x * x * suw * suw));
                xyz = {x, y, z};
                return y * y + z * z - 2 * y * z * cvw - l[2] * l[2];
            };
            constexpr int kSteps = 256;
            std::array<Extended, 3> xyz{};
            Extended t0 = 0, f0 = at(0, xyz);
            for (int k = 1; k <= kSteps; ++k) {
                const Extended t1 = Pi / 2 * k / kSteps;
                const Extended f1 = at(t1, xyz);
                if (f0 == 0 || (f0 < 0) != (f1 < 0)) {
                    Extended lo = t0, hi = t1, flo = f0;
                    if (f0 != 0)
                        for (int i = 0; i < 100 && lo < hi; ++i) {
                            const Extended mid = (lo + hi) / 2;
                            if (mid <= lo || mid >= hi) break;
                            const Extended fm = at(mid, xyz);
                            if ((fm < 0) == (flo < 0)) lo = mid, flo = fm;
                            else hi = mid;
                        }
                    at(lo, xyz);
                    if (xyz[0] > 0 && xyz[1] > 0 && xyz[2] > 0) found.push_back(xyz);
                }
                t0 = t1, f0 = f1;
            }
        }
    // The branches meet at xMax, where one root may be found twice.
    std::sort(found.begin(), found.end());
    std::vector<std::array<Extended, 3>> roots;
    const Extended close = 1e-9L * std::max({l[0], l[1], l[2]});
    for (const auto& r : found)
        if (roots.empty() ||
            std::abs(r[0] - roots.back()[0]) + std::abs(r[1] - roots.back()[1]) + std::abs(r[2] - roots.back()[2]) >
                close)
            roots.push_back(r);
    return roots;
}

// The largest change a side of t needs to become the shape e, side for side, at the best scale;
// the scale goes to `scale`.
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

struct Labeling {
    Extended Tolerance = 0;  // mm an edge may differ from its side; 0 asks for exact
    bool AllowMirrored = false;
    // Every face is carried onto every other by a symmetry of the points, and the caller has seen
    // every point inside the first face's plane: the solid is convex, and every face stands alike.
    bool FaceTransitive = false;
};

// The dihedral angles a caller wants; a solid with any outside is measured no further.
struct AngleRange {
    Extended Min = 0, Max = 180;
};

// Each face's outward unit normal and its plane's distance from the centre.
struct FacePlanes {
    std::vector<Vec3> Normals;
    std::vector<Extended> Offsets;
    // How far point q lies inside face f's plane, in double: faces times points is the costly part
    // of a plan with hundreds of faces, and double is ample against a margin of 1e-9 of the size.
    double Depth(size_t f, const std::array<double, 3>& q) const {
        const Vec3& n = Normals[f];
        return double(Offsets[f]) - (double(n.x) * q[0] + double(n.y) * q[1] + double(n.z) * q[2]);
    }
};

// Gives every face the triangle's corners in the page's order (clockwise; a mirrored face the other
// way) and its plane; false when some face differs from the triangle by more than `tol`.
bool LabelFaces(const std::vector<Vec3>& points, const std::vector<Face>& triangles, const Extended (&sides)[3],
                bool allowMirrored, Extended tol, Polyhedron& s, FacePlanes& planes) {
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
        // A face that fits as printed is never called mirrored, as an isosceles one would be by a hair.
        for (int m = 0; m < (allowMirrored ? 2 : 1) && bestError > tol; ++m)
            for (int r = 0; r < 3; ++r) {
                const std::array<int32_t, 3>& o = m ? q : cw;
                const std::array<int32_t, 3> k{o[r], o[(r + 1) % 3], o[(r + 2) % 3]};
                Extended error = 0;
                for (int i = 0; i < 3; ++i)
                    error = std::max(error, std::abs(Norm(points[k[(i + 1) % 3]] - points[k[i]]) - sides[i]));
                if (error < bestError) bestError = error, best = k, bestMirrored = m == 1;
            }
        if (bestError > tol) return false;
        s.Corners.push_back(best);
        s.Mirrored.push_back(bestMirrored);
        anyMirrored = anyMirrored || bestMirrored;
        planes.Normals.push_back(n);
        planes.Offsets.push_back(Dot(n, points[q[0]]));
    }
    if (!anyMirrored) s.Mirrored.clear();
    return true;
}

// Every edge once, with its side in whole millimetres and its dihedral angle, by side, then angle;
// `edgeCount` gets how many edges there are.
std::vector<DihedralAngle> EdgeAngles(const Polyhedron& s, const FacePlanes& planes, const Extended (&sides)[3],
                                      int32_t& edgeCount) {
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
        if (ef.Faces.size() != 2) throw std::logic_error("open solid " + s.Key);
        const Extended cosine =
            std::clamp(Dot(planes.Normals[ef.Faces[0]], planes.Normals[ef.Faces[1]]), Extended(-1), Extended(1));
        dihedral.push_back({ef.Side, 180 - std::acos(cosine) * 180 / Pi});
    }
    std::sort(dihedral.begin(), dihedral.end(), [](const DihedralAngle& p, const DihedralAngle& q) {
        return p.EdgeMm != q.EdgeMm ? p.EdgeMm < q.EdgeMm : p.Deg < q.Deg;
    });
    edgeCount = static_cast<int32_t>(edges.size());
    return dihedral;
}

// The distinct angles, with and without their edges, and whether the solid is flat; false when an
// angle lies outside `wanted`.
bool TakeAngles(const std::vector<DihedralAngle>& dihedral, const AngleRange& wanted, Polyhedron& s) {
    Extended lowest = 180, highest = 0;
    for (const DihedralAngle& d : dihedral) {
        lowest = std::min(lowest, d.Deg);
        highest = std::max(highest, d.Deg);
        if (s.Dihedrals.empty() || s.Dihedrals.back().EdgeMm != d.EdgeMm || d.Deg - s.Dihedrals.back().Deg > 1e-6L)
            s.Dihedrals.push_back(d);
    }
    if (lowest < wanted.Min || highest > wanted.Max) return false;
    s.Flat = lowest < kFlatBelowDeg || highest > kFlatAboveDeg;
    std::vector<Extended> angles;
    angles.reserve(dihedral.size());
    for (const DihedralAngle& d : dihedral) angles.push_back(d.Deg);
    std::sort(angles.begin(), angles.end());
    for (Extended v : angles)
        if (s.DihedralDeg.empty() || v - s.DihedralDeg.back() > 1e-6L) s.DihedralDeg.push_back(v);
    return true;
}

// Strictly convex: every other point lies inside every face's plane by more than eps.
bool StrictlyConvex(const Polyhedron& s, const FacePlanes& planes, const std::vector<std::array<double, 3>>& points,
                    Extended eps) {
    for (size_t f = 0; f < s.Corners.size(); ++f) {
        const auto& k = s.Corners[f];
        for (size_t m = 0; m < points.size(); ++m)
            if (planes.Depth(f, points[m]) < double(eps) && m != size_t(k[0]) && m != size_t(k[1]) && m != size_t(k[2]))
                return false;
    }
    return true;
}

// Its height standing on the face it rests steadiest on: the paper shell's centre of mass is the mean
// of the faces' centroids, as they are alike, and it rests on the face whose plane lies nearest it;
// of faces equally near, the one it stands lowest on. Only the first face needs a look when every
// face stands alike.
Extended StandingHeight(const std::vector<Vec3>& points, const Polyhedron& s, const FacePlanes& planes,
                        const std::vector<std::array<double, 3>>& fast, Extended eps, bool faceTransitive) {
    Vec3 mass{};
    for (const auto& k : s.Corners) mass = mass + (Extended(1) / 3) * (points[k[0]] + points[k[1]] + points[k[2]]);
    mass = (Extended(1) / static_cast<Extended>(s.Corners.size())) * mass;
    const auto& normals = planes.Normals;
    const auto& offsets = planes.Offsets;
    Extended nearest = std::numeric_limits<Extended>::infinity();
    for (size_t f = 0; f < normals.size(); ++f) nearest = std::min(nearest, offsets[f] - Dot(normals[f], mass));
    double lowestStand = std::numeric_limits<double>::infinity();
    size_t base = 0;
    for (size_t f = 0; f < (faceTransitive ? 1 : normals.size()); ++f) {
        if (offsets[f] - Dot(normals[f], mass) > nearest + eps) continue;
        double deepest = 0;
        for (const auto& q : fast) deepest = std::max(deepest, planes.Depth(f, q));
        if (deepest < lowestStand) lowestStand = deepest, base = f;
    }
    Extended height = 0;
    for (const Vec3& q : points) height = std::max(height, offsets[base] - Dot(normals[base], q));
    return height;
}

// Labels every face with the triangle's vertices and measures the solid. nullopt when the points
// are not strictly convex, some face does not match the triangle as the labeling allows, or some
// dihedral angle lies outside `wanted`; that last is checked before the costly part and sets
// `unwanted`. `edgeAngles`, if set, gets every edge's side and angle once the faces match.
std::optional<Polyhedron> Measure(const std::string& key, const std::string& name, std::vector<Vec3> points,
                                  const std::vector<Face>& triangles, Extended a, Extended b, Extended c,
                                  const Labeling& labeling, const AngleRange& wanted, bool* unwanted = nullptr,
                                  std::vector<DihedralAngle>* edgeAngles = nullptr) {
    Extended size = 0;
    for (const Vec3& q : points) size = std::max(size, Norm(q));
    const Extended eps = 1e-9L * size;
    const Extended tol = labeling.Tolerance > 0 ? labeling.Tolerance + eps : 1e-7L * size;
    const Extended sides[3] = {a, b, c};
    Polyhedron s;
    s.Key = key;
    s.Name = name;
    FacePlanes planes;
    if (!LabelFaces(points, triangles, sides, labeling.AllowMirrored, tol, s, planes)) return std::nullopt;
    const std::vector<DihedralAngle> dihedral = EdgeAngles(s, planes, sides, s.Edges);
    if (edgeAngles) *edgeAngles = dihedral;
    if (!TakeAngles(dihedral, wanted, s)) {
        if (unwanted) *unwanted = true;
        return std::nullopt;
    }
    std::vector<std::array<double, 3>> fast;
    fast.reserve(points.size());
    for (const Vec3& q : points) fast.push_back({double(q.x), double(q.y), double(q.z)});
    // Where every face stands alike the caller has seen every point inside the first face's plane.
    if (!labeling.FaceTransitive && !StrictlyConvex(s, planes, fast, eps)) return std::nullopt;

    s.Height = StandingHeight(points, s, planes, fast, eps, labeling.FaceTransitive);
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
    s.Vertices = static_cast<int32_t>(points.size());
    s.Points = std::move(points);
    return s;
}

// Where the plan's solids go: true to carry on, false when the caller has what it wanted.
using Sink = std::function<bool(Polyhedron&&)>;

struct Planner {
    int32_t A, B, C;
    AngleRange Wanted;
    const Sink& Out;
    bool Stopped = false;
    int32_t Unwanted = 0;  // solids that close but have a dihedral angle outside Wanted
    // Every solid met so far, listed or not, by its faces and its edges' sides and angles: a family
    // may build a solid another family has already named, seen along another axis.
    std::vector<std::pair<int32_t, std::vector<DihedralAngle>>> Met;

    // Whether the solid was met already; remembers it if not.
    bool MetBefore(int32_t faces, std::vector<DihedralAngle>&& edges) {
        for (const auto& [f, e] : Met) {
            if (f != faces || e.size() != edges.size()) continue;
            bool same = true;
            for (size_t i = 0; i < e.size() && same; ++i)
                same = e[i].EdgeMm == edges[i].EdgeMm && std::abs(e[i].Deg - edges[i].Deg) < 1e-6L;
            if (same) return true;
        }
        Met.emplace_back(faces, std::move(edges));
        return false;
    }

    // As Measure, and when the faces come out mirrored, the solid's mirror image has them right.
    void Add(const std::string& key, const std::string& name, const std::vector<Vec3>& points,
             const std::vector<Face>& triangles, std::optional<Extended> catalanOff = std::nullopt,
             std::optional<SolidFamily> family = std::nullopt) {
        if (Stopped) return;
        bool unwanted = false;
        std::vector<DihedralAngle> edges;
        std::optional<Polyhedron> s = Measure(key, name, points, triangles, A, B, C, {}, Wanted, &unwanted, &edges);
        if (!s && !unwanted) {
            std::vector<Vec3> mirrored = points;
            for (Vec3& q : mirrored) q.x = -q.x;
            s = Measure(key, name, mirrored, triangles, A, B, C, {}, Wanted, &unwanted, &edges);
        }
        if (s || unwanted) MetBefore(static_cast<int32_t>(triangles.size()), std::move(edges));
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

    // A solid whose symmetry carries its first face onto every other, half of them mirrored where
    // the triangle is scalene. Convex when every point lies inside that one face's plane; listed
    // unless it is a solid met before.
    void AddSymmetric(const std::string& key, const std::string& name, const std::vector<Vec3>& points,
                      const std::vector<Face>& triangles, std::optional<Extended> catalanOff = std::nullopt,
                      std::optional<SolidFamily> family = std::nullopt) {
        if (Stopped || !InsideFirstFace(points, triangles.front())) return;
        bool unwanted = false;
        std::vector<DihedralAngle> edges;
        std::optional<Polyhedron> s =
            Measure(key, name, points, triangles, A, B, C, {0, true, true}, Wanted, &unwanted, &edges);
        if (!s && !unwanted) return;
        if (MetBefore(static_cast<int32_t>(triangles.size()), std::move(edges))) return;
        Unwanted += unwanted;
        if (!s) return;
        s->CatalanOff = catalanOff;
        s->Family = std::move(family);
        Stopped = !Out(std::move(*s));
    }

    static bool InsideFirstFace(const std::vector<Vec3>& p, const Face& f) {
        Extended size = 0;
        for (const Vec3& q : p) size = std::max(size, Norm(q));
        const Extended eps = 1e-9L * size;
        Vec3 n = Cross(p[f[1]] - p[f[0]], p[f[2]] - p[f[0]]);
        const Extended len = Norm(n);
        if (!(len > eps * size)) return false;
        n = (1 / len) * n;
        Extended offset = Dot(n, p[f[0]]);
        if (offset < 0) n = -1 * n, offset = -offset;
        if (offset <= eps) return false;
        for (size_t m = 0; m < p.size(); ++m)
            if (int32_t(m) != f[0] && int32_t(m) != f[1] && int32_t(m) != f[2] && offset - Dot(n, p[m]) <= eps)
                return false;
        return true;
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

// The di-n-gonal bipyramids with these edges from the apexes to even and odd rim vertices and
// along the rim: apexes on the z axis, then 2n rim vertices at angles k pi / n in z = 0,
// alternately r1 and r2 from the axis. With p = r1 r2, the rim edge and r1^2 - r2^2 give a
// quadratic in p; each root is a candidate, convex or not.
std::vector<std::vector<Vec3>> DiBipyramids(int32_t n, Extended toEven, Extended toOdd, Extended rim) {
    const Extended t = Pi / n, ct = std::cos(t), st = std::sin(t);
    const Extended d = toEven * toEven - toOdd * toOdd, rim2 = rim * rim;
    const Extended disc = rim2 * rim2 - st * st * d * d;
    if (disc < 0) return {};
    std::vector<std::vector<Vec3>> found;
    for (const int sign : {1, -1}) {
        const Extended p = (rim2 * ct + sign * std::sqrt(disc)) / (2 * st * st);
        const Extended sum = rim2 + 2 * ct * p;  // r1^2 + r2^2
        const Extended r1 = (sum + d) / 2, r2 = (sum - d) / 2, h2 = toEven * toEven - r1;
        if (p <= 0 || r1 <= 0 || r2 <= 0 || h2 <= 0) continue;
        const Extended h = std::sqrt(h2);
        std::vector<Vec3> q{{0, 0, h}, {0, 0, -h}};
        for (int32_t k = 0; k < 2 * n; ++k) {
            const Extended r = std::sqrt(k % 2 ? r2 : r1);
            q.push_back({r * std::cos(k * t), r * std::sin(k * t), 0});
        }
        found.push_back(std::move(q));
        if (disc == 0) break;
    }
    return found;
}

// The di-n-gonal scalenohedron: apexes on the z axis, then 2n rim vertices at angles k pi / n, all
// r from the axis, alternately z0 above and below the middle. The apex edges to the nearer and the
// farther rim vertices fix h - z0 and h + z0 for each r; the rim edge then grows with r, so one
// bisection finds it. Empty when the rim cannot reach.
std::vector<Vec3> Scalenohedron(int32_t n, Extended nearApex, Extended farApex, Extended rim) {
    const Extended step = 2 * std::sin(Pi / (2 * n));  // rim chord over r, seen from above
    const auto gap = [&](Extended r, Extended& below, Extended& above) {
        below = std::sqrt(std::max(Extended(0), nearApex * nearApex - r * r));
        above = std::sqrt(std::max(Extended(0), farApex * farApex - r * r));
        return step * step * r * r + (above - below) * (above - below) - rim * rim;
    };
    Extended below = 0, above = 0;
    if (gap(nearApex, below, above) <= 0) return {};
    Extended lo = 0, hi = nearApex;  // the triangle's inequality makes the gap negative at 0
    for (int i = 0; i < 200; ++i) {
        const Extended mid = (lo + hi) / 2;
        if (mid <= lo || mid >= hi) break;
        (gap(mid, below, above) < 0 ? lo : hi) = mid;
    }
    const Extended r = lo;
    gap(r, below, above);
    const Extended h = (below + above) / 2, z0 = (above - below) / 2;
    std::vector<Vec3> q{{0, 0, h}, {0, 0, -h}};
    for (int32_t k = 0; k < 2 * n; ++k)
        q.push_back({r * std::cos(Pi * k / n), r * std::sin(Pi * k / n), k % 2 ? -z0 : z0});
    return q;
}

// "三" for 3, but the crystallographers' "正" for the square.
std::string Gonal(int32_t n) { return n == 4 ? "正" : Kanji(n); }

std::string Mm(Extended v) { return std::to_string(std::lround(v)); }

// The solids whose symmetry carries any face onto any other, the triangle's sides put on their
// three kinds of edge in every way that closes; half their faces are mirrored where the triangle
// is scalene. Cheapest first, for the callers that stop at the first.
void PlanSymmetric(Planner& p) {
    const std::array<Extended, 3> sides{Extended(p.A), Extended(p.B), Extended(p.C)};
    // The rhombic bipyramid: its three axes are alike, so one way of putting the sides builds it.
    for (std::vector<Vec3>& q : DiBipyramids(2, sides[1], sides[2], sides[0]))
        p.AddSymmetric("rhombic-bipyramid", "斜方両錐", q, BipyramidFaces(4));
    // Each side on the rim in turn; the other two meet at the apex.
    std::array<Extended, 3> rims = sides;
    std::sort(rims.begin(), rims.end());
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0 && rims[i] == rims[i - 1]) continue;
        const Extended rim = rims[i], far = rims[i == 2 ? 1 : 2], near = rims[i == 0 ? 1 : 0];
        // Faces around an apex: 2n of the triangle's angle there must leave room to fold.
        const Extended apexAngle = std::acos((far * far + near * near - rim * rim) / (2 * far * near));
        const std::string rimText = Mm(rim), suffix = " (縁 " + rimText + ")";
        for (int32_t n = 3; n * apexAngle < Pi && !p.Stopped; ++n)
            for (std::vector<Vec3>& q : DiBipyramids(n, far, near, rim))
                p.AddSymmetric("dibipyramid-rim" + rimText + "-" + std::to_string(n),
                               "複" + Gonal(n) + "方両錐" + suffix, q, BipyramidFaces(2 * n), std::nullopt,
                               SolidFamily{"dibipyramid-rim" + rimText, "複両錐" + suffix, n});
        if (near == far) continue;  // the rim lies flat: a plain bipyramid
        for (int32_t n = 2; n * apexAngle < Pi && !p.Stopped; ++n) {
            const std::vector<Vec3> q = Scalenohedron(n, near, far, rim);
            if (q.empty()) continue;
            p.AddSymmetric("scalenohedron-rim" + rimText + "-" + std::to_string(n),
                           (n == 2 ? "正方" : "複" + Gonal(n) + "方") + "偏三角面体" + suffix, q, BipyramidFaces(2 * n),
                           std::nullopt, SolidFamily{"scalenohedron-rim" + rimText, "偏三角面体" + suffix, n});
        }
    }
    for (const OrbitShape& shape : OrbitShapes()) {
        const Face& first = shape.Triangles.front();
        std::set<std::array<Extended, 3>> tried;
        std::array<int, 3> order{0, 1, 2};
        do {
            // Sides on the edges between kinds 0-1, 0-2 and 1-2.
            const std::array<Extended, 3> l{sides[order[0]], sides[order[1]], sides[order[2]]};
            // Where kinds 0 and 1 are alike, swapping them turns the same solid.
            if ((!shape.Catalan && l[1] < l[2]) || !tried.insert(l).second) continue;
            std::vector<std::vector<Vec3>> convex;
            for (const auto& radius :
                 SolveOnRays(shape.Directions[first[0]], shape.Directions[first[1]], shape.Directions[first[2]], l)) {
                std::vector<Vec3> q;
                q.reserve(shape.Directions.size());
                for (size_t v = 0; v < shape.Directions.size(); ++v)
                    q.push_back(radius[shape.Kind[v]] * shape.Directions[v]);
                if (Planner::InsideFirstFace(q, first)) convex.push_back(std::move(q));
            }
            std::optional<Extended> off;
            Extended scale = 0;
            if (shape.Catalan)
                if (const Extended o = MinimaxFit(*shape.Catalan, l, scale); o <= 0.5L) off = o;
            const std::string lengths = Mm(l[0]) + "-" + Mm(l[1]) + "-" + Mm(l[2]);
            const std::string named = Mm(l[0]) + "・" + Mm(l[1]) + "・" + Mm(l[2]);
            for (size_t k = 0; k < convex.size() && !p.Stopped; ++k) {
                // Another way the same sides close, should there be one, takes a letter.
                const std::string second = k ? std::string(1, char('a' + k)) : std::string();
                p.AddSymmetric(shape.Key + "-" + lengths + second, shape.Name + " (" + named + second + ")", convex[k],
                               shape.Triangles, off);
            }
        } while (!p.Stopped && std::next_permutation(order.begin(), order.end()));
    }
}

// Every solid of the triangle with its dihedral angles in `wanted`, family by family, into `out`
// until it says stop; returns how many closed but had an angle outside.
int32_t Plan(int32_t a, int32_t b, int32_t c, const AngleRange& wanted, const Sink& out) {
    CheckSides(a, b, c);
    Planner p{a, b, c, wanted, out, false, 0, {}};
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
    if (!p.Stopped) PlanSymmetric(p);
    return p.Unwanted;
}

}  // namespace

bool Polyhedron::NeedsMirroredFaces() const {
    return std::find(Mirrored.begin(), Mirrored.end(), true) != Mirrored.end();
}

bool Polyhedron::Sturdy() const {
    return !DihedralDeg.empty() && DihedralDeg.front() >= kSturdyMinDeg && DihedralDeg.back() <= kSturdyMaxDeg;
}

std::vector<CatalanRatio> CatalanRatios() { return Ratios(); }

std::vector<ScaleneCatalan> ScaleneCatalans() {
    std::vector<ScaleneCatalan> r;
    for (const OrbitShape& s : OrbitShapes()) {
        if (!s.Catalan) continue;
        std::array<Extended, 3> e = *s.Catalan;
        std::sort(e.begin(), e.end());
        for (Extended& v : e) v /= e[2];
        r.push_back({s.Key.c_str(), static_cast<int32_t>(s.Triangles.size()), e});
    }
    return r;
}

std::vector<Polyhedron> PlanPolyhedra(int32_t a, int32_t b, int32_t c) { return PlanPolyhedra(a, b, c, {}); }

std::vector<Polyhedron> PlanPolyhedra(int32_t a, int32_t b, int32_t c, const PlanOptions& options) {
    std::vector<Polyhedron> plan;
    const AngleRange wanted = options.IncludeFlat ? AngleRange{} : AngleRange{kFlatBelowDeg, kFlatAboveDeg};
    const int32_t flat = Plan(a, b, c, wanted, [&](Polyhedron&& s) {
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
    Plan(a, b, c, {kSturdyMinDeg, kSturdyMaxDeg}, [&](Polyhedron&& s) {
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

FamilyRanges SummarizeFamily(const std::vector<Polyhedron>& plan, const PlanRow& row, int32_t facesPerSheet) {
    FamilyRanges r;
    for (const size_t m : row.Members) {
        const Polyhedron& p = plan[m];
        r.Faces.Add(p.Faces);
        r.Edges.Add(p.Edges);
        r.Vertices.Add(p.Vertices);
        if (const std::optional<int32_t> s = SheetsNeeded(p.Faces, facesPerSheet)) r.Sheets.Add(*s);
        else r.SheetsKnown = false;
        r.Flat += p.Flat;
        for (const DihedralAngle& d : p.Dihedrals) {
            const auto [it, fresh] = r.Angles.try_emplace(d.EdgeMm, d.Deg, d.Deg);
            if (!fresh) it->second = {std::min(it->second.first, d.Deg), std::max(it->second.second, d.Deg)};
        }
    }
    return r;
}

}  // namespace vorinth
