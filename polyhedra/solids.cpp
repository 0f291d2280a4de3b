#include "polyhedra/solids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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
    return {{0.5L, 0, h}, {-0.5L, 0, h}, {0, 0.5L, -h}, {0, -0.5L, -h},
            {0, u, w},    {0, -u, w},    {u, 0, -w},    {-u, 0, -w}};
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

// A pyramid of lateral edge `leg` on every face of a regular solid of edge `base`; empty when the
// pyramids cannot stand.
Kleetope Augment(const std::vector<Vec3>& unitSolid, Extended base, Extended leg) {
    Kleetope k{Scaled(unitSolid, base), {}};
    for (const Face& f : HullFaces(k.Points)) {
        Vec3 centre{};
        for (int32_t i : f) centre = centre + k.Points[i];
        centre = (Extended(1) / f.size()) * centre;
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
    Vec3 centre{};
    for (int32_t i : f) centre = centre + unitSolid[i];
    centre = (Extended(1) / f.size()) * centre;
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

struct CatalanShape {
    const char* Key;
    const char* Name;
    std::vector<Vec3> (*Base)();
};

const CatalanShape kCatalans[] = {
    {"triakis-tetrahedron", "三方四面体", Tetrahedron},
    {"tetrakis-hexahedron", "四方六面体", Cube},
    {"triakis-octahedron", "三方八面体", Octahedron},
    {"pentakis-dodecahedron", "五方十二面体", Dodecahedron},
    {"triakis-icosahedron", "三方二十面体", Icosahedron},
};

const std::vector<CatalanRatio>& Ratios() {
    static const std::vector<CatalanRatio> ratios = [] {
        std::vector<CatalanRatio> r;
        for (const CatalanShape& c : kCatalans) r.push_back({c.Key, CatalanLeg(c.Base())});
        return r;
    }();
    return ratios;
}

// Labels every face with the triangle's vertices and measures the solid. nullopt when the points
// are not strictly convex or some face would need a mirrored copy of the triangle.
std::optional<Polyhedron> Measure(const std::string& key, const std::string& name, std::vector<Vec3> points,
                                  const std::vector<Face>& triangles, Extended a, Extended b, Extended c) {
    Extended size = 0;
    for (const Vec3& q : points) size = std::max(size, Norm(q));
    const Extended eps = 1e-9L * size;
    const Extended tol = 1e-7L * size;
    Polyhedron s;
    s.Key = key;
    s.Name = name;
    std::vector<Vec3> normals;
    std::vector<Extended> offsets;
    for (const Face& f : triangles) {
        std::array<int32_t, 3> q{f[0], f[1], f[2]};
        Vec3 n = Cross(points[q[1]] - points[q[0]], points[q[2]] - points[q[0]]);
        if (Dot(n, points[q[0]] + points[q[1]] + points[q[2]]) < 0) {
            std::swap(q[1], q[2]);
            n = -1 * n;
        }
        n = Unit(n);
        const Extended d = Dot(n, points[q[0]]);
        for (size_t m = 0; m < points.size(); ++m)
            if (m != size_t(q[0]) && m != size_t(q[1]) && m != size_t(q[2]) && Dot(n, points[m]) - d > -eps)
                return std::nullopt;
        // Counter-clockwise from outside; the page runs clockwise.
        const std::array<int32_t, 3> cw{q[0], q[2], q[1]};
        bool found = false;
        for (int r = 0; r < 3 && !found; ++r) {
            const std::array<int32_t, 3> k{cw[r], cw[(r + 1) % 3], cw[(r + 2) % 3]};
            if (std::abs(Norm(points[k[1]] - points[k[0]]) - a) < tol &&
                std::abs(Norm(points[k[2]] - points[k[1]]) - b) < tol &&
                std::abs(Norm(points[k[0]] - points[k[2]]) - c) < tol) {
                s.Corners.push_back(k);
                found = true;
            }
        }
        if (!found) return std::nullopt;
        normals.push_back(n);
        offsets.push_back(d);
    }
    std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> edges;
    for (size_t f = 0; f < s.Corners.size(); ++f)
        for (int i = 0; i < 3; ++i) {
            const int32_t u = s.Corners[f][i], v = s.Corners[f][(i + 1) % 3];
            edges[{std::min(u, v), std::max(u, v)}].push_back(f);
        }
    std::vector<Extended> dihedral;
    for (const auto& [e, fs] : edges) {
        if (fs.size() != 2) throw std::logic_error("open solid " + key);
        const Extended cosine = std::clamp(Dot(normals[fs[0]], normals[fs[1]]), Extended(-1), Extended(1));
        dihedral.push_back(180 - std::acos(cosine) * 180 / Pi);
    }
    std::sort(dihedral.begin(), dihedral.end());
    for (Extended v : dihedral)
        if (s.DihedralDeg.empty() || v - s.DihedralDeg.back() > 1e-6L) s.DihedralDeg.push_back(v);
    s.Height = std::numeric_limits<Extended>::infinity();
    for (size_t f = 0; f < normals.size(); ++f) {
        Extended deepest = 0;
        for (const Vec3& q : points) deepest = std::max(deepest, offsets[f] - Dot(normals[f], q));
        s.Height = std::min(s.Height, deepest);
    }
    for (const Vec3& q : points) s.Circumradius = std::max(s.Circumradius, Norm(q));
    s.Faces = static_cast<int32_t>(triangles.size());
    s.Edges = static_cast<int32_t>(edges.size());
    s.Vertices = static_cast<int32_t>(points.size());
    s.Points = std::move(points);
    return s;
}

// As Measure, and when the faces come out mirrored, the solid's mirror image has them right.
std::optional<Polyhedron> Build(const std::string& key, const std::string& name, const std::vector<Vec3>& points,
                                const std::vector<Face>& triangles, Extended a, Extended b, Extended c) {
    if (auto s = Measure(key, name, points, triangles, a, b, c)) return s;
    std::vector<Vec3> mirrored = points;
    for (Vec3& q : mirrored) q.x = -q.x;
    return Measure(key, name, mirrored, triangles, a, b, c);
}

std::optional<Polyhedron> BuildHull(const std::string& key, const std::string& name, const std::vector<Vec3>& points,
                                    int32_t expectedFaces, Extended a, Extended b, Extended c) {
    const std::vector<Face> faces = HullFaces(points);
    if (static_cast<int32_t>(faces.size()) != expectedFaces) return std::nullopt;
    for (const Face& f : faces)
        if (f.size() != 3) return std::nullopt;
    return Build(key, name, points, faces, a, b, c);
}

std::vector<Face> BipyramidFaces(int32_t n) {
    std::vector<Face> f;
    for (int32_t i = 0; i < n; ++i) {
        f.push_back({0, 2 + i, 2 + (i + 1) % n});
        f.push_back({1, 2 + i, 2 + (i + 1) % n});
    }
    return f;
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

}  // namespace

std::vector<CatalanRatio> CatalanRatios() { return Ratios(); }

std::vector<Polyhedron> PlanPolyhedra(int32_t a, int32_t b, int32_t c) {
    CheckSides(a, b, c);
    std::vector<Polyhedron> plan;
    auto add = [&](std::optional<Polyhedron> s) {
        if (s) plan.push_back(std::move(*s));
    };
    int32_t leg = 0, base = 0;
    const bool isosceles = Isosceles(a, b, c, leg, base);
    if (a == b && b == c) {
        const Extended s = a;
        const auto solid = [&](const char* key, const char* name, std::vector<Vec3> unit, int32_t faces) {
            add(BuildHull(key, name, Scaled(std::move(unit), s), faces, a, b, c));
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
        if (IsAcute(a, b, c)) add(BuildHull("disphenoid", "等面四面体", Disphenoid(a, b, c), 4, a, b, c));
        if (isosceles)
            for (int32_t n = 3;; ++n) {
                const std::vector<Vec3> p = Bipyramid(n, base, leg);
                if (p.empty()) break;
                add(Build("bipyramid-" + std::to_string(n), "双" + Kanji(n) + "角錐", p, BipyramidFaces(n),
                          a, b, c));
            }
    }
    if (isosceles) {
        const std::vector<CatalanRatio>& ratios = Ratios();
        for (size_t i = 0; i < ratios.size(); ++i) {
            // The best scale splits the mismatch evenly between legs and base.
            const Extended r = ratios[i].LegOverBase;
            const Extended error = std::abs(leg - r * base) / (1 + r);
            if (error > 0.5L) continue;
            const Kleetope k = Augment(kCatalans[i].Base(), base, leg);
            if (k.Points.empty()) continue;
            std::optional<Polyhedron> s = Build(kCatalans[i].Key, kCatalans[i].Name, k.Points, k.Triangles, a, b, c);
            if (s) s->FitError = error;
            add(std::move(s));
        }
    }
    std::stable_sort(plan.begin(), plan.end(), [](const Polyhedron& p, const Polyhedron& q) { return p.Faces < q.Faces; });
    return plan;
}

const Polyhedron* FindSolid(const std::vector<Polyhedron>& plan, const std::string& key) {
    for (const Polyhedron& p : plan)
        if (p.Key == key) return &p;
    return nullptr;
}

bool ClosesSomething(int32_t a, int32_t b, int32_t c) {
    CheckSides(a, b, c);
    if (IsAcute(a, b, c)) return true;
    int32_t leg = 0, base = 0;
    // The three-sided bipyramid is the first to close; every Catalan solid needs more leg than it.
    return Isosceles(a, b, c, leg, base) && 3 * Extended(leg) * leg > Extended(base) * base;
}

std::optional<TriangleSides> NearestClosingTriangle(int32_t a, int32_t b, int32_t c, int32_t minSide,
                                                    int32_t maxSide) {
    CheckSides(a, b, c);
    auto allowed = [&](const TriangleSides& t) {
        for (int32_t v : {t.A, t.B, t.C})
            if (v < minSide || v > maxSide) return false;
        return t.A < t.B + t.C && t.B < t.C + t.A && t.C < t.A + t.B && ClosesSomething(t.A, t.B, t.C);
    };
    // Rings of growing total change; the box of allowed sides is never farther than 3 * maxSide.
    const int32_t reach = 3 * std::max({maxSide, a, b, c});
    for (int32_t total = 0; total <= reach; ++total) {
        std::optional<TriangleSides> best;
        int32_t bestLargest = 0;
        for (int32_t da = -total; da <= total; ++da) {
            const int32_t left = total - std::abs(da);
            for (int32_t db = -left; db <= left; ++db) {
                const int32_t dcAbs = left - std::abs(db);
                for (int32_t dc : {-dcAbs, dcAbs}) {
                    const TriangleSides t{a + da, b + db, c + dc};
                    const int32_t largest = std::max({std::abs(da), std::abs(db), dcAbs});
                    if ((!best || largest < bestLargest) && allowed(t)) best = t, bestLargest = largest;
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

std::string FormatPlanTable(int32_t a, int32_t b, int32_t c, const std::vector<Polyhedron>& plan,
                            int32_t facesPerSheet) {
    char line[512];
    std::string out;
    if (facesPerSheet > 0)
        std::snprintf(line, sizeof line, "Triangle %d, %d, %d mm, %d faces per sheet\n", a, b, c, facesPerSheet);
    else
        std::snprintf(line, sizeof line, "Triangle %d, %d, %d mm\n", a, b, c);
    out += line;
    if (plan.empty()) {
        out += "It closes no convex solid.";
        if (const auto t = NearestClosingTriangle(a, b, c))
            std::snprintf(line, sizeof line, " Nearest triangle that does: %d, %d, %d mm\n", t->A, t->B, t->C);
        else
            std::snprintf(line, sizeof line, "\n");
        out += line;
        return out;
    }
    std::snprintf(line, sizeof line, "%-31s %5s %5s %8s %6s %8s %12s  %-s\n", "name", "faces", "edges", "vertices",
                  "sheets", "height", "circumradius", "fit error  dihedral angles (deg)");
    out += line;
    for (const Polyhedron& p : plan) {
        const std::optional<int32_t> sheets = SheetsNeeded(p.Faces, facesPerSheet);
        const std::string sheetText = sheets ? std::to_string(*sheets) : "-";
        char fit[32] = "-";
        if (p.FitError) std::snprintf(fit, sizeof fit, "%.2Lf", *p.FitError);
        std::string angles;
        for (Extended d : p.DihedralDeg) {
            char v[32];
            std::snprintf(v, sizeof v, "%s%.2Lf", angles.empty() ? "" : " ", d);
            angles += v;
        }
        std::snprintf(line, sizeof line, "%-31s %5d %5d %8d %6s %8.2Lf %12.2Lf  %-9s  %s\n", p.Key.c_str(), p.Faces,
                      p.Edges, p.Vertices, sheetText.c_str(), p.Height, p.Circumradius, fit, angles.c_str());
        out += line;
    }
    return out;
}

}  // namespace vorinth
