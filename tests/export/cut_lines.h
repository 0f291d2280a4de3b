#pragma once
// Cut lines as plain segments, for checking cut paths against the faces' contours without the code
// that merges them: coverage, overlap and the length of the lines drawn.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vorinth::testing {

struct Seg {
    double ax, ay, bx, by;
    double Length() const { return std::hypot(bx - ax, by - ay); }
};

// Distance from p to the segment.
inline double DistTo(const Seg& s, double px, double py) {
    const double dx = s.bx - s.ax, dy = s.by - s.ay, len2 = dx * dx + dy * dy;
    const double t = len2 == 0 ? 0 : std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / len2, 0.0, 1.0);
    return std::hypot(s.ax + t * dx - px, s.ay + t * dy - py);
}

// How much of s lies on t, measured by samples along s.
inline double SharedLength(const Seg& s, const Seg& t) {
    constexpr double kTol = 1e-3;
    if (std::max(s.ax, s.bx) < std::min(t.ax, t.bx) - kTol || std::max(t.ax, t.bx) < std::min(s.ax, s.bx) - kTol ||
        std::max(s.ay, s.by) < std::min(t.ay, t.by) - kTol || std::max(t.ay, t.by) < std::min(s.ay, s.by) - kTol)
        return 0;
    constexpr int kSamples = 64;
    int on = 0;
    for (int k = 0; k < kSamples; ++k) {
        const double f = (k + 0.5) / kSamples;
        on += DistTo(t, s.ax + f * (s.bx - s.ax), s.ay + f * (s.by - s.ay)) < kTol;
    }
    return s.Length() * on / kSamples;
}

inline bool CoveredBy(const std::vector<Seg>& cover, const Seg& s) {
    for (int k = 0; k <= 20; ++k) {
        const double f = k / 20.0, x = s.ax + f * (s.bx - s.ax), y = s.ay + f * (s.by - s.ay);
        bool on = false;
        for (const Seg& c : cover)
            if (DistTo(c, x, y) < 2e-3) {
                on = true;
                break;
            }
        if (!on) return false;
    }
    return true;
}

// The length of the lines the segments draw, each stretch counted once however many segments lie on
// it: collinear segments are gathered onto their common line and their intervals joined there.
inline double UnionLength(const std::vector<Seg>& segs) {
    struct Line {
        double px, py, ux, uy;  // a point on it and its unit direction
        std::vector<std::pair<double, double>> spans;
    };
    std::vector<Line> lines;
    for (const Seg& s : segs) {
        const double len = s.Length();
        if (len < 1e-9) continue;
        const double ux = (s.bx - s.ax) / len, uy = (s.by - s.ay) / len;
        const auto off = [](const Line& l, double x, double y) {
            return std::fabs((x - l.px) * l.uy - (y - l.py) * l.ux);
        };
        Line* on = nullptr;
        // Single-precision corners: a short flap edge's direction is known to about 1e-5.
        for (Line& l : lines)
            if (std::fabs(l.ux * uy - l.uy * ux) < 1e-3 && off(l, s.ax, s.ay) < 2e-3 && off(l, s.bx, s.by) < 2e-3) {
                on = &l;
                break;
            }
        if (!on) on = &lines.emplace_back(Line{s.ax, s.ay, ux, uy, {}});
        const double ta = (s.ax - on->px) * on->ux + (s.ay - on->py) * on->uy;
        const double tb = (s.bx - on->px) * on->ux + (s.by - on->py) * on->uy;
        on->spans.emplace_back(std::min(ta, tb), std::max(ta, tb));
    }
    double total = 0;
    for (Line& l : lines) {
        std::sort(l.spans.begin(), l.spans.end());
        double from = l.spans.front().first, to = l.spans.front().second;
        for (const auto& [a, b] : l.spans) {
            if (a > to + 1e-6) {
                total += to - from;
                from = a;
            }
            to = std::max(to, b);
        }
        total += to - from;
    }
    return total;
}

}  // namespace vorinth::testing
