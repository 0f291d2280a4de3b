#pragma once
// Points of cut lines gathered into nodes: what both ways of cutting once share.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

#include "export/sheet_geometry.h"

namespace vorinth::cut_nodes {

struct P {
    double x = 0, y = 0;
};

inline P Of(MmPoint p) { return P{p.x, p.y}; }
inline MmPoint Mm(P p) { return MmPoint{p.x, p.y}; }
inline double Dist(P a, P b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Points within the tolerance of each other are one node; a grid of cells the tolerance wide finds
// them among the neighbouring cells.
class Nodes {
public:
    explicit Nodes(double tolerance) : tol_(tolerance) {}

    int Add(P p) {
        const auto [cx, cy] = Cell(p);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = grid_.find(Key(cx + dx, cy + dy));
                if (it == grid_.end()) continue;
                for (const int n : it->second)
                    if (Dist(points_[static_cast<size_t>(n)], p) <= tol_) return n;
            }
        points_.push_back(p);
        const int id = static_cast<int>(points_.size() - 1);
        grid_[Key(cx, cy)].push_back(id);
        return id;
    }
    P At(int n) const { return points_[static_cast<size_t>(n)]; }
    size_t Size() const { return points_.size(); }

    // Nodes within the tolerance of the open segment a-b, away from its ends, in order from a.
    std::vector<int> OnSegment(P a, P b) const {
        const double len = Dist(a, b);
        const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
        std::vector<std::pair<double, int>> found;
        // Walk the segment in steps of one cell; each step looks at the cells around it.
        const auto steps = static_cast<int64_t>(std::ceil(len / tol_));
        std::vector<int64_t> seen;
        for (int64_t k = 0; k <= steps; ++k) {
            const double t = std::min(len, static_cast<double>(k) * tol_);
            const auto [cx, cy] = Cell(P{a.x + ux * t, a.y + uy * t});
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy) {
                    const int64_t key = Key(cx + dx, cy + dy);
                    const auto it = grid_.find(key);
                    if (it == grid_.end()) continue;
                    for (const int n : it->second) {
                        const P p = points_[static_cast<size_t>(n)];
                        const double along = (p.x - a.x) * ux + (p.y - a.y) * uy;
                        const double off = std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux);
                        if (off <= tol_ && along > tol_ && along < len - tol_) found.emplace_back(along, n);
                    }
                }
        }
        std::sort(found.begin(), found.end());
        found.erase(
            std::unique(found.begin(), found.end(), [](const auto& l, const auto& r) { return l.second == r.second; }),
            found.end());
        std::vector<int> out;
        out.reserve(found.size());
        for (const auto& f : found) out.push_back(f.second);
        return out;
    }

private:
    std::pair<int64_t, int64_t> Cell(P p) const {
        return {static_cast<int64_t>(std::floor(p.x / tol_)), static_cast<int64_t>(std::floor(p.y / tol_))};
    }
    static int64_t Key(int64_t x, int64_t y) { return x * 1000003 + y; }
    double tol_;
    std::vector<P> points_;
    std::unordered_map<int64_t, std::vector<int>> grid_;
};

struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int Find(int i) {
        while (parent[static_cast<size_t>(i)] != i)
            i = parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        return i;
    }
    void Join(int a, int b) { parent[static_cast<size_t>(Find(a))] = Find(b); }
};

}  // namespace vorinth::cut_nodes
