// The first way of cutting once, kept as it was written: plain to check by reading, and slow on big
// sheets (every pair of pieces in nearly one direction, every line walked in steps of the tolerance).
// The tests compare the fast one in cut_paths.cpp with it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "export/cut_nodes.h"
#include "export/cut_paths.h"

namespace vorinth {

namespace {

using namespace cut_nodes;

struct Segment {
    int a, b;
    double angle;  // of the direction, in [0, pi)
};

// Distance of p from the infinite line through a and b.
double OffLine(P a, P b, P p) {
    const double len = Dist(a, b);
    return std::fabs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / len;
}

}  // namespace

std::vector<CutLine> MergedCutLinesLiteral(const SheetGeometry& sheet, double tol) {
    Nodes nodes(tol);
    std::vector<Segment> segments;
    for (const ExportFace& f : sheet.Faces) {
        const size_t n = f.CutContour.size();
        for (size_t i = 0; i < n; ++i) {
            const int a = nodes.Add(Of(f.CutContour[i])), b = nodes.Add(Of(f.CutContour[(i + 1) % n]));
            if (a == b) continue;
            const P pa = nodes.At(a), pb = nodes.At(b);
            double angle = std::atan2(pb.y - pa.y, pb.x - pa.x);
            if (angle < 0) angle += std::numbers::pi;
            if (angle >= std::numbers::pi) angle -= std::numbers::pi;
            segments.push_back({a, b, angle});
        }
    }
    // Pieces on one straight line, found among those of nearly the same direction (the directions
    // wrap round at a half turn).
    std::sort(segments.begin(), segments.end(), [](const Segment& l, const Segment& r) { return l.angle < r.angle; });
    constexpr double kAngle = 2e-3;
    UnionFind lines(segments.size());
    const auto collinear = [&](const Segment& s, const Segment& t) {
        const P a = nodes.At(s.a), b = nodes.At(s.b), c = nodes.At(t.a), d = nodes.At(t.b);
        return OffLine(a, b, c) <= tol && OffLine(a, b, d) <= tol && OffLine(c, d, a) <= tol && OffLine(c, d, b) <= tol;
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        for (size_t j = i + 1; j < segments.size() && segments[j].angle - segments[i].angle <= kAngle; ++j)
            if (collinear(segments[i], segments[j])) lines.Join(static_cast<int>(i), static_cast<int>(j));
        if (segments[i].angle < std::numbers::pi - kAngle) continue;
        for (size_t j = 0; j < i && segments[j].angle + std::numbers::pi - segments[i].angle <= kAngle; ++j)
            if (collinear(segments[i], segments[j])) lines.Join(static_cast<int>(i), static_cast<int>(j));
    }
    std::unordered_map<int, std::vector<size_t>> byLine;
    for (size_t i = 0; i < segments.size(); ++i) byLine[lines.Find(static_cast<int>(i))].push_back(i);

    std::vector<CutLine> out;
    for (auto& [id, members] : byLine) {
        // Positions along the line's longest piece; the union of the pieces' spans, end nodes kept.
        size_t longest = members.front();
        for (const size_t m : members)
            if (Dist(nodes.At(segments[m].a), nodes.At(segments[m].b)) >
                Dist(nodes.At(segments[longest].a), nodes.At(segments[longest].b)))
                longest = m;
        const P o = nodes.At(segments[longest].a), e = nodes.At(segments[longest].b);
        const double len = Dist(o, e), ux = (e.x - o.x) / len, uy = (e.y - o.y) / len;
        const auto along = [&](int n) { return (nodes.At(n).x - o.x) * ux + (nodes.At(n).y - o.y) * uy; };
        struct Span {
            double lo, hi;
            int loNode, hiNode;
        };
        std::vector<Span> spans;
        for (const size_t m : members) {
            int a = segments[m].a, b = segments[m].b;
            if (along(a) > along(b)) std::swap(a, b);
            spans.push_back({along(a), along(b), a, b});
        }
        std::sort(spans.begin(), spans.end(), [](const Span& l, const Span& r) { return l.lo < r.lo; });
        std::vector<Span> merged;
        for (const Span& s : spans) {
            if (!merged.empty() && s.lo <= merged.back().hi + tol) {
                if (s.hi > merged.back().hi) {
                    merged.back().hi = s.hi;
                    merged.back().hiNode = s.hiNode;
                }
                continue;
            }
            merged.push_back(s);
        }
        // Split where other lines meet this one, so that paths can turn there.
        for (const Span& s : merged) {
            std::vector<int> chain{s.loNode};
            for (const int n : nodes.OnSegment(nodes.At(s.loNode), nodes.At(s.hiNode))) chain.push_back(n);
            chain.push_back(s.hiNode);
            for (size_t k = 0; k + 1 < chain.size(); ++k)
                out.push_back({Mm(nodes.At(chain[k])), Mm(nodes.At(chain[k + 1]))});
        }
    }
    // A stable order, whatever the hash map's.
    std::sort(out.begin(), out.end(), [](const CutLine& l, const CutLine& r) {
        return std::tie(l.From.y, l.From.x, l.To.y, l.To.x) < std::tie(r.From.y, r.From.x, r.To.y, r.To.x);
    });
    return out;
}

std::vector<CutPath> JoinCutLinesLiteral(const std::vector<CutLine>& lines, double tol) {
    Nodes nodes(tol);
    struct Edge {
        int a, b;
        bool real;
    };
    std::vector<Edge> edges;
    for (const CutLine& l : lines) {
        const int a = nodes.Add(Of(l.From)), b = nodes.Add(Of(l.To));
        if (a != b) edges.push_back({a, b, true});
    }
    const size_t n = nodes.Size();
    std::vector<int> degree(n, 0);
    UnionFind parts(n);
    for (const Edge& e : edges) {
        ++degree[static_cast<size_t>(e.a)];
        ++degree[static_cast<size_t>(e.b)];
        parts.Join(e.a, e.b);
    }
    // A trail must start or end at each node of odd degree: pairing them with made-up edges (the
    // nearest first) makes every degree even, and the Euler circuit cut at those edges gives the
    // fewest trails, one per pair.
    std::unordered_map<int, std::vector<int>> odd;
    for (size_t i = 0; i < n; ++i)
        if (degree[i] % 2) odd[parts.Find(static_cast<int>(i))].push_back(static_cast<int>(i));
    for (auto& [part, list] : odd) {
        std::vector<bool> used(list.size(), false);
        for (size_t i = 0; i < list.size(); ++i) {
            if (used[i]) continue;
            used[i] = true;
            size_t best = i;
            double bestDist = std::numeric_limits<double>::infinity();
            for (size_t j = i + 1; j < list.size(); ++j)
                if (!used[j] && Dist(nodes.At(list[i]), nodes.At(list[j])) < bestDist) {
                    best = j;
                    bestDist = Dist(nodes.At(list[i]), nodes.At(list[j]));
                }
            used[best] = true;
            edges.push_back({list[i], list[best], false});
        }
    }
    std::vector<std::vector<size_t>> incident(n);
    for (size_t i = 0; i < edges.size(); ++i) {
        incident[static_cast<size_t>(edges[i].a)].push_back(i);
        incident[static_cast<size_t>(edges[i].b)].push_back(i);
    }
    std::vector<bool> usedEdge(edges.size(), false);
    std::vector<size_t> next(n, 0);
    std::vector<std::vector<int>> trails;
    std::vector<bool> trailClosed;
    for (size_t start = 0; start < n; ++start) {
        if (next[start] >= incident[start].size()) continue;
        // Hierholzer's walk, iteratively: the circuit comes out as (node, edge that led there) pairs.
        std::vector<std::pair<int, long>> stack{{static_cast<int>(start), -1}}, circuit;
        while (!stack.empty()) {
            const int v = stack.back().first;
            auto& k = next[static_cast<size_t>(v)];
            while (k < incident[static_cast<size_t>(v)].size() && usedEdge[incident[static_cast<size_t>(v)][k]]) ++k;
            if (k == incident[static_cast<size_t>(v)].size()) {
                circuit.push_back(stack.back());
                stack.pop_back();
                continue;
            }
            const size_t e = incident[static_cast<size_t>(v)][k];
            usedEdge[e] = true;
            const int w = edges[e].a == v ? edges[e].b : edges[e].a;
            stack.emplace_back(w, static_cast<long>(e));
        }
        if (circuit.size() < 2) continue;
        // Node c[i] = circuit[i].first is joined to c[i + 1] by edge circuit[i].second; c[m] is c[0].
        const size_t m = circuit.size() - 1;
        const auto node = [&](size_t i) { return circuit[i % m].first; };
        const auto real = [&](size_t i) { return edges[static_cast<size_t>(circuit[i % m].second)].real; };
        size_t cut = 0;
        while (cut < m && real(cut)) ++cut;
        if (cut == m) {
            std::vector<int> trail;
            for (size_t i = 0; i < m; ++i) trail.push_back(node(i));
            trails.push_back(std::move(trail));
            trailClosed.push_back(true);
            continue;
        }
        // Around the circuit from just after a made-up edge, a trail ending at each made-up edge.
        std::vector<int> current{node(cut + 1)};
        for (size_t step = 1; step <= m; ++step) {
            const size_t j = cut + step;
            if (real(j)) {
                current.push_back(node(j + 1));
                continue;
            }
            if (current.size() > 1) {
                trails.push_back(current);
                trailClosed.push_back(false);
            }
            current = {node(j + 1)};
        }
    }

    // Nearest next: from where the blade is, the path whose end (or, closed, whose point) is closest.
    std::vector<CutPath> out;
    std::vector<bool> done(trails.size(), false);
    P at{0, 0};
    for (size_t count = 0; count < trails.size(); ++count) {
        size_t best = 0, bestAt = 0;
        double bestDist = std::numeric_limits<double>::infinity();
        for (size_t t = 0; t < trails.size(); ++t) {
            if (done[t]) continue;
            const std::vector<int>& tr = trails[t];
            if (trailClosed[t]) {
                for (size_t i = 0; i < tr.size(); ++i)
                    if (Dist(at, nodes.At(tr[i])) < bestDist) {
                        bestDist = Dist(at, nodes.At(tr[i]));
                        best = t;
                        bestAt = i;
                    }
                continue;
            }
            for (const size_t i : {size_t{0}, tr.size() - 1})
                if (Dist(at, nodes.At(tr[i])) < bestDist) {
                    bestDist = Dist(at, nodes.At(tr[i]));
                    best = t;
                    bestAt = i;
                }
        }
        done[best] = true;
        std::vector<int> tr = trails[best];
        if (trailClosed[best]) std::rotate(tr.begin(), tr.begin() + static_cast<long>(bestAt), tr.end());
        else if (bestAt != 0) std::reverse(tr.begin(), tr.end());
        CutPath path;
        path.Closed = trailClosed[best];
        for (const int v : tr) path.Points.push_back(Mm(nodes.At(v)));
        at = Of(path.Closed ? path.Points.front() : path.Points.back());
        out.push_back(std::move(path));
    }
    return out;
}

}  // namespace vorinth
