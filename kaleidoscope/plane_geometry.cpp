/*
 * Cuts a triangle into six sectors around its centroid and measures how far a ray from there runs
 * to the triangle's side. A caller takes the centre from TriangleCentroid and the slots from
 * VertexAngles, then hands both to RayToEdge with a direction. RayToEdge brings the direction into
 * range, finds its sector, writes side and ray as lines and has them intersected. Nothing is kept
 * between calls.
 */
#include "kaleidoscope/plane_geometry.h"

#include <cmath>
#include <utility>

namespace vorinth {

namespace {

// A line as slope and intercept; xForm means x = m y + b, otherwise y = m x + b.
struct Line {
    Extended m;
    Extended b;
    bool xForm;
};

// The result lies in [0, 2pi): a 0 is first raised to 2pi and then brought back to 0.
Extended NormalisedDirection(Extended theta) {
    // A value whose 2pi steps vanish in its precision would never come into range.
    if (!std::isfinite(theta) || theta + TwoPi == theta) throw FloatError("Invalid floating point operation");
    while (theta <= 0) theta += TwoPi;
    while (theta >= TwoPi) theta -= TwoPi;
    return theta;
}

// Finds the first sector containing theta; theta may be raised by 2pi for the sector that
// crosses direction 0, and that raised value is the one the ray is built from.
bool FindSector(const TSectorAngles& s, Extended& theta, int32_t& sector, Extended& frac) {
    for (int32_t k = 0; k < 6; ++k) {
        Extended lo = s[k], hi = s[(k + 1) % 6];
        if (lo > hi) std::swap(lo, hi);
        // Slots less than pi apart enclose the sector directly; a wider gap means it spans
        // direction 0. Slots 6.0 and 0.5 then count as 6.0 and 6.78, theta 0.2 as 6.48, and frac
        // is 0.48 / 0.78, about 0.62.
        if (std::fabs(s[k] - s[(k + 1) % 6]) < Pi) {
            if (lo <= theta && theta <= hi) {
                sector = k;
                frac = Div(theta - lo, hi - lo);
                return true;
            }
        } else if (theta >= hi || theta <= lo) {
            lo += TwoPi;
            if (theta < hi) theta += TwoPi;
            sector = k;
            frac = Div(theta - hi, lo - hi);
            return true;
        }
    }
    return false;
}

Line SideLine(const TSglPoint& v1, const TSglPoint& v2) {
    const Extended dx = Extended(v2.x) - v1.x, dy = Extended(v2.y) - v1.y;
    // Dividing by the larger difference keeps the slope within -1..1, so a vertical side needs no
    // infinite slope.
    if (std::fabs(dx) > std::fabs(dy)) {
        const Extended m = Div(dy, dx);
        return {m, v1.y - m * v1.x, false};
    }
    const Extended m = Div(dx, dy);
    return {m, v1.x - m * v1.y, true};
}

Line RayLine(Extended theta, Extended cx, Extended cy) {
    const bool xForm = (theta >= Pi / 4 && theta <= 3 * Pi / 4) || (theta >= 5 * Pi / 4 && theta <= 7 * Pi / 4);
    if (xForm) {
        const Extended m = Div(std::cos(theta), std::sin(theta));
        return {m, cx - m * cy, true};
    }
    const Extended m = std::tan(theta);
    return {m, cy - m * cx, false};
}

TSglPoint Intersect(const Line& side, const Line& ray) {
    if (!side.xForm && !ray.xForm) return IntersectYY(side.m, side.b, ray.m, ray.b);
    // IntersectYX wants its y-form line first, so here the ray leads and the second coordinate
    // comes from the ray, not the side.
    if (side.xForm && !ray.xForm) return IntersectYX(ray.m, ray.b, side.m, side.b);
    if (!side.xForm) return IntersectYX(side.m, side.b, ray.m, ray.b);
    return IntersectXX(side.m, side.b, ray.m, ray.b);
}

}  // namespace

TSglPoint SglPoint(Extended x, Extended y) { return TSglPoint{Sgl(x), Sgl(y)}; }

void TriangleCentroid(std::span<const TSglPoint> tri, Extended& cx, Extended& cy) {
    const Extended mx = (Extended(tri[1].x) + tri[2].x) / 2;
    const Extended my = (Extended(tri[1].y) + tri[2].y) / 2;
    cx = mx + (tri[0].x - mx) / 3;
    cy = my + (tri[0].y - my) / 3;
}

TSglPoint IntersectYY(Extended m1, Extended b1, Extended m2, Extended b2) {
    const float x = Sgl(Div(b2 - b1, m1 - m2));
    return SglPoint(x, m1 * x + b1);
}

TSglPoint IntersectYX(Extended m1, Extended b1, Extended m2, Extended b2) {
    // Putting y = m1 x + b1 into x = m2 y + b2 gives x (1 - m1 m2) = b2 + b1 m2.
    const float x = Sgl(Div(b2 + b1 * m2, 1 - m1 * m2));
    return SglPoint(x, m1 * x + b1);
}

TSglPoint IntersectXX(Extended m1, Extended b1, Extended m2, Extended b2) {
    const float y = Sgl(Div(b2 - b1, m1 - m2));
    return SglPoint(m1 * y + b1, y);
}

void VertexAngles(std::span<const TSglPoint> tri, TSectorAngles& out) {
    Extended cx = 0, cy = 0;
    TriangleCentroid(tri, cx, cy);
    for (int i = 0; i < 3; ++i) {
        const Extended a = std::atan2(tri[i].y - cy, tri[i].x - cx);
        out[2 * i] = a;
        // The median from vertex i runs on through the centroid to the middle of the opposite
        // side, three slots further: P1 in slot 2 gives M20 in slot 5.
        out[(2 * i + 3) % 6] = a + Pi;
    }
    for (Extended& v : out) {
        if (v < 0) v += TwoPi;
        else if (v >= TwoPi) v -= TwoPi;
    }
}

void RayToEdge(std::span<const TSglPoint> tri, const TSectorAngles& a, Extended cx, Extended cy, Extended theta,
               int32_t& sector, Extended& dist, Extended& frac) {
    theta = NormalisedDirection(theta);
    if (!FindSector(a, theta, sector, frac)) sector = 0;
    // Two sectors share each side: 0 and 1 lie on P0-P1, 2 and 3 on P1-P2, 4 and 5 on P2-P0.
    const int32_t first = sector / 2;
    const TSglPoint hit = Intersect(SideLine(tri[first], tri[(first + 1) % 3]), RayLine(theta, cx, cy));
    const Extended dx = hit.x - cx, dy = hit.y - cy;
    dist = std::sqrt(dx * dx + dy * dy);
}

}  // namespace vorinth
