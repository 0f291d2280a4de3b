#include "polyhedra/kit.h"

#include "polyhedra/kit_labels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <random>
#include <set>
#include <tuple>
#include <utility>

namespace vorinth {

namespace {

using P = KitPoint;

P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(Extended s, P a) { return {s * a.x, s * a.y}; }
Extended Cross(P a, P b) { return a.x * b.y - a.y * b.x; }
Extended Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
Extended Length(P a) { return std::sqrt(Dot(a, a)); }

// Overlaps thinner than this are shared edges and corners, not paper on paper.
constexpr Extended kTouch = 1e-6L;
// A seam's flap shrinks to a quarter of the width asked, slanted sides at 15 degrees, before it
// narrows to a sliver: where two edges of a piece meet at a hair's angle (the faces round a nearly
// flat corner), a sliver is the only flap that fits, and the only way to keep the piece whole.
constexpr Extended kLeastFlapShare = 0.25L, kLeastFlapAngleDeg = 15, kSliverAngleDeg = 1;
// Turns tried when fitting a piece into the printable area: every 2.5 degrees of a half turn.
constexpr int32_t kTurns = 72;

struct Box {
    Extended x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Meets(const Box& o) const {
        return x0 < o.x1 - kTouch && o.x0 < x1 - kTouch && y0 < o.y1 - kTouch && o.y0 < y1 - kTouch;
    }
};

Box Union(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A convex polygon of at most four corners: a face or a flap.
struct Convex {
    std::array<P, 4> p{};
    int32_t n = 0;
    Box box;
};

Convex MakeConvex(const P* points, int32_t n) {
    Convex c;
    c.n = n;
    for (int32_t i = 0; i < n; ++i) c.p[static_cast<size_t>(i)] = points[i];
    c.box = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (int32_t i = 1; i < n; ++i) {
        c.box.x0 = std::min(c.box.x0, points[i].x);
        c.box.y0 = std::min(c.box.y0, points[i].y);
        c.box.x1 = std::max(c.box.x1, points[i].x);
        c.box.y1 = std::max(c.box.y1, points[i].y);
    }
    return c;
}

bool SeparatedAlongEdges(const Convex& a, const Convex& b) {
    for (int32_t i = 0; i < a.n; ++i) {
        const P e = a.p[static_cast<size_t>((i + 1) % a.n)] - a.p[static_cast<size_t>(i)];
        const Extended len = Length(e);
        if (len < kTouch) continue;
        const P axis{-e.y / len, e.x / len};
        Extended amin = Dot(axis, a.p[0]), amax = amin, bmin = Dot(axis, b.p[0]), bmax = bmin;
        for (int32_t k = 1; k < a.n; ++k) {
            const Extended d = Dot(axis, a.p[static_cast<size_t>(k)]);
            amin = std::min(amin, d);
            amax = std::max(amax, d);
        }
        for (int32_t k = 1; k < b.n; ++k) {
            const Extended d = Dot(axis, b.p[static_cast<size_t>(k)]);
            bmin = std::min(bmin, d);
            bmax = std::max(bmax, d);
        }
        if (amax <= bmin + kTouch || bmax <= amin + kTouch) return true;
    }
    return false;
}

// Whether two convex polygons share more than a line or a point.
bool Overlap(const Convex& a, const Convex& b) {
    if (!a.box.Meets(b.box)) return false;
    return !SeparatedAlongEdges(a, b) && !SeparatedAlongEdges(b, a);
}

// The triangle's sides by edge: a from P0 to P1, b from P1 to P2, c from P2 to P0.
using Sides = std::array<Extended, 3>;

// Edge index of the edge joining corners u and v.
int32_t EdgeOf(int32_t u, int32_t v) { return (u + 1) % 3 == v ? u : v; }

struct Neighbour {
    int32_t Face = -1, Edge = -1;
};

struct Solid {
    int32_t Faces = 0;
    const Polyhedron* Source = nullptr;
    std::vector<std::array<Neighbour, 3>> Across;
    std::vector<bool> Mirrored;
};

Solid PrepareSolid(const Polyhedron& s) {
    Solid solid;
    solid.Source = &s;
    solid.Faces = static_cast<int32_t>(s.Corners.size());
    solid.Across.resize(s.Corners.size());
    solid.Mirrored.assign(s.Corners.size(), false);
    for (size_t f = 0; f < s.Mirrored.size() && f < s.Corners.size(); ++f) solid.Mirrored[f] = s.Mirrored[f];
    std::map<std::pair<int32_t, int32_t>, std::vector<Neighbour>> edges;
    for (int32_t f = 0; f < solid.Faces; ++f)
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t u = s.Corners[static_cast<size_t>(f)][static_cast<size_t>(i)];
            const int32_t v = s.Corners[static_cast<size_t>(f)][static_cast<size_t>((i + 1) % 3)];
            edges[{std::min(u, v), std::max(u, v)}].push_back({f, i});
        }
    for (const auto& [key, sides] : edges) {
        if (sides.size() != 2) throw std::logic_error("kit: the solid " + s.Key + " is not closed");
        solid.Across[static_cast<size_t>(sides[0].Face)][static_cast<size_t>(sides[0].Edge)] = sides[1];
        solid.Across[static_cast<size_t>(sides[1].Face)][static_cast<size_t>(sides[1].Edge)] = sides[0];
    }
    return solid;
}

using Corners = std::array<P, 3>;

// The triangle as the designed sheet prints it: P0 at the origin, P1 along x, P2 below (y down);
// mirrored, P2 above.
Corners RootCorners(const Sides& L, bool mirrored) {
    const Extended a = L[0], b = L[1], c = L[2];
    const Extended cosA = Div(a * a + c * c - b * b, 2 * a * c);
    const Extended sinA = std::sqrt(std::max(Extended(0), 1 - cosA * cosA));
    return {P{0, 0}, P{a, 0}, P{c * cosA, (mirrored ? -1 : 1) * c * sinA}};
}

// Face g unfolded across its edge j onto face f, whose corners are placed.
Corners Unfold(const Polyhedron& s, const Sides& L, int32_t f, const Corners& fc, int32_t g, int32_t j) {
    const auto& fi = s.Corners[static_cast<size_t>(f)];
    const auto& gi = s.Corners[static_cast<size_t>(g)];
    Corners gc{};
    int32_t fThird = 0;
    for (int32_t m = 0; m < 3; ++m) {
        const int32_t id = fi[static_cast<size_t>(m)];
        if (id == gi[static_cast<size_t>(j)]) gc[static_cast<size_t>(j)] = fc[static_cast<size_t>(m)];
        else if (id == gi[static_cast<size_t>((j + 1) % 3)])
            gc[static_cast<size_t>((j + 1) % 3)] = fc[static_cast<size_t>(m)];
        else fThird = m;
    }
    const P A = gc[static_cast<size_t>(j)], B = gc[static_cast<size_t>((j + 1) % 3)];
    const Extended d = Length(B - A);
    const P u = Div(1, d) * (B - A);
    const Extended rA = L[static_cast<size_t>((j + 2) % 3)], rB = L[static_cast<size_t>((j + 1) % 3)];
    const Extended x = (rA * rA - rB * rB + d * d) / (2 * d);
    const Extended h = std::sqrt(std::max(Extended(0), rA * rA - x * x));
    const Extended side = Cross(B - A, fc[static_cast<size_t>(fThird)] - A);
    const P n = (side > 0 ? Extended(-1) : Extended(1)) * P{-u.y, u.x};
    gc[static_cast<size_t>((j + 2) % 3)] = A + x * u + h * n;
    return gc;
}

Convex FaceConvex(const Corners& c) { return MakeConvex(c.data(), 3); }

// The corners of the convex hull, counter-clockwise in the maths sense: all a piece's extents need.
std::vector<P> Hull(std::vector<P> pts) {
    std::sort(pts.begin(), pts.end(), [](P a, P b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); });
    if (pts.size() < 3) return pts;
    std::vector<P> h(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross(h[k - 1] - h[k - 2], pts[i] - h[k - 2]) <= 0) --k;
        h[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(h[k - 1] - h[k - 2], pts[i] - h[k - 2]) <= 0) --k;
        h[k++] = pts[i];
    }
    h.resize(k - 1);
    return h;
}

P Turned(P p, Extended c, Extended s) { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

// Extents of a point set along each of the trial turns.
struct Extents {
    std::array<Extended, kTurns> umin, umax, vmin, vmax;
    Extents() {
        umin.fill(1e30L);
        vmin.fill(1e30L);
        umax.fill(-1e30L);
        vmax.fill(-1e30L);
    }
};

const std::array<std::pair<Extended, Extended>, kTurns>& TurnTable() {
    static const auto table = [] {
        std::array<std::pair<Extended, Extended>, kTurns> t{};
        for (int32_t k = 0; k < kTurns; ++k) {
            const Extended th = Pi * k / kTurns;
            t[static_cast<size_t>(k)] = {std::cos(th), std::sin(th)};
        }
        return t;
    }();
    return table;
}

void Extend(Extents& e, P p) {
    const auto& t = TurnTable();
    for (size_t k = 0; k < t.size(); ++k) {
        // The point turned by -theta: its coordinates in the frame turned by theta.
        const Extended u = p.x * t[k].first + p.y * t[k].second;
        const Extended v = -p.x * t[k].second + p.y * t[k].first;
        e.umin[k] = std::min(e.umin[k], u);
        e.umax[k] = std::max(e.umax[k], u);
        e.vmin[k] = std::min(e.vmin[k], v);
        e.vmax[k] = std::max(e.vmax[k], v);
    }
}

bool Fits(const Extents& e, Extended w, Extended h) {
    for (size_t k = 0; k < static_cast<size_t>(kTurns); ++k)
        if (e.umax[k] - e.umin[k] <= w && e.vmax[k] - e.vmin[k] <= h) return true;
    return false;
}

// The flap on the edge from s to e of a face whose third corner is t: height h, base angles at s and e.
std::vector<P> FlapOutline(P s, P e, P t, Extended h, Extended angS, Extended angE) {
    const Extended len = Length(e - s);
    const P u = Div(1, len) * (e - s);
    P n{-u.y, u.x};
    if (Dot(n, t - s) > 0) n = Extended(-1) * n;
    const Extended cs = std::cos(angS) / std::sin(angS), ce = std::cos(angE) / std::sin(angE);
    if (h * (cs + ce) >= len) {
        // The slanted sides meet before the full height: a triangle.
        const Extended apexH = len / (cs + ce);
        return {s, s + (apexH * cs) * u + apexH * n, e};
    }
    return {s, s + (h * cs) * u + h * n, e - (h * ce) * u + h * n, e};
}

Convex ConvexOf(const std::vector<P>& pts) { return MakeConvex(pts.data(), static_cast<int32_t>(pts.size())); }

// One face with full flaps on every edge: the least a piece can be.
bool SingleFaceFits(const Sides& L, int32_t flapWidth, Extended flapAngle, Extended w, Extended h) {
    const Corners c = RootCorners(L, false);
    Extents e;
    for (const P& p : c) Extend(e, p);
    if (flapWidth > 0)
        for (int32_t i = 0; i < 3; ++i)
            for (const P& p : FlapOutline(c[static_cast<size_t>(i)], c[static_cast<size_t>((i + 1) % 3)],
                                          c[static_cast<size_t>((i + 2) % 3)], flapWidth, flapAngle, flapAngle))
                Extend(e, p);
    return Fits(e, w, h);
}

// ---- One unfolding: faces grouped into pieces, each a tree of faces joined at hinges. ----

struct Layout {
    std::vector<int32_t> PieceOf;              // by solid face
    std::vector<Corners> At;                   // corners in the piece's own frame
    std::vector<std::array<bool, 3>> Hinge;    // edge joins a face of the same piece on paper
    std::vector<std::vector<int32_t>> Pieces;  // solid faces, the root first
    // Where the search already found room for each seam's least flap: true on the side to try
    // first. Empty when the search leaves the choice to the flaps.
    std::vector<std::array<bool, 3>> LeastFlapHere;
};

enum class Order { Nearest, Breadth, Random };

struct Growth {
    const Solid& solid;
    const Sides& L;
    Extended fitW, fitH;  // the printable area less a flap's width on every side
    // The smallest flap a seam may have; zero height when there are no flaps.
    Extended minFlapH, minFlapAngle;
};

// The smallest flap on edge e of a face with these corners.
Convex LeastFlap(const Growth& g, const Corners& c, int32_t e) {
    const std::vector<P> o =
        FlapOutline(c[static_cast<size_t>(e)], c[static_cast<size_t>((e + 1) % 3)], c[static_cast<size_t>((e + 2) % 3)],
                    g.minFlapH, g.minFlapAngle, g.minFlapAngle);
    return MakeConvex(o.data(), static_cast<int32_t>(o.size()));
}

bool AnyOverlap(const Convex& c, const std::vector<Convex>& shapes, const Convex* extra = nullptr) {
    if (extra && Overlap(c, *extra)) return true;
    return std::any_of(shapes.begin(), shapes.end(), [&](const Convex& o) { return Overlap(c, o); });
}

bool EdgesCollinearOverlap(P a0, P a1, P b0, P b1) {
    const P d = a1 - a0;
    const Extended len = Length(d);
    if (std::abs(Cross(d, b0 - a0)) / len > 1e-5L || std::abs(Cross(d, b1 - a0)) / len > 1e-5L) return false;
    const Extended t0 = Dot(d, b0 - a0) / (len * len), t1 = Dot(d, b1 - a0) / (len * len);
    const Extended lo = std::max(Extended(0), std::min(t0, t1)), hi = std::min(Extended(1), std::max(t0, t1));
    return (hi - lo) * len > 1e-4L;
}

// Grows pieces one at a time, face by face from a root, as long as the next face lies clear of its
// piece, leaves no seam without room for a flap and keeps the piece within the printable area.
class Grower {
public:
    Grower(const Growth& g, Order order, uint32_t seed) : g_(g), order_(order), rng_(seed) {
        const auto F = static_cast<size_t>(g.solid.Faces);
        lay_.PieceOf.assign(F, -1);
        lay_.At.resize(F);
        lay_.Hinge.assign(F, {false, false, false});
    }

    Layout Run(int32_t firstRoot) && {
        while (placed_ < g_.solid.Faces) GrowPiece(placed_ == 0 && firstRoot >= 0 ? firstRoot : NextRoot());
        return std::move(lay_);
    }

private:
    struct Candidate {
        Extended Key;
        int32_t Face, Edge;
        bool operator<(const Candidate& o) const { return Key > o.Key; }  // smallest first
    };
    // The piece being grown.
    struct Piece {
        int32_t Index;
        Extents Ext;
        P Centre;
        std::priority_queue<Candidate> Frontier;
        Extended Tick = 0;
    };

    bool Placed(int32_t f) const { return lay_.PieceOf[static_cast<size_t>(f)] >= 0; }
    const Neighbour& Across(int32_t f, int32_t e) const {
        return g_.solid.Across[static_cast<size_t>(f)][static_cast<size_t>(e)];
    }

    // An unplaced face beside the pieces so far, else any unplaced face.
    int32_t NextRoot() const {
        const int32_t F = g_.solid.Faces;
        for (int32_t f = 0; f < F; ++f) {
            if (Placed(f)) continue;
            int32_t root = -1;
            for (const Neighbour& nb : g_.solid.Across[static_cast<size_t>(f)])
                if (Placed(nb.Face)) root = f;
            if (root >= 0) return root;
        }
        for (int32_t f = 0; f < F; ++f)
            if (!Placed(f)) return f;
        return -1;
    }

    void GrowPiece(int32_t root) {
        Piece piece{static_cast<int32_t>(lay_.Pieces.size()), {}, {}, {}, 0};
        lay_.Pieces.push_back({root});
        lay_.PieceOf[static_cast<size_t>(root)] = piece.Index;
        const Corners& rc = lay_.At[static_cast<size_t>(root)] =
            RootCorners(g_.L, g_.solid.Mirrored[static_cast<size_t>(root)]);
        ++placed_;
        shapesOf_.push_back({FaceConvex(rc)});
        for (const P& p : rc) Extend(piece.Ext, p);
        piece.Centre = Extended(1) / 3 * (rc[0] + rc[1] + rc[2]);
        Offer(piece, root);
        while (!piece.Frontier.empty()) {
            const Candidate cand = piece.Frontier.top();
            piece.Frontier.pop();
            const Neighbour nb = Across(cand.Face, cand.Edge);
            if (Placed(nb.Face)) continue;
            const Corners gc =
                Unfold(*g_.solid.Source, g_.L, cand.Face, lay_.At[static_cast<size_t>(cand.Face)], nb.Face, nb.Edge);
            const Convex shape = FaceConvex(gc);
            if (!LiesClear(piece.Index, cand.Face, gc, shape)) continue;
            if (g_.minFlapH > 0 && !SeamsKeepRoom(piece.Index, nb, gc, shape)) continue;
            Extents grown = piece.Ext;
            for (const P& p : gc) Extend(grown, p);
            if (!Fits(grown, g_.fitW, g_.fitH)) continue;
            piece.Ext = grown;
            lay_.At[static_cast<size_t>(nb.Face)] = gc;
            lay_.PieceOf[static_cast<size_t>(nb.Face)] = piece.Index;
            lay_.Hinge[static_cast<size_t>(cand.Face)][static_cast<size_t>(cand.Edge)] = true;
            lay_.Hinge[static_cast<size_t>(nb.Face)][static_cast<size_t>(nb.Edge)] = true;
            lay_.Pieces[static_cast<size_t>(piece.Index)].push_back(nb.Face);
            shapesOf_[static_cast<size_t>(piece.Index)].push_back(shape);
            ++placed_;
            Offer(piece, nb.Face);
        }
    }

    // Queues the hinges from face f to its unplaced neighbours, in the order's priority.
    void Offer(Piece& piece, int32_t f) {
        const Corners& c = lay_.At[static_cast<size_t>(f)];
        for (int32_t i = 0; i < 3; ++i) {
            if (Placed(Across(f, i).Face)) continue;
            Extended key = 0;
            switch (order_) {
                case Order::Nearest: {
                    const P mid = Extended(0.5L) * (c[static_cast<size_t>(i)] + c[static_cast<size_t>((i + 1) % 3)]);
                    key = Length(mid - piece.Centre);
                    break;
                }
                case Order::Breadth: key = piece.Tick; break;
                case Order::Random: key = std::uniform_real_distribution<double>(0, 1)(rng_); break;
            }
            piece.Tick += 1;
            piece.Frontier.push({key, f, i});
        }
    }

    // The new face overlaps no face of its piece, and no edge of it lies along another face's edge,
    // which would leave that seam no room for a flap.
    bool LiesClear(int32_t piece, int32_t from, const Corners& gc, const Convex& shape) const {
        const std::vector<Convex>& shapes = shapesOf_[static_cast<size_t>(piece)];
        if (AnyOverlap(shape, shapes)) return false;
        const std::vector<int32_t>& faces = lay_.Pieces[static_cast<size_t>(piece)];
        const Box near{shape.box.x0 - 1, shape.box.y0 - 1, shape.box.x1 + 1, shape.box.y1 + 1};
        for (size_t k = 0; k < faces.size(); ++k) {
            if (faces[k] == from || !shapes[k].box.Meets(near)) continue;
            const Corners& oc = lay_.At[static_cast<size_t>(faces[k])];
            for (int32_t i = 0; i < 3; ++i)
                for (int32_t m = 0; m < 3; ++m)
                    if (EdgesCollinearOverlap(gc[static_cast<size_t>(i)], gc[static_cast<size_t>((i + 1) % 3)],
                                              oc[static_cast<size_t>(m)], oc[static_cast<size_t>((m + 1) % 3)]))
                        return false;
        }
        return true;
    }

    // The new face's own seams to placed faces, and the seams beside it that it might crowd, keep
    // room for the least flap on one side or the other.
    bool SeamsKeepRoom(int32_t piece, const Neighbour& nb, const Corners& gc, const Convex& shape) const {
        for (int32_t k = 0; k < 3; ++k) {
            if (k == nb.Edge || !Placed(Across(nb.Face, k).Face)) continue;
            if (!SeamHasRoom(nb.Face, k, gc, piece, &shape)) return false;
        }
        for (const int32_t other : lay_.Pieces[static_cast<size_t>(piece)]) {
            const Corners& oc = lay_.At[static_cast<size_t>(other)];
            for (int32_t k = 0; k < 3; ++k) {
                if (lay_.Hinge[static_cast<size_t>(other)][static_cast<size_t>(k)]) continue;
                const Neighbour& across = Across(other, k);
                if (across.Face == nb.Face || !Placed(across.Face)) continue;
                if (!Overlap(LeastFlap(g_, oc, k), shape)) continue;
                if (!SeamHasRoom(other, k, oc, piece, &shape)) return false;
            }
        }
        return true;
    }

    // A seam between face f (edge e, at fc) and a placed face across it has room for the least flap
    // on one side or the other; `extra` is the face being tried, which is not yet in its piece.
    bool SeamHasRoom(int32_t f, int32_t e, const Corners& fc, int32_t fPiece, const Convex* extra) const {
        const Neighbour& nb = Across(f, e);
        const int32_t nPiece = lay_.PieceOf[static_cast<size_t>(nb.Face)];
        if (!AnyOverlap(LeastFlap(g_, fc, e), shapesOf_[static_cast<size_t>(fPiece)], extra)) return true;
        const Convex other = LeastFlap(g_, lay_.At[static_cast<size_t>(nb.Face)], nb.Edge);
        return !AnyOverlap(other, shapesOf_[static_cast<size_t>(nPiece)], nPiece == fPiece ? extra : nullptr);
    }

    const Growth& g_;
    const Order order_;
    std::mt19937 rng_;
    Layout lay_;
    int32_t placed_ = 0;
    std::vector<std::vector<Convex>> shapesOf_;  // by piece, parallel to its faces
};

Layout Grow(const Growth& g, Order order, uint32_t seed, int32_t firstRoot) {
    return Grower(g, order, seed).Run(firstRoot);
}

// ---- Island merging: every face a piece of its own, pieces joined across seams in order of priority. ----

enum class Priority { LongFlat, FlatLong, Shuffled };

// Seams to join, best first: long edges make compact pieces, flat edges fold least.
std::vector<std::pair<int32_t, int32_t>> JoinOrder(const Solid& solid, const Sides& L, Priority priority,
                                                   uint32_t seed) {
    const Polyhedron& s = *solid.Source;
    std::vector<Vec3> normal(static_cast<size_t>(solid.Faces));
    for (size_t f = 0; f < normal.size(); ++f) {
        const Vec3 &a = s.Points[static_cast<size_t>(s.Corners[f][0])],
                   &b = s.Points[static_cast<size_t>(s.Corners[f][1])],
                   &c = s.Points[static_cast<size_t>(s.Corners[f][2])];
        const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const Extended len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Outward: the solid is centred at the origin and convex.
        const Extended out = n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y) + n.z * (a.z + b.z + c.z);
        const Extended k = Div(out < 0 ? -1 : 1, len);
        normal[f] = {k * n.x, k * n.y, k * n.z};
    }
    struct Entry {
        Extended Length, Flat;
        uint32_t Draw;
        int32_t Face, Edge;
    };
    std::mt19937 rng(seed);
    std::vector<Entry> entries;
    for (int32_t f = 0; f < solid.Faces; ++f)
        for (int32_t i = 0; i < 3; ++i) {
            const Neighbour nb = solid.Across[static_cast<size_t>(f)][static_cast<size_t>(i)];
            if (std::pair(nb.Face, nb.Edge) < std::pair(f, i)) continue;
            const Vec3 &n = normal[static_cast<size_t>(f)], &m = normal[static_cast<size_t>(nb.Face)];
            // Rounded so that edges alike up to rounding tie, and the next key decides.
            const Extended flat = std::nearbyint((n.x * m.x + n.y * m.y + n.z * m.z) * 1e6L);
            entries.push_back({L[static_cast<size_t>(i)], flat, static_cast<uint32_t>(rng()), f, i});
        }
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        switch (priority) {
            case Priority::LongFlat: return std::tuple(-a.Length, -a.Flat) < std::tuple(-b.Length, -b.Flat);
            case Priority::FlatLong: return std::tuple(-a.Flat, -a.Length) < std::tuple(-b.Flat, -b.Length);
            case Priority::Shuffled: break;
        }
        return std::tuple(-a.Length, a.Draw) < std::tuple(-b.Length, b.Draw);
    });
    std::vector<std::pair<int32_t, int32_t>> order;
    for (const Entry& e : entries) order.push_back({e.Face, e.Edge});
    return order;
}

// Pieces as islands that join whole. Every seam keeps room for its least flap on one side, and
// every piece keeps within the printable area less a flap's width all round, so the flaps that
// follow always find room.
class Islands {
public:
    explicit Islands(const Growth& g) : g_(&g), flaps_(g.minFlapH > 0) {
        const int32_t F = g.solid.Faces;
        lay_.PieceOf.resize(static_cast<size_t>(F));
        lay_.At.resize(static_cast<size_t>(F));
        lay_.Hinge.assign(static_cast<size_t>(F), {false, false, false});
        lay_.LeastFlapHere.assign(static_cast<size_t>(F), {false, false, false});
        lay_.Pieces.resize(static_cast<size_t>(F));
        hulls_.resize(static_cast<size_t>(F));
        extents_.resize(static_cast<size_t>(F));
        for (int32_t f = 0; f < F; ++f) Single(f);
        for (int32_t f = 0; f < F; ++f)
            for (int32_t i = 0; i < 3; ++i) {
                const Neighbour nb = g.solid.Across[static_cast<size_t>(f)][static_cast<size_t>(i)];
                if (std::pair(f, i) < std::pair(nb.Face, nb.Edge)) Here(f, i) = true;
            }
    }

    int32_t Count() const {
        return static_cast<int32_t>(std::count_if(lay_.Pieces.begin(), lay_.Pieces.end(),
                                                  [](const std::vector<int32_t>& p) { return !p.empty(); }));
    }

    // Joins the pieces on either side of edge i of face f, if the joined piece keeps every rule.
    bool Join(int32_t f, int32_t i) {
        Neighbour nb = g_->solid.Across[static_cast<size_t>(f)][static_cast<size_t>(i)];
        int32_t a = PieceOf(f), b = PieceOf(nb.Face);
        if (a == b) return false;
        // The smaller piece moves onto the larger.
        if (Faces(b).size() > Faces(a).size()) {
            std::swap(a, b);
            const Neighbour self{f, i};
            f = nb.Face;
            i = nb.Edge;
            nb = self;
        }
        const int32_t gFace = nb.Face, j = nb.Edge;
        const Corners& old = lay_.At[static_cast<size_t>(gFace)];
        const Corners want = Unfold(*g_->solid.Source, g_->L, f, lay_.At[static_cast<size_t>(f)], gFace, j);
        const size_t j0 = static_cast<size_t>(j), j1 = static_cast<size_t>((j + 1) % 3),
                     j2 = static_cast<size_t>((j + 2) % 3);
        const P from = old[j1] - old[j0], to = want[j1] - want[j0];
        const Extended turn = std::atan2(Cross(from, to), Dot(from, to));
        const Extended c = std::cos(turn), sn = std::sin(turn);
        auto move = [&](P p) { return Turned(p - old[j0], c, sn) + want[j0]; };
        // A piece only turns on the paper: one that would have to be turned over cannot join.
        if (Length(move(old[j2]) - want[j2]) > 1e-6L * (1 + Length(to))) return false;

        Extents grown = ExtentsOf(a);
        for (const P& v : HullOf(b)) Extend(grown, move(v));
        if (!Fits(grown, g_->fitW, g_->fitH)) return false;
        std::vector<Corners> moved;
        for (const int32_t h : Faces(b)) {
            Corners q = lay_.At[static_cast<size_t>(h)];
            for (P& v : q) v = move(v);
            moved.push_back(q);
        }

        // Faces: no paper on paper, and no edge along another face's edge but the hinge itself.
        std::vector<Convex> movedShapes;
        for (const Corners& q : moved) movedShapes.push_back(FaceConvex(q));
        for (size_t m = 0; m < moved.size(); ++m) {
            const Box near{movedShapes[m].box.x0 - 1, movedShapes[m].box.y0 - 1, movedShapes[m].box.x1 + 1,
                           movedShapes[m].box.y1 + 1};
            for (const int32_t h : Faces(a)) {
                const Convex& shape = shapes_[static_cast<size_t>(h)];
                if (!shape.box.Meets(near)) continue;
                if (Overlap(shape, movedShapes[m])) return false;
                const Corners& q = lay_.At[static_cast<size_t>(h)];
                for (int32_t e = 0; e < 3; ++e)
                    for (int32_t k = 0; k < 3; ++k) {
                        if (h == f && e == i && Faces(b)[m] == gFace && k == j) continue;
                        if (EdgesCollinearOverlap(q[static_cast<size_t>(e)], q[static_cast<size_t>((e + 1) % 3)],
                                                  moved[m][static_cast<size_t>(k)],
                                                  moved[m][static_cast<size_t>((k + 1) % 3)]))
                            return false;
                    }
            }
        }

        // Least flaps: those on either part must keep clear of the other part; one that does not
        // moves to its seam's other side, where that has room.
        std::vector<std::array<Convex, 3>> movedLeast;
        std::vector<std::pair<int32_t, int32_t>> dropped, added;
        if (flaps_) {
            for (const Corners& q : moved)
                movedLeast.push_back({LeastFlap(*g_, q, 0), LeastFlap(*g_, q, 1), LeastFlap(*g_, q, 2)});
            const std::vector<int32_t>& facesB = Faces(b);
            std::map<int32_t, size_t> movedIndex;
            for (size_t m = 0; m < facesB.size(); ++m) movedIndex[facesB[m]] = m;
            auto leastOf = [&](int32_t h, int32_t e) -> const Convex& {
                const auto it = movedIndex.find(h);
                return it != movedIndex.end() ? movedLeast[it->second][static_cast<size_t>(e)]
                                              : least_[static_cast<size_t>(h)][static_cast<size_t>(e)];
            };
            auto pieceAfter = [&](int32_t h) { return PieceOf(h) == b ? a : PieceOf(h); };
            auto isHinge = [&](int32_t h, int32_t e) { return (h == f && e == i) || (h == gFace && e == j); };
            std::set<std::pair<int32_t, int32_t>> gone;  // least flaps taken off their side
            for (const auto& side : {std::pair(f, i), std::pair(gFace, j)})
                if (Here(side.first, side.second)) gone.insert(side);
            // Whether a least flap keeps clear of the faces and the least flaps of a piece after the join.
            auto clearIn = [&](const Convex& flap, int32_t piece, const std::vector<int32_t>* only) {
                auto parts = only ? std::vector<int32_t>{} : std::vector<int32_t>{piece};
                if (!only && piece == a) parts.push_back(b);
                auto check = [&](int32_t h) {
                    const auto it = movedIndex.find(h);
                    const Convex& shape =
                        it != movedIndex.end() ? movedShapes[it->second] : shapes_[static_cast<size_t>(h)];
                    if (Overlap(flap, shape)) return false;
                    for (int32_t e = 0; e < 3; ++e) {
                        const bool here = (Here(h, e) && !gone.count({h, e})) ||
                                          std::find(added.begin(), added.end(), std::pair(h, e)) != added.end();
                        if (here && !isHinge(h, e) && Overlap(flap, leastOf(h, e))) return false;
                    }
                    return true;
                };
                if (only) {
                    for (const int32_t h : *only)
                        if (!check(h)) return false;
                    return true;
                }
                for (const int32_t part : parts)
                    for (const int32_t h : Faces(part))
                        if (!check(h)) return false;
                return true;
            };
            // Only flaps near the other part can meet it.
            auto reach = [&](const Box& box) {
                const Extended r = g_->minFlapH + 1;
                return Box{box.x0 - r, box.y0 - r, box.x1 + r, box.y1 + r};
            };
            Box boxA = shapes_[static_cast<size_t>(Faces(a).front())].box, boxB = movedShapes.front().box;
            for (const int32_t h : Faces(a)) boxA = Union(boxA, shapes_[static_cast<size_t>(h)].box);
            for (const Convex& m : movedShapes) boxB = Union(boxB, m.box);
            const Box nearA = reach(boxA), nearB = reach(boxB);
            std::vector<std::pair<int32_t, int32_t>> crowded;
            for (const bool fromB : {false, true}) {
                const std::vector<int32_t>& mine = Faces(fromB ? b : a);
                const std::vector<int32_t>& theirs = Faces(fromB ? a : b);
                for (const int32_t h : mine)
                    for (int32_t e = 0; e < 3; ++e) {
                        if (!Here(h, e) || isHinge(h, e)) continue;
                        const Convex& flap = leastOf(h, e);
                        if (!flap.box.Meets(fromB ? nearA : nearB)) continue;
                        if (!clearIn(flap, a, &theirs)) crowded.push_back({h, e});
                    }
            }
            for (const auto& [h, e] : crowded) {
                gone.insert({h, e});
                dropped.push_back({h, e});
                const Neighbour other = g_->solid.Across[static_cast<size_t>(h)][static_cast<size_t>(e)];
                if (!clearIn(leastOf(other.Face, other.Edge), pieceAfter(other.Face), nullptr)) return false;
                added.push_back({other.Face, other.Edge});
            }
            for (const auto& side : gone)
                if (std::find(dropped.begin(), dropped.end(), side) == dropped.end()) dropped.push_back(side);
        }

        // Commit.
        for (size_t m = 0; m < moved.size(); ++m) {
            const int32_t h = Faces(b)[m];
            lay_.At[static_cast<size_t>(h)] = moved[m];
            shapes_[static_cast<size_t>(h)] = movedShapes[m];
            if (flaps_) least_[static_cast<size_t>(h)] = movedLeast[m];
            lay_.PieceOf[static_cast<size_t>(h)] = a;
            lay_.Pieces[static_cast<size_t>(a)].push_back(h);
        }
        lay_.Pieces[static_cast<size_t>(b)].clear();
        hulls_[static_cast<size_t>(a)].clear();
        hulls_[static_cast<size_t>(b)].clear();
        extents_[static_cast<size_t>(a)] = std::make_shared<const Extents>(grown);
        extents_[static_cast<size_t>(b)].reset();
        lay_.Hinge[static_cast<size_t>(f)][static_cast<size_t>(i)] = true;
        lay_.Hinge[static_cast<size_t>(gFace)][j0] = true;
        for (const auto& [h, e] : dropped) Here(h, e) = false;
        for (const auto& [h, e] : added) Here(h, e) = true;
        return true;
    }

    // Breaks a piece back into single faces.
    void Dissolve(int32_t piece) {
        const std::vector<int32_t> faces = Faces(piece);
        for (const int32_t f : faces) {
            Single(f);
            for (int32_t i = 0; i < 3; ++i) {
                if (!lay_.Hinge[static_cast<size_t>(f)][static_cast<size_t>(i)]) continue;
                const Neighbour nb = g_->solid.Across[static_cast<size_t>(f)][static_cast<size_t>(i)];
                lay_.Hinge[static_cast<size_t>(f)][static_cast<size_t>(i)] = false;
                lay_.Hinge[static_cast<size_t>(nb.Face)][static_cast<size_t>(nb.Edge)] = false;
                // A lone face has room for a least flap on every edge.
                Here(f, i) = true;
            }
        }
    }

    int32_t PieceOf(int32_t f) const { return lay_.PieceOf[static_cast<size_t>(f)]; }
    const std::vector<int32_t>& Faces(int32_t piece) const { return lay_.Pieces[static_cast<size_t>(piece)]; }

    // The pieces so far, numbered from 0.
    Layout Result() const {
        Layout out = lay_;
        out.Pieces.clear();
        for (const std::vector<int32_t>& faces : lay_.Pieces) {
            if (faces.empty()) continue;
            for (const int32_t f : faces) out.PieceOf[static_cast<size_t>(f)] = static_cast<int32_t>(out.Pieces.size());
            out.Pieces.push_back(faces);
        }
        return out;
    }

private:
    std::array<bool, 3>::reference Here(int32_t f, int32_t e) {
        return lay_.LeastFlapHere[static_cast<size_t>(f)][static_cast<size_t>(e)];
    }
    bool Here(int32_t f, int32_t e) const { return lay_.LeastFlapHere[static_cast<size_t>(f)][static_cast<size_t>(e)]; }

    // Face f alone as piece number f.
    void Single(int32_t f) {
        const size_t k = static_cast<size_t>(f);
        lay_.PieceOf[k] = f;
        lay_.Pieces[k] = {f};
        lay_.At[k] = RootCorners(g_->L, g_->solid.Mirrored[k]);
        if (shapes_.size() <= k) shapes_.resize(k + 1);
        shapes_[k] = FaceConvex(lay_.At[k]);
        if (least_.size() <= k) least_.resize(k + 1);
        if (flaps_)
            least_[k] = {LeastFlap(*g_, lay_.At[k], 0), LeastFlap(*g_, lay_.At[k], 1), LeastFlap(*g_, lay_.At[k], 2)};
        hulls_[k].clear();
        extents_[k].reset();
    }

    const Growth* g_;
    bool flaps_;
    Layout lay_;
    std::vector<Convex> shapes_;                // by face, where it lies in its piece
    std::vector<std::array<Convex, 3>> least_;  // by face, the least flap on each edge
    std::vector<std::vector<P>> hulls_;         // by piece, made when first asked for

    // Shared, since copies of the whole state are taken to try things out.
    std::vector<std::shared_ptr<const Extents>> extents_;  // by piece, made when first asked for

    Extents ExtentsOf(int32_t piece) {
        std::shared_ptr<const Extents>& e = extents_[static_cast<size_t>(piece)];
        if (!e) {
            Extents made;
            for (const P& v : HullOf(piece)) Extend(made, v);
            e = std::make_shared<const Extents>(made);
        }
        return *e;
    }

    const std::vector<P>& HullOf(int32_t piece) {
        std::vector<P>& h = hulls_[static_cast<size_t>(piece)];
        if (h.empty()) {
            std::vector<P> pts;
            for (const int32_t f : Faces(piece))
                for (const P& p : lay_.At[static_cast<size_t>(f)]) pts.push_back(p);
            h = Hull(std::move(pts));
        }
        return h;
    }
};

// Joins in the order given, then breaks up small pieces and joins their faces to their neighbours
// wherever that leaves fewer pieces.
Layout Merge(const Growth& g, const std::vector<std::pair<int32_t, int32_t>>& order) {
    Islands islands(g);
    for (const auto& [f, i] : order) islands.Join(f, i);
    for (int32_t round = 0; round < 2; ++round) {
        const int32_t before = islands.Count();
        if (before <= 1) break;
        // Small: at most half the faces of a piece on average, or two.
        const size_t most = std::max<size_t>(2, static_cast<size_t>(g.solid.Faces / (2 * before)));
        std::vector<int32_t> small;
        for (int32_t p = 0; p < g.solid.Faces; ++p)
            if (!islands.Faces(p).empty() && islands.Faces(p).size() <= most) small.push_back(p);
        std::stable_sort(small.begin(), small.end(),
                         [&](int32_t x, int32_t y) { return islands.Faces(x).size() < islands.Faces(y).size(); });
        for (const int32_t piece : small) {
            if (islands.Faces(piece).empty() || islands.Count() <= 1) continue;
            const std::vector<int32_t> faces = islands.Faces(piece);
            const Islands kept = islands;
            const int32_t count = islands.Count();
            islands.Dissolve(piece);
            // Each face to a neighbouring piece first, then what is left to each other.
            for (const bool outward : {true, false})
                for (const auto& [f, i] : order) {
                    const Neighbour nb = g.solid.Across[static_cast<size_t>(f)][static_cast<size_t>(i)];
                    const bool mine = std::find(faces.begin(), faces.end(), f) != faces.end(),
                               theirs = std::find(faces.begin(), faces.end(), nb.Face) != faces.end();
                    if (!mine && !theirs) continue;
                    if (outward && mine && theirs) continue;
                    islands.Join(f, i);
                }
            if (islands.Count() >= count) islands = kept;
        }
        if (islands.Count() >= before) break;
    }
    return islands.Result();
}

// ---- Flaps: one per seam, on whichever side has room, shortened or trimmed only where needed. ----

struct FlapChoice {
    int32_t Face = -1, Edge = -1;  // solid face and edge carrying it
    std::vector<P> Outline;
    bool Trimmed = false;
};

struct Flapped {
    bool Ok = true;
    std::vector<FlapChoice> Flaps;
};

Flapped ChooseFlaps(const Solid& solid, const Layout& lay, int32_t flapWidth, Extended flapAngle) {
    Flapped out;
    if (flapWidth <= 0) return out;
    const int32_t F = solid.Faces;
    std::vector<std::vector<Convex>> shapes(lay.Pieces.size());
    for (int32_t f = 0; f < F; ++f)
        shapes[static_cast<size_t>(lay.PieceOf[static_cast<size_t>(f)])].push_back(
            FaceConvex(lay.At[static_cast<size_t>(f)]));
    const Extended w = flapWidth;
    std::vector<Extended> heights{w, 0.75L * w, 0.5L * w, 0.35L * w, kLeastFlapShare * w};
    std::vector<Extended> angles{flapAngle};
    for (const Extended deg : {45.0L, 30.0L, kLeastFlapAngleDeg}) {
        const Extended a = deg * Pi / 180;
        if (a < angles.back() - 1e-9L) angles.push_back(a);
    }
    struct Trial {
        Extended h, s, e;
    };
    std::vector<Trial> trials;
    for (const Extended h : heights) {
        std::vector<std::pair<size_t, size_t>> pairs;
        for (size_t i = 0; i < angles.size(); ++i)
            for (size_t j = 0; j < angles.size(); ++j) pairs.push_back({i, j});
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto& p, const auto& q) { return p.first + p.second < q.first + q.second; });
        for (const auto& [i, j] : pairs) trials.push_back({h, angles[i], angles[j]});
    }
    // Slivers last: narrowed at one end, then at both.
    const Extended sliver = kSliverAngleDeg * Pi / 180;
    for (const Extended h : heights)
        for (const Extended a : angles) {
            trials.push_back({h, sliver, a});
            trials.push_back({h, a, sliver});
        }
    for (const Extended h : heights) trials.push_back({h, sliver, sliver});
    struct Seam {
        std::array<std::pair<int32_t, int32_t>, 2> Sides;  // (face, edge) on either side
        size_t Trial = 0;
        int32_t Side = -1;  // which side carries the flap; -1 while none does
        std::vector<P> Outline;
        Convex Shape;
    };
    std::vector<Seam> seams;
    for (int32_t f = 0; f < F; ++f)
        for (int32_t i = 0; i < 3; ++i) {
            if (lay.Hinge[static_cast<size_t>(f)][static_cast<size_t>(i)]) continue;
            const Neighbour nb = solid.Across[static_cast<size_t>(f)][static_cast<size_t>(i)];
            if (std::pair(nb.Face, nb.Edge) < std::pair(f, i)) continue;  // each seam once
            seams.push_back({{std::pair(f, i), std::pair(nb.Face, nb.Edge)}, 0, -1, {}, {}});
        }
    auto pieceOf = [&](int32_t face) { return lay.PieceOf[static_cast<size_t>(face)]; };
    // The flap of trial t on one side of seam k, if it keeps clear of every face and every other flap.
    auto tryFlap = [&](size_t k, size_t t, int32_t side, std::vector<P>& outline, Convex& shape) {
        const auto [face, edge] = seams[k].Sides[static_cast<size_t>(side)];
        const Corners& c = lay.At[static_cast<size_t>(face)];
        outline = FlapOutline(c[static_cast<size_t>(edge)], c[static_cast<size_t>((edge + 1) % 3)],
                              c[static_cast<size_t>((edge + 2) % 3)], trials[t].h, trials[t].s, trials[t].e);
        shape = ConvexOf(outline);
        const int32_t piece = pieceOf(face);
        if (AnyOverlap(shape, shapes[static_cast<size_t>(piece)])) return false;
        for (size_t m = 0; m < seams.size(); ++m) {
            const Seam& o = seams[m];
            if (m == k || o.Side < 0 || pieceOf(o.Sides[static_cast<size_t>(o.Side)].first) != piece) continue;
            if (Overlap(shape, o.Shape)) return false;
        }
        return true;
    };
    // First every seam its least flap, so that no seam's full flap takes the only room another has;
    // then each grows back to the largest that still keeps clear.
    const size_t least = trials.size() - 1;
    for (size_t k = 0; k < seams.size(); ++k) {
        // Where the unfolding already found room for the least flaps, that side first.
        const auto [f1, e1] = seams[k].Sides[1];
        const int32_t first =
            !lay.LeastFlapHere.empty() && lay.LeastFlapHere[static_cast<size_t>(f1)][static_cast<size_t>(e1)] ? 1 : 0;
        for (int32_t n = 0; n < 2 && seams[k].Side < 0; ++n) {
            const int32_t side = n ^ first;
            std::vector<P> outline;
            Convex shape;
            if (tryFlap(k, least, side, outline, shape)) {
                seams[k].Trial = least;
                seams[k].Side = side;
                seams[k].Outline = std::move(outline);
                seams[k].Shape = shape;
            }
        }
        if (seams[k].Side < 0) {
            out.Ok = false;
            return out;
        }
    }
    for (size_t k = 0; k < seams.size(); ++k) {
        bool grown = false;
        for (size_t t = 0; t < seams[k].Trial && !grown; ++t)
            for (const int32_t side : {seams[k].Side, 1 - seams[k].Side}) {
                std::vector<P> outline;
                Convex shape;
                if (!tryFlap(k, t, side, outline, shape)) continue;
                seams[k].Trial = t;
                seams[k].Side = side;
                seams[k].Outline = std::move(outline);
                seams[k].Shape = shape;
                grown = true;
                break;
            }
    }
    for (const Seam& k : seams) {
        const auto [face, edge] = k.Sides[static_cast<size_t>(k.Side)];
        out.Flaps.push_back({face, edge, k.Outline, k.Trial > 0});
    }
    return out;
}

// ---- Turning each piece and packing the pieces onto sheets. ----

struct PieceFit {
    Extended Turn = 0;  // radians, counter-clockwise in the maths sense on the y-down page coordinates
    Extended W = 0, H = 0;
    P Min;  // the turned piece's box corner
};

// The turn of the smallest box that fits the area; the box as wide as it is long or wider.
bool FitPiece(const std::vector<P>& points, Extended areaW, Extended areaH, PieceFit& best) {
    const std::vector<P> pts = Hull(points);
    bool found = false;
    // The whole turn's cosines and sines, made once.
    static const auto table = [] {
        std::array<std::pair<Extended, Extended>, 2 * kTurns> t{};
        for (int32_t k = 0; k < 2 * kTurns; ++k)
            t[static_cast<size_t>(k)] = {std::cos(Pi * k / kTurns), std::sin(Pi * k / kTurns)};
        return t;
    }();
    for (int32_t k = 0; k < 2 * kTurns; ++k) {
        const Extended th = Pi * k / kTurns;
        const auto [c, s] = table[static_cast<size_t>(k)];
        P lo{1e30L, 1e30L}, hi{-1e30L, -1e30L};
        for (const P& p : pts) {
            const P q = Turned(p, c, s);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        const Extended w = hi.x - lo.x, h = hi.y - lo.y;
        if (w > areaW + 1e-9L || h > areaH + 1e-9L) continue;
        // Smallest area first; among equals the one lying flattest, since shelves stack by height.
        const Extended score = w * h + 1e-6L * h;
        if (!found || score < best.W * best.H + 1e-6L * best.H - 1e-9L) {
            best = {th, w, h, lo};
            found = true;
        }
    }
    return found;
}

struct Placement {
    int32_t Sheet = 0;
    P At;                  // where the turned piece's box corner goes within the printable area
    bool Quarter = false;  // turned a further quarter turn to fit
};

// The corners the page's marks keep free, in printable-area millimetres, grown by the images' bleed so
// that no print at all reaches into them.
std::vector<PaperRect> KitKeepOut(const ExportPage& area) {
    std::vector<PaperRect> zones = area.KeepOutInArea();
    for (PaperRect& r : zones)
        r = {r.X - kMarkBleedReachMm, r.Y - kMarkBleedReachMm, r.Width + 2 * kMarkBleedReachMm,
             r.Height + 2 * kMarkBleedReachMm};
    return zones;
}

// Where a kit's pieces may lie: the printable area, and with marks the area less the images' bleed
// along its edges, since nothing is printed past them. Corner is the room's top left corner in the
// area; its keep-out boxes are measured from there.
struct KitRoom {
    P Corner;
    Extended W = 0, H = 0;
    std::vector<PaperRect> KeepOut;
};

KitRoom RoomOf(const ExportPage& area) {
    KitRoom room{P{0, 0}, area.PrintableWidthMm(), area.PrintableHeightMm(), KitKeepOut(area)};
    if (!area.Marks) return room;
    const Extended r = kMarkBleedReachMm;
    room.Corner = P{r, r};
    room.W -= 2 * r;
    room.H -= 2 * r;
    for (PaperRect& z : room.KeepOut) {
        z.X -= r;
        z.Y -= r;
    }
    return room;
}

// The first x from `x` on where a w x h box at height y lies clear of every keep-out box and within
// the width; none when there is no such place.
std::optional<Extended> ClearX(const std::vector<PaperRect>& keepOut, Extended x, Extended y, Extended w, Extended h,
                               Extended W) {
    for (bool moved = true; moved;) {
        if (x + w > W + 1e-9L) return std::nullopt;
        moved = false;
        for (const PaperRect& r : keepOut)
            if (x < r.X + r.Width && r.X < x + w && y < r.Y + r.Height && r.Y < y + h) {
                x = r.X + r.Width;
                moved = true;
            }
    }
    return x;
}

// Shelves, tallest pieces first, each into the first sheet with room, every box clear of the keep-out
// boxes (printable-area millimetres). False when a piece finds no room even on a sheet of its own.
bool Pack(const std::vector<PieceFit>& fits, Extended W, Extended H, const std::vector<PaperRect>& keepOut,
          std::vector<Placement>& out, int32_t& sheets) {
    struct Shelf {
        Extended Y, Height, Used;
    };
    std::vector<std::vector<Shelf>> shelves;  // per sheet
    std::vector<Extended> used;               // height used on each sheet
    std::vector<size_t> order(fits.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fits[a].H > fits[b].H; });
    out.assign(fits.size(), Placement{});
    // A new shelf on sheet `sh` at the first height from `y` on where the piece has room beside the
    // keep-out boxes, or else below them.
    const auto newShelf = [&](size_t sh, Extended y, size_t i) {
        std::vector<Extended> heights{y};
        for (const PaperRect& r : keepOut)
            if (r.Y + r.Height > y) heights.push_back(r.Y + r.Height);
        std::sort(heights.begin(), heights.end());
        for (const Extended at : heights)
            for (const bool quarter : {false, true}) {
                const Extended w = quarter ? fits[i].H : fits[i].W, h = quarter ? fits[i].W : fits[i].H;
                if (at + h > H + 1e-9L) continue;
                const std::optional<Extended> x = ClearX(keepOut, 0, at, w, h, W);
                if (!x) continue;
                shelves[sh].push_back({at, h, *x + w});
                used[sh] = at + h;
                out[i] = {static_cast<int32_t>(sh), P{*x, at}, quarter};
                return true;
            }
        return false;
    };
    for (const size_t i : order) {
        bool placed = false;
        for (size_t sh = 0; sh < shelves.size() && !placed; ++sh) {
            for (Shelf& shelf : shelves[sh]) {
                for (const bool quarter : {false, true}) {
                    const Extended w = quarter ? fits[i].H : fits[i].W, h = quarter ? fits[i].W : fits[i].H;
                    if (h > shelf.Height + 1e-9L) continue;
                    const std::optional<Extended> x =
                        ClearX(keepOut, shelf.Used == 0 ? 0 : shelf.Used + kPieceGap, shelf.Y, w, h, W);
                    if (!x) continue;
                    out[i] = {static_cast<int32_t>(sh), P{*x, shelf.Y}, quarter};
                    shelf.Used = *x + w;
                    placed = true;
                    break;
                }
                if (placed) break;
            }
            if (placed) break;
            placed = newShelf(sh, used[sh] == 0 ? 0 : used[sh] + kPieceGap, i);
        }
        if (!placed) {
            shelves.emplace_back();
            used.push_back(0);
            if (!newShelf(shelves.size() - 1, 0, i)) return false;
        }
    }
    sheets = static_cast<int32_t>(shelves.size());
    return true;
}

struct Candidate {
    Layout Lay;
    Flapped Flaps;
    std::vector<PieceFit> Fits;
    std::vector<Placement> Places;
    int32_t Sheets = 0;
};

std::vector<P> PiecePoints(const Layout& lay, const Flapped& flaps, size_t piece) {
    std::vector<P> pts;
    for (const int32_t f : lay.Pieces[piece])
        for (const P& p : lay.At[static_cast<size_t>(f)]) pts.push_back(p);
    for (const FlapChoice& fl : flaps.Flaps)
        if (static_cast<size_t>(lay.PieceOf[static_cast<size_t>(fl.Face)]) == piece)
            for (const P& p : fl.Outline) pts.push_back(p);
    return pts;
}

bool Finish(Candidate& c, Extended W, Extended H, const std::vector<PaperRect>& keepOut) {
    c.Fits.resize(c.Lay.Pieces.size());
    for (size_t p = 0; p < c.Lay.Pieces.size(); ++p)
        if (!FitPiece(PiecePoints(c.Lay, c.Flaps, p), W, H, c.Fits[p])) return false;
    return Pack(c.Fits, W, H, keepOut, c.Places, c.Sheets);
}

// ---- From the chosen unfolding to the sheets. ----

struct PageOrder {
    std::array<int32_t, 3> Corner;  // corners in counter-clockwise order on the page's maths frame
};

PageOrder OrderOf(const Corners& c) {
    return Cross(c[1] - c[0], c[2] - c[0]) > 0 ? PageOrder{{0, 1, 2}} : PageOrder{{0, 2, 1}};
}

KitLabel EdgeLabel(const Corners& c, int32_t edge, std::string text, int32_t face) {
    const P s = c[static_cast<size_t>(edge)], e = c[static_cast<size_t>((edge + 1) % 3)];
    const P t = c[static_cast<size_t>((edge + 2) % 3)];
    const Extended len = Length(e - s);
    P d = Div(1, len) * (e - s);
    P inward{-d.y, d.x};
    if (Dot(inward, t - s) < 0) inward = Extended(-1) * inward;
    // The glyphs stand on the edge and look into the face: their "up" is the inward direction.
    if (Dot(P{d.y, -d.x}, inward) < 0) d = Extended(-1) * d;
    KitLabel l;
    l.Kind = KitLabelKind::Seam;
    l.Text = std::move(text);
    l.Face = face;
    l.Height = kSeamNumberHeight;
    l.Centre = Extended(0.5L) * (s + e) + (0.9L + kSeamNumberHeight / 2) * inward;
    l.Angle = std::atan2(d.y, d.x);
    return l;
}

// Where the letter goes: the face's incentre.
P Incentre(const Corners& c) {
    const Extended la = Length(c[1] - c[2]), lb = Length(c[2] - c[0]), lc = Length(c[0] - c[1]);
    return Div(1, la + lb + lc) * (la * c[0] + lb * c[1] + lc * c[2]);
}

// ---- The stages of a kit. ----

// Unfold: the unfolding with the fewest pieces, then the fewest sheets, among the growing trees
// and, unless asked not to, the merged islands. Each with its flaps, packed.
Candidate ChooseUnfolding(const Solid& s, const Sides& L, const ExportPage& area, int32_t flapWidth, Extended flapAngle,
                          KitSearch search) {
    const KitRoom room = RoomOf(area);
    const Extended W = room.W, H = room.H;
    const std::vector<PaperRect>& keepOut = room.KeepOut;
    // The search checks the faces alone, with room for a flap on every side of the box.
    const Growth growth{
        s, L, W - 2 * flapWidth, H - 2 * flapWidth, kLeastFlapShare * flapWidth, kSliverAngleDeg * Pi / 180};
    std::optional<Candidate> best;
    auto consider = [&](Layout lay) {
        // More pieces lose whatever their sheets.
        if (best && lay.Pieces.size() > best->Lay.Pieces.size()) return;
        Candidate c{std::move(lay), {}, {}, {}, 0};
        c.Flaps = ChooseFlaps(s, c.Lay, flapWidth, flapAngle);
        if (!c.Flaps.Ok || !Finish(c, W, H, keepOut)) return;
        const auto score = [](const Candidate& k) { return std::pair(k.Lay.Pieces.size(), k.Sheets); };
        if (!best || score(c) < score(*best)) best = std::move(c);
    };
    auto done = [&] { return best && best->Lay.Pieces.size() == 1; };
    if (search == KitSearch::TreesAndIslands) {
        // A few orders of priority; random ones only for the smaller solids.
        const int32_t shuffles = s.Faces <= 64 ? 3 : s.Faces <= 128 ? 1 : 0;
        consider(Merge(growth, JoinOrder(s, L, Priority::LongFlat, 0)));
        if (!done()) consider(Merge(growth, JoinOrder(s, L, Priority::FlatLong, 0)));
        for (int32_t t = 0; t < shuffles && !done(); ++t)
            consider(Merge(growth, JoinOrder(s, L, Priority::Shuffled, static_cast<uint32_t>(t + 1))));
    }
    // A few orders and roots of growing trees. The largest solids get fewer tries.
    const int32_t tries = s.Faces <= 32 ? 24 : s.Faces <= 128 ? 12 : 6;
    for (int32_t t = 0; t < tries && !done(); ++t) {
        const Order order = t % 3 == 0 ? Order::Nearest : t % 3 == 1 ? Order::Breadth : Order::Random;
        const int32_t root = static_cast<int32_t>((static_cast<int64_t>(t / 3) * 7919) % s.Faces);
        consider(Grow(growth, order, static_cast<uint32_t>(t + 1), root));
    }
    if (!best) {
        // Every face on its own always has room for its flaps.
        Layout lay;
        lay.PieceOf.resize(static_cast<size_t>(s.Faces));
        lay.At.resize(static_cast<size_t>(s.Faces));
        lay.Hinge.assign(static_cast<size_t>(s.Faces), {false, false, false});
        for (int32_t f = 0; f < s.Faces; ++f) {
            lay.PieceOf[static_cast<size_t>(f)] = f;
            lay.At[static_cast<size_t>(f)] = RootCorners(L, s.Mirrored[static_cast<size_t>(f)]);
            lay.Pieces.push_back({f});
        }
        consider(std::move(lay));
        if (!best) throw std::logic_error("kit: single faces found no room for their flaps");
    }
    return std::move(*best);
}

// Pieces in reading order on each sheet, so that letters and numbers run down the pages.
std::vector<size_t> ReadingOrder(const Candidate& c) {
    std::vector<size_t> order(c.Lay.Pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Placement &pa = c.Places[a], &pb = c.Places[b];
        return std::tuple(pa.Sheet, pa.At.y, pa.At.x) < std::tuple(pb.Sheet, pb.At.y, pb.At.x);
    });
    return order;
}

// Seam numbers in reading order, by solid face and edge; 0 on hinges.
std::vector<std::array<int32_t, 3>> NumberSeams(const Solid& s, const Layout& lay, const std::vector<size_t>& order,
                                                int32_t& count) {
    std::vector<std::array<int32_t, 3>> seamOf(static_cast<size_t>(s.Faces), {0, 0, 0});
    count = 0;
    for (const size_t p : order)
        for (const int32_t f : lay.Pieces[p])
            for (int32_t i = 0; i < 3; ++i) {
                if (lay.Hinge[static_cast<size_t>(f)][static_cast<size_t>(i)] ||
                    seamOf[static_cast<size_t>(f)][static_cast<size_t>(i)])
                    continue;
                const Neighbour nb = s.Across[static_cast<size_t>(f)][static_cast<size_t>(i)];
                seamOf[static_cast<size_t>(f)][static_cast<size_t>(i)] = ++count;
                seamOf[static_cast<size_t>(nb.Face)][static_cast<size_t>(nb.Edge)] = count;
            }
    return seamOf;
}

// A piece's own frame to the paper: turned, then shifted.
struct Frame {
    Extended c = 1, s = 0;
    P shift;
    P operator()(P q) const { return Turned(q, c, s) + shift; }
};

// Pack, made concrete: where each piece's frame lands on its sheet.
std::vector<Frame> PieceFrames(const Candidate& c, const ExportPage& area) {
    const P corner = RoomOf(area).Corner;
    std::vector<Frame> frames(c.Lay.Pieces.size());
    for (size_t p = 0; p < frames.size(); ++p) {
        const PieceFit& fit = c.Fits[p];
        const Placement& pl = c.Places[p];
        Extended th = fit.Turn;
        P lo = fit.Min;
        if (pl.Quarter) {
            // A further quarter turn: the box (x, y) -> (-y, x); its new corner is (-maxY, minX).
            th += Pi / 2;
            lo = P{-(fit.Min.y + fit.H), fit.Min.x};
        }
        frames[p] = {std::cos(th), std::sin(th),
                     P{area.Margins.Left + corner.x + pl.At.x - lo.x, area.Margins.Top + corner.y + pl.At.y - lo.y}};
    }
    return frames;
}

// Label: one piece onto its sheet with its faces, folds, flaps, seam numbers, cut contour and letter.
void DrawPiece(const Solid& s, const Candidate& c, size_t p, const Frame& toPaper,
               const std::vector<std::array<int32_t, 3>>& seamOf, std::string letter, KitSheet& sheet) {
    std::map<std::pair<int32_t, int32_t>, const FlapChoice*> flapAt;
    for (const FlapChoice& fl : c.Flaps.Flaps)
        if (static_cast<size_t>(c.Lay.PieceOf[static_cast<size_t>(fl.Face)]) == p) flapAt[{fl.Face, fl.Edge}] = &fl;
    KitPiece piece;
    piece.Letter = std::move(letter);
    const int32_t pieceIndex = static_cast<int32_t>(sheet.Pieces.size());
    const std::vector<int32_t>& faces = c.Lay.Pieces[p];
    std::map<int32_t, Corners> at;         // solid face -> corners on the paper
    std::map<int32_t, int32_t> sheetFace;  // solid face -> index into the sheet's faces
    for (const int32_t f : faces) {
        Corners q = c.Lay.At[static_cast<size_t>(f)];
        for (P& v : q) v = toPaper(v);
        at[f] = q;
        sheetFace[f] = static_cast<int32_t>(sheet.Faces.size());
        KitFace kf;
        kf.SolidFace = f;
        kf.Piece = pieceIndex;
        kf.Mirrored = s.Mirrored[static_cast<size_t>(f)];
        kf.Corners = q;
        kf.Seams = seamOf[static_cast<size_t>(f)];
        piece.Faces.push_back(static_cast<int32_t>(sheet.Faces.size()));
        sheet.Faces.push_back(kf);
    }
    for (const int32_t f : faces) {
        const Corners& q = at[f];
        for (int32_t i = 0; i < 3; ++i) {
            const Neighbour nb = s.Across[static_cast<size_t>(f)][static_cast<size_t>(i)];
            const KitLine edge{q[static_cast<size_t>(i)], q[static_cast<size_t>((i + 1) % 3)]};
            if (c.Lay.Hinge[static_cast<size_t>(f)][static_cast<size_t>(i)]) {
                if (f < nb.Face) sheet.Folds.push_back(edge);
                continue;
            }
            const int32_t seam = seamOf[static_cast<size_t>(f)][static_cast<size_t>(i)];
            sheet.Labels.push_back(EdgeLabel(q, i, std::to_string(seam), sheetFace[f]));
            const auto fl = flapAt.find({f, i});
            if (fl == flapAt.end()) continue;
            KitFlap flap;
            flap.Seam = seam;
            flap.Face = sheetFace[f];
            flap.Edge = i;
            flap.Trimmed = fl->second->Trimmed;
            for (const P& v : fl->second->Outline) flap.Outline.push_back(toPaper(v));
            sheet.Flaps.push_back(flap);
            sheet.Folds.push_back(edge);
        }
    }
    // The cut contour: round the tree of faces, crossing every hinge, swinging out along every flap.
    const int32_t root = faces.front();
    int32_t f = root, k = 0;
    const size_t limit = 3 * faces.size() + 3;
    for (size_t step = 0; step < 2 * limit; ++step) {
        const Corners& q = at[f];
        const PageOrder o = OrderOf(q);
        const int32_t u = o.Corner[static_cast<size_t>(k)], v = o.Corner[static_cast<size_t>((k + 1) % 3)];
        const int32_t e = EdgeOf(u, v);
        if (c.Lay.Hinge[static_cast<size_t>(f)][static_cast<size_t>(e)]) {
            const Neighbour nb = s.Across[static_cast<size_t>(f)][static_cast<size_t>(e)];
            const PageOrder og = OrderOf(at[nb.Face]);
            int32_t kg = 0;
            while (EdgeOf(og.Corner[static_cast<size_t>(kg)], og.Corner[static_cast<size_t>((kg + 1) % 3)]) != nb.Edge)
                ++kg;
            f = nb.Face;
            k = (kg + 1) % 3;
        } else {
            piece.Outline.push_back(q[static_cast<size_t>(u)]);
            const auto fl = flapAt.find({f, e});
            if (fl != flapAt.end()) {
                std::vector<P> out;
                for (const P& v2 : fl->second->Outline) out.push_back(toPaper(v2));
                // The flap's outline runs from the edge's start corner; walk it the way the contour goes.
                const bool forward = Length(out.front() - q[static_cast<size_t>(u)]) < 1e-6L;
                if (!forward) std::reverse(out.begin(), out.end());
                for (size_t m = 1; m + 1 < out.size(); ++m) piece.Outline.push_back(out[m]);
            }
            k = (k + 1) % 3;
        }
        if (f == root && k == 0) break;
    }
    KitLabel l;
    l.Kind = KitLabelKind::Piece;
    l.Text = piece.Letter;
    l.Face = sheetFace[root];
    l.Height = kPieceLetterHeight;
    l.Centre = Incentre(at[root]);
    l.Angle = 0;
    sheet.Labels.push_back(l);
    sheet.Pieces.push_back(std::move(piece));
}

// Each sheet's place in the kit, in a corner the pieces leave free.
void LabelSheets(Kit& kit) {
    const ExportPage& area = kit.Area;
    const Extended W = area.PrintableWidthMm(), H = area.PrintableHeightMm();
    const std::vector<PaperRect> keepOut = KitKeepOut(area);
    const int32_t count = static_cast<int32_t>(kit.Sheets.size());
    for (int32_t n = 0; n < count; ++n) {
        KitSheet& sheet = kit.Sheets[static_cast<size_t>(n)];
        KitLabel l;
        l.Kind = KitLabelKind::Sheet;
        l.Text = std::to_string(n + 1) + " / " + std::to_string(count);
        l.Height = kSeamNumberHeight;
        const Extended bw = 0.7L * kSeamNumberHeight * static_cast<Extended>(l.Text.size()) + 1,
                       bh = kSeamNumberHeight + 1;
        std::vector<Convex> taken;
        for (const KitFace& f : sheet.Faces) taken.push_back(MakeConvex(f.Corners.data(), 3));
        for (const KitFlap& f : sheet.Flaps) taken.push_back(ConvexOf(f.Outline));
        const P corners[] = {{area.Margins.Left + W - bw, area.Margins.Top + H - bh},
                             {area.Margins.Left, area.Margins.Top + H - bh},
                             {area.Margins.Left + W - bw, area.Margins.Top},
                             {area.Margins.Left, area.Margins.Top}};
        P chosen = corners[0];
        for (const P& at : corners) {
            // Never in a mark's corner; the bottom right has none.
            if (std::any_of(keepOut.begin(), keepOut.end(), [&](const PaperRect& r) {
                    return at.x - area.Margins.Left < r.X + r.Width && r.X < at.x - area.Margins.Left + bw &&
                           at.y - area.Margins.Top < r.Y + r.Height && r.Y < at.y - area.Margins.Top + bh;
                }))
                continue;
            const P box[] = {at, at + P{bw, 0}, at + P{bw, bh}, at + P{0, bh}};
            const Convex label = MakeConvex(box, 4);
            if (std::none_of(taken.begin(), taken.end(), [&](const Convex& t) { return Overlap(label, t); })) {
                chosen = at;
                break;
            }
        }
        l.Centre = chosen + P{bw / 2, bh / 2};
        sheet.Labels.push_back(l);
    }
}

}  // namespace

std::string PieceLetter(int32_t index) {
    std::string s;
    for (int32_t n = index + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

bool FaceFitsArea(const SheetSettings& st, const ExportPage& area) {
    const Sides L{Extended(st.SideA), Extended(st.SideB), Extended(st.SideC)};
    const KitRoom room = RoomOf(area);
    const Extended W = room.W, H = room.H;
    const Extended flapAngle = std::clamp(st.FlapAngleDeg, 1, 90) * Pi / 180;
    const int32_t flapWidth = std::max(st.FlapWidth, 0);
    if (!(W > 0 && H > 0) || !SingleFaceFits(L, flapWidth, flapAngle, W, H)) return false;
    const std::vector<PaperRect>& keepOut = room.KeepOut;
    if (keepOut.empty()) return true;
    // Beside the marks' corners too, on a sheet of its own.
    std::vector<P> points;
    const Corners c = RootCorners(L, false);
    for (int32_t i = 0; i < 3; ++i) {
        points.push_back(c[static_cast<size_t>(i)]);
        if (flapWidth > 0)
            for (const P& p : FlapOutline(c[static_cast<size_t>(i)], c[static_cast<size_t>((i + 1) % 3)],
                                          c[static_cast<size_t>((i + 2) % 3)], flapWidth, flapAngle, flapAngle))
                points.push_back(p);
    }
    std::vector<PieceFit> fit(1);
    std::vector<Placement> place;
    int32_t sheets = 0;
    return FitPiece(points, W, H, fit[0]) && Pack(fit, W, H, keepOut, place, sheets);
}

Kit BuildKit(const Polyhedron& solid, const SheetSettings& st, const ExportPage& area, KitSearch search) {
    const Sides L{Extended(st.SideA), Extended(st.SideB), Extended(st.SideC)};
    const Extended flapAngle = std::clamp(st.FlapAngleDeg, 1, 90) * Pi / 180;
    const int32_t flapWidth = std::max(st.FlapWidth, 0);
    if (!FaceFitsArea(st, area)) throw KitError("one face with its flaps does not fit the printable area");
    const Solid s = PrepareSolid(solid);
    if (s.Faces == 0) throw KitError("the solid has no faces");

    const Candidate chosen = ChooseUnfolding(s, L, area, flapWidth, flapAngle, search);
    Kit kit;
    kit.Area = area;
    kit.Settings = st;
    kit.Pieces = static_cast<int32_t>(chosen.Lay.Pieces.size());
    kit.Sheets.resize(static_cast<size_t>(chosen.Sheets));
    const std::vector<size_t> order = ReadingOrder(chosen);
    const std::vector<std::array<int32_t, 3>> seams = NumberSeams(s, chosen.Lay, order, kit.Seams);
    const std::vector<Frame> frames = PieceFrames(chosen, area);
    int32_t letter = 0;
    for (const size_t p : order)
        DrawPiece(s, chosen, p, frames[p], seams, PieceLetter(letter++),
                  kit.Sheets[static_cast<size_t>(chosen.Places[p].Sheet)]);
    LabelSheets(kit);
    FinishKitLabels(kit);
    return kit;
}

std::vector<KitFacePlace> PlacesOfSolidFaces(const Kit& kit, int32_t solidFaces) {
    std::vector<KitFacePlace> places(static_cast<size_t>(std::max(solidFaces, 0)));
    for (size_t sh = 0; sh < kit.Sheets.size(); ++sh)
        for (size_t f = 0; f < kit.Sheets[sh].Faces.size(); ++f) {
            const int32_t sf = kit.Sheets[sh].Faces[f].SolidFace;
            if (sf >= 0 && sf < solidFaces)
                places[static_cast<size_t>(sf)] = {static_cast<int32_t>(sh), static_cast<int32_t>(f)};
        }
    return places;
}

KitOverlay OverlayOf(const Kit& kit, int32_t solidFaces) {
    KitOverlay overlay;
    overlay.PieceOf.assign(static_cast<size_t>(solidFaces), 0);
    overlay.Seams.assign(static_cast<size_t>(solidFaces), {0, 0, 0});
    int32_t pieces = 0;
    for (const KitSheet& sheet : kit.Sheets) {
        for (const KitFace& f : sheet.Faces) {
            overlay.PieceOf[static_cast<size_t>(f.SolidFace)] = pieces + f.Piece;
            overlay.Seams[static_cast<size_t>(f.SolidFace)] = f.Seams;
        }
        for (const KitPiece& p : sheet.Pieces) overlay.Letters.push_back(p.Letter);
        pieces += static_cast<int32_t>(sheet.Pieces.size());
    }
    return overlay;
}

}  // namespace vorinth
