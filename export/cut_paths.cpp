#include "export/cut_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "export/cut_nodes.h"

namespace vorinth {

namespace {

using namespace cut_nodes;

// Points in a grid of square cells, for the points near a place and the nearest one to it. A cell
// holds about one point on average, so both questions look at few cells whatever the sheet's size.
class PointGrid {
public:
    PointGrid(const std::vector<P>& points, double minCell) {
        if (points.empty()) return;
        lo_ = hi_ = points.front();
        for (const P& p : points) {
            lo_ = P{std::min(lo_.x, p.x), std::min(lo_.y, p.y)};
            hi_ = P{std::max(hi_.x, p.x), std::max(hi_.y, p.y)};
        }
        const double area = std::max((hi_.x - lo_.x) * (hi_.y - lo_.y), 1e-12);
        cell_ = std::max(minCell, std::sqrt(area / static_cast<double>(points.size())));
        cols_ = static_cast<int64_t>((hi_.x - lo_.x) / cell_) + 1;
        rows_ = static_cast<int64_t>((hi_.y - lo_.y) / cell_) + 1;
        // A thin line of points would make one side of a cell tiny and the grid huge.
        while (cols_ * rows_ > 4 * static_cast<int64_t>(points.size()) + 16) {
            cell_ *= 2;
            cols_ = static_cast<int64_t>((hi_.x - lo_.x) / cell_) + 1;
            rows_ = static_cast<int64_t>((hi_.y - lo_.y) / cell_) + 1;
        }
        cells_.resize(static_cast<size_t>(cols_ * rows_));
        where_.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            std::vector<int>& c = cells_[static_cast<size_t>(Index(Col(points[i].x), Row(points[i].y)))];
            where_[i] = c.size();
            c.push_back(static_cast<int>(i));
        }
        points_ = points;
        live_ = points.size();
    }

    // Calls visit(id) for every point in the cells that the box [a, b] grown by `margin` touches.
    template <class Visit>
    void InBox(P a, P b, double margin, Visit visit) const {
        if (cells_.empty()) return;
        const int64_t c0 = std::max<int64_t>(0, Col(std::min(a.x, b.x) - margin));
        const int64_t c1 = std::min(cols_ - 1, Col(std::max(a.x, b.x) + margin));
        const int64_t r0 = std::max<int64_t>(0, Row(std::min(a.y, b.y) - margin));
        const int64_t r1 = std::min(rows_ - 1, Row(std::max(a.y, b.y) + margin));
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c)
                for (const int id : cells_[static_cast<size_t>(Index(c, r))]) visit(id);
    }

    // The nearest point still held for which accept(id) holds, or -1: rings of cells round p until
    // no unseen cell can hold a nearer one.
    template <class Accept>
    int Nearest(P p, Accept accept) const {
        if (live_ == 0) return -1;
        const int64_t pc = Col(p.x), pr = Row(p.y);
        const int64_t last = std::max({pc, cols_ - 1 - pc, pr, rows_ - 1 - pr, int64_t{0}});
        int best = -1;
        double bestDist = std::numeric_limits<double>::infinity();
        const auto look = [&](int64_t c, int64_t r) {
            if (c < 0 || r < 0 || c >= cols_ || r >= rows_) return;
            for (const int id : cells_[static_cast<size_t>(Index(c, r))]) {
                const double d = Dist(p, points_[static_cast<size_t>(id)]);
                if ((d < bestDist || (d == bestDist && id < best)) && accept(id)) {
                    best = id;
                    bestDist = d;
                }
            }
        };
        for (int64_t ring = 0; ring <= last; ++ring) {
            if (ring == 0) look(pc, pr);
            for (int64_t k = -ring; k <= ring && ring > 0; ++k) {
                look(pc + k, pr - ring);
                look(pc + k, pr + ring);
                if (k != -ring && k != ring) {
                    look(pc - ring, pr + k);
                    look(pc + ring, pr + k);
                }
            }
            // Anything in the next ring lies at least `ring` cells from p's own cell.
            if (best >= 0 && bestDist <= static_cast<double>(ring) * cell_) break;
        }
        return best;
    }

    void Remove(int id) {
        const P p = points_[static_cast<size_t>(id)];
        std::vector<int>& c = cells_[static_cast<size_t>(Index(Col(p.x), Row(p.y)))];
        const size_t at = where_[static_cast<size_t>(id)];
        c[at] = c.back();
        where_[static_cast<size_t>(c[at])] = at;
        c.pop_back();
        --live_;
    }

private:
    int64_t Col(double x) const { return static_cast<int64_t>(std::floor((x - lo_.x) / cell_)); }
    int64_t Row(double y) const { return static_cast<int64_t>(std::floor((y - lo_.y) / cell_)); }
    int64_t Index(int64_t c, int64_t r) const { return r * cols_ + c; }

    P lo_, hi_;
    double cell_ = 1;
    int64_t cols_ = 0, rows_ = 0;
    std::vector<P> points_;
    std::vector<std::vector<int>> cells_;
    std::vector<size_t> where_;  // each point's place in its cell
    size_t live_ = 0;
};

// The contours' corners as nodes, and every contour edge as a pair of nodes.
struct Graph {
    std::vector<P> nodes;
    std::vector<std::pair<int, int>> edges;
};

Graph ContourGraph(const SheetGeometry& sheet, double tol) {
    Nodes nodes(tol);
    Graph g;
    for (const ExportFace& f : sheet.Faces) {
        const size_t n = f.CutContour.size();
        for (size_t i = 0; i < n; ++i) {
            const int a = nodes.Add(Of(f.CutContour[i])), b = nodes.Add(Of(f.CutContour[(i + 1) % n]));
            if (a != b) g.edges.emplace_back(a, b);
        }
    }
    for (size_t i = 0; i < nodes.Size(); ++i) g.nodes.push_back(nodes.At(static_cast<int>(i)));
    return g;
}

// Each edge cut at the nodes lying on it: overlapping pieces of one line then share their nodes, so
// the pieces between neighbouring nodes are the same pairs, and each is kept once.
std::vector<std::pair<int, int>> SplitAtNodes(const Graph& g, double tol) {
    const PointGrid grid(g.nodes, 4 * tol);
    std::unordered_set<uint64_t> seen;
    std::vector<std::pair<int, int>> pieces;
    std::vector<std::pair<double, int>> on;
    const auto keep = [&](int a, int b) {
        const auto lo = static_cast<uint64_t>(std::min(a, b)), hi = static_cast<uint64_t>(std::max(a, b));
        if (seen.insert(lo << 32 | hi).second) pieces.emplace_back(a, b);
    };
    for (const auto& [a, b] : g.edges) {
        const P pa = g.nodes[static_cast<size_t>(a)], pb = g.nodes[static_cast<size_t>(b)];
        const double len = Dist(pa, pb), ux = (pb.x - pa.x) / len, uy = (pb.y - pa.y) / len;
        on.clear();
        grid.InBox(pa, pb, tol, [&](int n) {
            const P p = g.nodes[static_cast<size_t>(n)];
            const double along = (p.x - pa.x) * ux + (p.y - pa.y) * uy;
            const double off = std::fabs((p.x - pa.x) * uy - (p.y - pa.y) * ux);
            if (off <= tol && along > tol && along < len - tol) on.emplace_back(along, n);
        });
        std::sort(on.begin(), on.end());
        int from = a;
        for (const auto& [along, n] : on) {
            keep(from, n);
            from = n;
        }
        keep(from, b);
    }
    return pieces;
}

// Lines as a graph of nodes, each line an edge; made-up edges join the nodes where a trail must
// start or end.
struct TrailGraph {
    std::vector<P> nodes;
    struct Edge {
        int a, b;
        bool real;
    };
    std::vector<Edge> edges;
};

TrailGraph LineGraph(const std::vector<CutLine>& lines, double tol) {
    Nodes nodes(tol);
    TrailGraph g;
    for (const CutLine& l : lines) {
        const int a = nodes.Add(Of(l.From)), b = nodes.Add(Of(l.To));
        if (a != b) g.edges.push_back({a, b, true});
    }
    for (size_t i = 0; i < nodes.Size(); ++i) g.nodes.push_back(nodes.At(static_cast<int>(i)));
    return g;
}

// A trail must start or end at each node of odd degree: pairing them with made-up edges (each with
// the nearest one left in its connected part) makes every degree even, and the Euler circuit cut at
// those edges gives the fewest trails, one per pair.
void PairOddNodes(TrailGraph& g) {
    const size_t n = g.nodes.size();
    std::vector<int> degree(n, 0);
    UnionFind parts(n);
    for (const TrailGraph::Edge& e : g.edges) {
        ++degree[static_cast<size_t>(e.a)];
        ++degree[static_cast<size_t>(e.b)];
        parts.Join(e.a, e.b);
    }
    std::vector<int> odd;
    std::vector<P> at;
    for (size_t i = 0; i < n; ++i)
        if (degree[i] % 2) {
            odd.push_back(static_cast<int>(i));
            at.push_back(g.nodes[i]);
        }
    PointGrid grid(at, 1e-6);
    std::vector<bool> paired(odd.size(), false);
    for (size_t i = 0; i < odd.size(); ++i) {
        if (paired[i]) continue;
        paired[i] = true;
        grid.Remove(static_cast<int>(i));
        const int part = parts.Find(odd[i]);
        const int j = grid.Nearest(at[i], [&](int k) { return parts.Find(odd[static_cast<size_t>(k)]) == part; });
        // Every part has an even number of odd nodes, so a partner is always left.
        paired[static_cast<size_t>(j)] = true;
        grid.Remove(j);
        g.edges.push_back({odd[i], odd[static_cast<size_t>(j)], false});
    }
}

struct Trail {
    std::vector<int> nodes;
    bool closed = false;
};

// Hierholzer's walk over every part, each Euler circuit cut at its made-up edges.
std::vector<Trail> EulerTrails(const TrailGraph& g) {
    const size_t n = g.nodes.size();
    std::vector<std::vector<size_t>> incident(n);
    for (size_t i = 0; i < g.edges.size(); ++i) {
        incident[static_cast<size_t>(g.edges[i].a)].push_back(i);
        incident[static_cast<size_t>(g.edges[i].b)].push_back(i);
    }
    std::vector<bool> usedEdge(g.edges.size(), false);
    std::vector<size_t> next(n, 0);
    std::vector<Trail> trails;
    std::vector<std::pair<int, long>> stack, circuit;
    for (size_t start = 0; start < n; ++start) {
        if (next[start] >= incident[start].size()) continue;
        // The circuit comes out as (node, edge that led there) pairs.
        stack.assign({{static_cast<int>(start), -1}});
        circuit.clear();
        while (!stack.empty()) {
            const int v = stack.back().first;
            const std::vector<size_t>& around = incident[static_cast<size_t>(v)];
            size_t& k = next[static_cast<size_t>(v)];
            while (k < around.size() && usedEdge[around[k]]) ++k;
            if (k == around.size()) {
                circuit.push_back(stack.back());
                stack.pop_back();
                continue;
            }
            const size_t e = around[k];
            usedEdge[e] = true;
            stack.emplace_back(g.edges[e].a == v ? g.edges[e].b : g.edges[e].a, static_cast<long>(e));
        }
        if (circuit.size() < 2) continue;
        // Node c[i] = circuit[i].first is joined to c[i + 1] by edge circuit[i].second; c[m] is c[0].
        const size_t m = circuit.size() - 1;
        const auto node = [&](size_t i) { return circuit[i % m].first; };
        const auto real = [&](size_t i) { return g.edges[static_cast<size_t>(circuit[i % m].second)].real; };
        size_t cut = 0;
        while (cut < m && real(cut)) ++cut;
        if (cut == m) {
            Trail t{{}, true};
            for (size_t i = 0; i < m; ++i) t.nodes.push_back(node(i));
            trails.push_back(std::move(t));
            continue;
        }
        // Around the circuit from just after a made-up edge, a trail ending at each made-up edge.
        Trail current{{node(cut + 1)}, false};
        for (size_t step = 1; step <= m; ++step) {
            const size_t j = cut + step;
            if (real(j)) {
                current.nodes.push_back(node(j + 1));
                continue;
            }
            if (current.nodes.size() > 1) trails.push_back(current);
            current.nodes = {node(j + 1)};
        }
    }
    return trails;
}

// Nearest next: from where the blade is, the trail whose end (or, closed, whose point) is closest,
// entered there, starting at the paper's corner.
std::vector<CutPath> InBladeOrder(const TrailGraph& g, const std::vector<Trail>& trails) {
    // Where a trail can be entered: both ends of an open one, every point of a closed one.
    std::vector<P> entries;
    std::vector<std::pair<size_t, size_t>> entryOf;  // (trail, point)
    std::vector<size_t> firstEntry;
    for (size_t t = 0; t < trails.size(); ++t) {
        firstEntry.push_back(entries.size());
        const std::vector<int>& tr = trails[t].nodes;
        for (size_t i = 0; i < tr.size(); ++i)
            if (trails[t].closed || i == 0 || i + 1 == tr.size()) {
                entries.push_back(g.nodes[static_cast<size_t>(tr[i])]);
                entryOf.emplace_back(t, i);
            }
    }
    firstEntry.push_back(entries.size());
    PointGrid grid(entries, 1e-6);
    std::vector<CutPath> out;
    P at{0, 0};
    for (size_t count = 0; count < trails.size(); ++count) {
        const int e = grid.Nearest(at, [](int) { return true; });
        const auto [t, i] = entryOf[static_cast<size_t>(e)];
        for (size_t k = firstEntry[t]; k < firstEntry[t + 1]; ++k) grid.Remove(static_cast<int>(k));
        std::vector<int> tr = trails[t].nodes;
        if (trails[t].closed) std::rotate(tr.begin(), tr.begin() + static_cast<long>(i), tr.end());
        else if (i != 0) std::reverse(tr.begin(), tr.end());
        CutPath path;
        path.Closed = trails[t].closed;
        for (const int v : tr) path.Points.push_back(Mm(g.nodes[static_cast<size_t>(v)]));
        at = Of(path.Closed ? path.Points.front() : path.Points.back());
        out.push_back(std::move(path));
    }
    return out;
}

}  // namespace

std::vector<CutLine> MergedCutLines(const SheetGeometry& sheet, double tol) {
    const Graph g = ContourGraph(sheet, tol);
    std::vector<CutLine> out;
    for (const auto& [a, b] : SplitAtNodes(g, tol))
        out.push_back({Mm(g.nodes[static_cast<size_t>(a)]), Mm(g.nodes[static_cast<size_t>(b)])});
    // A stable order, whatever the hash set's.
    std::sort(out.begin(), out.end(), [](const CutLine& l, const CutLine& r) {
        return std::tie(l.From.y, l.From.x, l.To.y, l.To.x) < std::tie(r.From.y, r.From.x, r.To.y, r.To.x);
    });
    return out;
}

std::vector<CutPath> JoinCutLines(const std::vector<CutLine>& lines, double tol) {
    TrailGraph g = LineGraph(lines, tol);
    PairOddNodes(g);
    return InBladeOrder(g, EulerTrails(g));
}

std::vector<CutPath> CutPathsOf(const SheetGeometry& sheet, CutMode mode) {
    if (mode == CutMode::Once) return JoinCutLines(MergedCutLines(sheet));
    std::vector<CutPath> out;
    for (const ExportFace& f : sheet.Faces) out.push_back({f.CutContour, true});
    return out;
}

double CutLength(const std::vector<CutPath>& paths) {
    double total = 0;
    for (const CutPath& p : paths) {
        for (size_t i = 0; i + 1 < p.Points.size(); ++i) total += Dist(Of(p.Points[i]), Of(p.Points[i + 1]));
        if (p.Closed && p.Points.size() > 1) total += Dist(Of(p.Points.back()), Of(p.Points.front()));
    }
    return total;
}

double TravelLength(const std::vector<CutPath>& paths) {
    double total = 0;
    P at{0, 0};
    for (const CutPath& p : paths) {
        if (p.Points.empty()) continue;
        total += Dist(at, Of(p.Points.front()));
        at = Of(p.Closed ? p.Points.front() : p.Points.back());
    }
    return total;
}

std::vector<CutPath> MarkPaths(const ExportPage& page) {
    std::vector<CutPath> paths;
    if (!page.Marks) return paths;
    for (const RegistrationMark& m : MarksOnPaper(*page.Marks, page.Paper.WidthMm, page.Paper.HeightMm)) {
        CutPath path{{}, true};
        for (const PaperPoint& p : m.Outline) path.Points.push_back(MmPoint{p.x, p.y});
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace vorinth
