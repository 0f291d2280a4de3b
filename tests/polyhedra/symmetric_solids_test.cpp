// The solids whose symmetry carries any face onto any other, checked against a solver of their own:
// a family is its point group (generators) and where the three corners of one face may lie (a
// function of three numbers); Newton's method from many starts finds every placement with the
// triangle's sides, the group spreads it into a solid, and the convex hull decides what it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "polyhedra/solids.h"

using namespace vorinth;

namespace {

using V = std::array<double, 3>;
using M = std::array<V, 3>;  // rows

V Add(V p, V q) { return {p[0] + q[0], p[1] + q[1], p[2] + q[2]}; }
V Sub(V p, V q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }
V Mul(double s, V p) { return {s * p[0], s * p[1], s * p[2]}; }
double Dot(V p, V q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }
V Cross(V p, V q) { return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]}; }
double Len(V p) { return std::sqrt(Dot(p, p)); }
// A zero vector has no direction and would divide by zero, so callers need a nonzero length; Build
// discards near-collinear triples before it normalizes their cross product.
V Unit(V p) { return Mul(1 / Len(p), p); }
V Apply(const M& m, V p) { return {Dot(m[0], p), Dot(m[1], p), Dot(m[2], p)}; }
// The product applies b first and then a, matching Apply, which multiplies column vectors from the
// left.
M Times(const M& a, const M& b) {
    M c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return c;
}
// The axis may have any nonzero length because it is normalized here. Positive angles turn
// counterclockwise: a quarter turn about z takes (1, 0, 0) to (0, 1, 0).
M Rotation(V axis, double angle) {  // Rodrigues
    const V k = Unit(axis);
    const double c = std::cos(angle), s = std::sin(angle);
    M r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = (i == j ? c : 0) + (1 - c) * k[i] * k[j];
    // The loop above filled the symmetric part of the matrix. These six terms add the
    // antisymmetric part, sin times the cross product with k, and their signs set the direction of
    // turning.
    r[0][1] -= s * k[2], r[0][2] += s * k[1], r[1][0] += s * k[2];
    r[1][2] -= s * k[0], r[2][0] -= s * k[1], r[2][1] += s * k[0];
    return r;
}
M Diagonal(double x, double y, double z) { return {V{x, 0, 0}, V{0, y, 0}, V{0, 0, z}}; }

// Every product of the generators.
std::vector<M> Group(const std::vector<M>& generators) {
    // The list grows while it is walked: each element is multiplied by each generator, and an
    // unseen product is appended to be expanded in its turn. The walk ends only if the generators
    // make a finite group, so a rotation must be by a rational part of a full turn. Inverses need
    // no generator of their own, since in a finite group they are powers.
    std::vector<M> g{Diagonal(1, 1, 1)};
    for (size_t i = 0; i < g.size(); ++i)
        for (const M& s : generators) {
            const M p = Times(s, g[i]);
            const bool known = std::any_of(g.begin(), g.end(), [&](const M& q) {
                double d = 0;
                for (int r = 0; r < 3; ++r) d += Len(Sub(p[r], q[r]));
                // Repeated products pick up rounding, so equality is a tolerance on the summed row
                // differences. With exact comparison the same element could be added again and
                // again.
                return d < 1e-9;
            });
            if (!known) g.push_back(p);
        }
    return g;
}

struct Family {
    std::string name;
    std::vector<M> group;
    // Maps three free numbers to the corners of one face. The corners are confined to rotation
    // axes or mirror planes of the group, so many group elements send a corner to the same place
    // and the images close up into a solid instead of scattering.
    std::function<std::array<V, 3>(const std::array<double, 3>&)> face;
};

const double kPi = 3.14159265358979323846;

// An n-fold turn and two mirrors give 4n elements, hence 4n faces. The apex slides on the z axis,
// and the two equatorial corners slide on neighbouring rays 180/n degrees apart, with separate
// radii. For n = 2 the rays are 90 degrees apart and the solid has 8 faces.
Family DiBipyramid(int n) {
    return {"D" + std::to_string(n) + "h",
            Group({Rotation({0, 0, 1}, 2 * kPi / n), Diagonal(1, 1, -1), Diagonal(1, -1, 1)}),
            [n](const std::array<double, 3>& t) {
                return std::array<V, 3>{V{0, 0, t[0]}, V{t[1], 0, 0},
                                        V{t[2] * std::cos(kPi / n), t[2] * std::sin(kPi / n), 0}};
            }};
}

Family Scalenohedron(int n) {
    // One step turns by 180/n degrees and flips z, so its powers give 2n elements and the mirror
    // doubles them to 4n. The rim corner lies in that mirror; its images alternate between heights
    // t[2] and -t[2], which makes the zigzag rim.
    const M s = Times(Rotation({0, 0, 1}, kPi / n), Diagonal(1, 1, -1));
    return {"D" + std::to_string(n) + "d", Group({s, Diagonal(1, -1, 1)}), [s](const std::array<double, 3>& t) {
                const V rim{t[1], 0, t[2]};
                return std::array<V, 3>{V{0, 0, t[0]}, rim, Apply(s, rim)};
            }};
}

Family Tetrahedral() {
    // Maps (x, y, z) to (y, z, x), a third of a turn about (1, 1, 1).
    const M cycle{V{0, 1, 0}, V{0, 0, 1}, V{1, 0, 0}};
    const M swap{V{0, 1, 0}, V{1, 0, 0}, V{0, 0, 1}};
    // The group has 24 elements. It changes signs only in pairs, so (1, 1, 1) and (1, -1, 1) are
    // never carried onto each other and their distances t[0] and t[1] are independent. The third
    // corner lies on a twofold axis.
    return {"Td", Group({cycle, Diagonal(-1, -1, 1), swap}), [](const std::array<double, 3>& t) {
                return std::array<V, 3>{Mul(t[0], Unit({1, 1, 1})), Mul(t[1], Unit({1, -1, 1})), V{0, 0, t[2]}};
            }};
}

Family Octahedral() {
    const M cycle{V{0, 1, 0}, V{0, 0, 1}, V{1, 0, 0}};
    // The group has 48 elements, and the three corners lie on a fourfold, a threefold and a
    // twofold axis in that order.
    return {"Oh", Group({cycle, Rotation({0, 0, 1}, kPi / 2), Diagonal(1, 1, -1)}), [](const std::array<double, 3>& t) {
                return std::array<V, 3>{V{0, 0, t[0]}, Mul(t[1], Unit({1, 1, 1})), Mul(t[2], Unit({1, 0, 1}))};
            }};
}

Family Icosahedral() {
    const double phi = (1 + std::sqrt(5.0)) / 2;
    const M cycle{V{0, 1, 0}, V{0, 0, 1}, V{1, 0, 0}};
    // These are three mutually adjacent vertices of an icosahedron. Hence a is a fivefold axis, a
    // + b + c passes through a face centre as a threefold axis, and a + b passes through an edge
    // midpoint as a twofold axis. The 120 elements then give 12 + 20 + 30 = 62 distinct points
    // when none coincide.
    const V a{0, 1, phi}, b{0, -1, phi}, c{phi, 0, 1};
    return {
        "Ih", Group({cycle, Diagonal(-1, -1, 1), Rotation(a, 2 * kPi / 5), Diagonal(-1, -1, -1)}),
        [=](const std::array<double, 3>& t) {
            return std::array<V, 3>{Mul(t[0], Unit(a)), Mul(t[1], Unit(Add(Add(a, b), c))), Mul(t[2], Unit(Add(a, b)))};
        }};
}

// A solid as the comparison needs it: faces, and every edge's side with its dihedral angle.
struct Found {
    std::string family;
    int faces = 0;
    // Pairs of rounded side length and dihedral angle in degrees, one per edge. Same compares them
    // position by position, so both Build and Of must sort before returning.
    std::vector<std::pair<int, double>> edges;  // sorted
};

// The family name is left out on purpose of the comparison, so a solid reached through two groups,
// or named differently by the plan, still matches. Lengths must agree exactly and angles within
// the tolerance.
bool Same(const Found& p, const Found& q, double degrees) {
    if (p.faces != q.faces || p.edges.size() != q.edges.size()) return false;
    for (size_t i = 0; i < p.edges.size(); ++i)
        if (p.edges[i].first != q.edges[i].first || std::abs(p.edges[i].second - q.edges[i].second) > degrees)
            return false;
    return true;
}

// The convex hull of the group's images of one face, if its faces are exactly one orbit of
// triangles with the sides given.
std::optional<Found> Build(const Family& f, const std::array<V, 3>& face, const std::array<double, 3>& sides) {
    // Corners on axes or mirrors are hit by several group elements. Copies must be merged, or the
    // hull test below would count one corner several times and reject the solid.
    std::vector<V> points;
    for (const M& g : f.group)
        for (const V& v : face) {
            const V p = Apply(g, v);
            if (std::none_of(points.begin(), points.end(), [&](const V& q) { return Len(Sub(p, q)) < 1e-6; }))
                points.push_back(p);
        }
    double size = 0;
    for (const V& p : points) size = std::max(size, Len(p));
    const double eps = 1e-9 * size;
    struct Facet {
        std::array<int, 3> v;
        V normal;
    };
    std::vector<Facet> facets;
    const int n = static_cast<int>(points.size());
    // Brute force over all triples: a triple is a hull face when no two points lie strictly on
    // opposite sides of its plane. Taking i < j < k yields each triangular face once.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                V nrm = Cross(Sub(points[j], points[i]), Sub(points[k], points[i]));
                if (Len(nrm) < 1e-12 * size * size) continue;
                nrm = Unit(nrm);
                int above = 0, below = 0, on = 0;
                for (int m = 0; m < n; ++m) {
                    const double d = Dot(nrm, Sub(points[m], points[i]));
                    if (d > eps) ++above;
                    else if (d < -eps) ++below;
                    else ++on;
                }
                if (above && below) continue;
                if (on > 3) return std::nullopt;  // a face with four corners, or a flat edge
                // The normal is turned away from the remaining points, so it faces outward; the
                // dihedral angles depend on this.
                facets.push_back({{i, j, k}, above ? Mul(-1, nrm) : nrm});
            }
    // One face per group element means the faces form a single orbit with no element fixing a
    // face. An octahedral placement must therefore give exactly 48 faces; a hull with fewer or
    // extra ones is refused.
    if (facets.size() != f.group.size()) return std::nullopt;
    std::array<double, 3> want = sides;
    std::sort(want.begin(), want.end());
    std::map<std::pair<int, int>, std::vector<size_t>> edges;
    for (size_t t = 0; t < facets.size(); ++t) {
        const auto& v = facets[t].v;
        std::array<double, 3> got{Len(Sub(points[v[0]], points[v[1]])), Len(Sub(points[v[1]], points[v[2]])),
                                  Len(Sub(points[v[2]], points[v[0]]))};
        std::sort(got.begin(), got.end());
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > 1e-6) return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            const int u = v[i], w = v[(i + 1) % 3];
            // The smaller index goes first so that both neighbouring faces, whichever way they run
            // along the edge, file under the same key.
            edges[{std::min(u, w), std::max(u, w)}].push_back(t);
        }
    }
    Found s{f.name, static_cast<int>(facets.size()), {}};
    for (const auto& [e, ts] : edges) {
        if (ts.size() != 2) return std::nullopt;
        // Rounding can push the dot product just past 1 or -1, where acos gives NaN, hence the
        // clamp. The dihedral angle is 180 minus the angle between outward normals: in a regular
        // tetrahedron the normals are about 109.47 degrees apart, which leaves 70.53.
        const double between = std::acos(std::clamp(Dot(facets[ts[0]].normal, facets[ts[1]].normal), -1.0, 1.0));
        s.edges.emplace_back(static_cast<int>(std::lround(Len(Sub(points[e.first], points[e.second])))),
                             180 - between * 180 / kPi);
    }
    std::sort(s.edges.begin(), s.edges.end());
    return s;
}

// Every solid of the family with faces of sides a, b, c, in any order round the face.
std::vector<Found> Solve(const Family& f, int a, int b, int c) {
    std::vector<Found> out;
    std::array<double, 3> sides{double(a), double(b), double(c)};
    // next_permutation visits every order only from ascending order. Equal sides are not repeated:
    // 48, 48, 60 gives three orders where 50, 60, 70 gives six.
    std::sort(sides.begin(), sides.end());
    // Sets the scale of the starting grid and of the tolerances. For sides 50, 60, 70 it is 105,
    // so each unknown starts at 17.5, 35 and so on up to 105, making 216 starts per order of the
    // sides.
    const double top = 1.5 * sides[2];
    do {
        const auto residual = [&](const std::array<double, 3>& t) {
            const auto p = f.face(t);
            return std::array<double, 3>{Len(Sub(p[0], p[1])) - sides[0], Len(Sub(p[1], p[2])) - sides[1],
                                         Len(Sub(p[2], p[0])) - sides[2]};
        };
        std::vector<std::array<double, 3>> seen;  // converged placements, each built once
        constexpr int kStarts = 6;
        for (int i = 1; i <= kStarts; ++i)
            for (int j = 1; j <= kStarts; ++j)
                for (int k = 1; k <= kStarts; ++k) {
                    std::array<double, 3> t{top * i / kStarts, top * j / kStarts, top * k / kStarts};
                    bool converged = false;
                    for (int it = 0; it < 60 && !converged; ++it) {
                        const auto r = residual(t);
                        // Passing the test does not leave the loop at once: the Newton step below
                        // still runs, refining t once more unless the Jacobian is singular.
                        if (std::abs(r[0]) + std::abs(r[1]) + std::abs(r[2]) < 1e-11 * top) converged = true;
                        // Finite-difference Jacobian, solved by Cramer's rule.
                        M jac{};
                        for (int q = 0; q < 3; ++q) {
                            std::array<double, 3> u = t;
                            const double h = 1e-7 * top;
                            u[q] += h;
                            const auto ru = residual(u);
                            for (int e = 0; e < 3; ++e) jac[e][q] = (ru[e] - r[e]) / h;
                        }
                        const double det = Dot(jac[0], Cross(jac[1], jac[2]));
                        // A nearly singular Jacobian gives no usable step, so this start is given
                        // up, though a placement already marked converged is kept.
                        if (std::abs(det) < 1e-14) break;
                        for (int q = 0; q < 3; ++q) {
                            M col = jac;
                            for (int e = 0; e < 3; ++e) col[e][q] = r[e];
                            // Column q of the Jacobian is replaced by the residual, and the ratio
                            // of determinants is the Newton correction for unknown q. Both jac and
                            // r were taken before the loop, so updating t in place does not
                            // disturb the later unknowns.
                            t[q] -= Dot(col[0], Cross(col[1], col[2])) / det;
                        }
                    }
                    if (!converged || std::any_of(seen.begin(), seen.end(), [&](const std::array<double, 3>& u) {
                            return std::abs(u[0] - t[0]) + std::abs(u[1] - t[1]) + std::abs(u[2] - t[2]) < 1e-6 * top;
                        }))
                        continue;
                    seen.push_back(t);
                    const auto s = Build(f, f.face(t), sides);
                    // Different placements, such as mirrored ones with negative parameters, can
                    // give the same solid, so results are compared as solids as well.
                    if (s && std::none_of(out.begin(), out.end(), [&](const Found& o) { return Same(o, *s, 1e-6); }))
                        out.push_back(*s);
                }
    } while (std::next_permutation(sides.begin(), sides.end()));
    return out;
}

// With maxN = 8 this tries 3 + 2 * 7 = 17 families. A solid that several of them reach is kept
// once, under the name of the first.
std::vector<Found> Oracle(int a, int b, int c, int maxN) {
    std::vector<Family> families{Tetrahedral(), Octahedral(), Icosahedral()};
    for (int n = 2; n <= maxN; ++n) {
        families.push_back(DiBipyramid(n));
        families.push_back(Scalenohedron(n));
    }
    std::vector<Found> all;
    for (const Family& f : families)
        for (const Found& s : Solve(f, a, b, c))
            if (std::none_of(all.begin(), all.end(), [&](const Found& o) { return Same(o, s, 1e-6); }))
                all.push_back(s);
    return all;
}

// Brings a planned solid into the same form as Build's result, measuring lengths and angles from
// its points and corner indices, so that the two can be compared with Same.
Found Of(const Polyhedron& p) {
    Found s{p.Key, p.Faces, {}};
    // The plan gives each distinct angle once per side; count them back from the solid itself.
    std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> edges;
    for (size_t f = 0; f < p.Corners.size(); ++f)
        for (int i = 0; i < 3; ++i) {
            const int32_t u = p.Corners[f][i], w = p.Corners[f][(i + 1) % 3];
            edges[{std::min(u, w), std::max(u, w)}].push_back(f);
        }
    std::vector<V> normal;
    for (const auto& k : p.Corners) {
        const auto at = [&](int32_t i) {
            return V{double(p.Points[i].x), double(p.Points[i].y), double(p.Points[i].z)};
        };
        V n = Unit(Cross(Sub(at(k[1]), at(k[0])), Sub(at(k[2]), at(k[0]))));
        // The corners may be listed in either turning sense, so the normal is pointed away from
        // the origin. This relies on the origin lying inside the solid.
        if (Dot(n, at(k[0])) < 0) n = Mul(-1, n);
        normal.push_back(n);
    }
    for (const auto& [e, fs] : edges) {
        const Vec3 d{p.Points[e.first].x - p.Points[e.second].x, p.Points[e.first].y - p.Points[e.second].y,
                     p.Points[e.first].z - p.Points[e.second].z};
        const double len = std::sqrt(double(d.x * d.x + d.y * d.y + d.z * d.z));
        s.edges.emplace_back(static_cast<int>(std::lround(len)),
                             180 - std::acos(std::clamp(Dot(normal[fs[0]], normal[fs[1]]), -1.0, 1.0)) * 180 / kPi);
    }
    std::sort(s.edges.begin(), s.edges.end());
    return s;
}

// Picks out the plan entries the oracle can be expected to find. Other kinds are not held against
// it in the reverse check.
bool FromSymmetricFamily(const std::string& key) {
    for (const char* k : {"rhombic-bipyramid", "dibipyramid-", "scalenohedron-", "hexakis-", "disdyakis-"})
        if (key.starts_with(k)) return true;
    return false;
}

struct Row {
    int a, b, c;
    int maxN;                  // the largest n of the bipyramids and scalenohedra the oracle tries
    std::multiset<int> faces;  // of every solid either finds, flat or not
};

// Scalene acute and obtuse, isosceles with legs long and short, near and off Catalan proportions,
// and a needle with many members in its families.
const Row kRows[] = {
    {50, 60, 70, 8, {4, 8, 8, 8, 8, 12, 12, 12, 16, 24}},
    {40, 50, 60, 8, {4, 8, 8, 8, 8, 12, 12, 12, 16, 24, 48}},
    {30, 40, 45, 8, {4, 8, 8, 8, 8, 12, 12, 16}},
    {40, 50, 70, 8, {8, 8, 12}},
    {61, 82, 100, 8, {4, 8, 8, 8, 8, 12, 12, 12, 16, 24, 48}},
    {54, 85, 100, 8, {4, 8, 8, 8, 8, 12, 12, 12, 16, 16, 20, 24, 48, 120}},
    {48, 48, 60, 8, {4, 8, 8, 12, 24}},
    {50, 50, 30, 12, {}},
    {100, 95, 12, 30, {}},
};

class Oracle_ : public ::testing::TestWithParam<Row> {};

// Every solid of these families that the triangle closes is in the plan, with its dihedral
// angles to a hundredth of a degree; every solid the plan lists from them is one the oracle finds.
TEST_P(Oracle_, FindsWhatThePlanLists) {
    const Row& r = GetParam();
    const std::vector<Found> oracle = Oracle(r.a, r.b, r.c, r.maxN);
    const std::vector<Polyhedron> plan = PlanPolyhedra(r.a, r.b, r.c, {true});
    std::vector<Found> listed;
    for (const Polyhedron& p : plan) listed.push_back(Of(p));
    for (const Found& o : oracle) {
        // The tolerance here is 0.01 degrees, far looser than the 1e-6 used to merge the oracle's
        // own results.
        const bool inPlan = std::any_of(listed.begin(), listed.end(), [&](const Found& l) { return Same(l, o, 0.01); });
        EXPECT_TRUE(inPlan) << o.family << " with " << o.faces << " faces, first edge " << o.edges.front().first << ":"
                            << o.edges.front().second;
    }
    for (const Found& l : listed) {
        if (!FromSymmetricFamily(l.family)) continue;
        // The number after the last hyphen is n. A listed dibipyramid-12 is skipped in a row with
        // maxN 8, because the oracle stopped before reaching it.
        const auto n = l.family.find_last_of('-');
        if ((l.family.starts_with("dibipyramid-") || l.family.starts_with("scalenohedron-")) &&
            std::stoi(l.family.substr(n + 1)) > r.maxN)
            continue;
        EXPECT_TRUE(std::any_of(oracle.begin(), oracle.end(), [&](const Found& o) { return Same(l, o, 0.01); }))
            << l.family;
    }
    // An empty set leaves out the face counts but not the two matching checks above. Being a
    // multiset, it also fixes how many solids share a face count, such as four with 8 faces.
    if (!r.faces.empty()) {
        std::multiset<int> faces;
        for (const Found& o : oracle) faces.insert(o.faces);
        // The disphenoid's group is not among these; it stands with the others when the triangle is acute.
        for (const Polyhedron& p : plan)
            if (p.Key == "disphenoid") faces.insert(4);
        EXPECT_EQ(faces, r.faces);
    }
}

// The three sides become the test's name, such as 50_60_70. Names must be unique within the suite,
// so two rows may not differ in maxN alone.
INSTANTIATE_TEST_SUITE_P(Triangles, Oracle_, ::testing::ValuesIn(kRows), [](const auto& row) {
    return std::to_string(row.param.a) + "_" + std::to_string(row.param.b) + "_" + std::to_string(row.param.c);
});

}  // namespace
