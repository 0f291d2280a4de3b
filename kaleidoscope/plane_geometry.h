#pragma once
// Plane geometry of the kaleidoscope: a triangle cut at its centroid into six sectors by the
// medians, and for any direction from the centroid, the sector it falls in and the distance to
// the triangle's side along it. Stateless; every intermediate value is extended precision.
#include <array>
#include <cstdint>
#include <span>

#include "base/numeric.h"
#include "base/types.h"

namespace vorinth {

// Slots 0..5 from the centroid: P0, M01, P1, M12, P2, M20 (vertices even, side midpoints odd),
// each in [0, 2pi). Sector k lies between slot k and slot (k + 1) mod 6.
using TSectorAngles = std::array<Extended, 6>;

struct TRayEntry {
    int32_t Sector = 0;
    Extended Dist = 0;
    Extended Frac = 0;
};

TSglPoint SglPoint(Extended x, Extended y);

// Only the first three points of `tri` are read.
void TriangleCentroid(std::span<const TSglPoint> tri, Extended& cx, Extended& cy);

// Meeting points of two lines, each in y-form (y = m x + b) or x-form (x = m y + b). The first
// coordinate is rounded to single before the second is taken from it through the first line.
// Parallel lines throw FloatError.
TSglPoint IntersectYY(Extended m1, Extended b1, Extended m2, Extended b2);
TSglPoint IntersectYX(Extended m1, Extended b1, Extended m2, Extended b2);  // line 1 y-form, line 2 x-form
TSglPoint IntersectXX(Extended m1, Extended b1, Extended m2, Extended b2);

void VertexAngles(std::span<const TSglPoint> tri, TSectorAngles& out);

// Which sector the direction theta (radians, any finite value) from (cx, cy) falls in, how far
// across it (0..1 with growing angle) and the distance to the sector's side along it. When the
// angles are not in cyclic order and no sector matches, sector is 0 and frac is left as it was.
// Throws FloatError for a side of zero length or a sector of zero opening hit exactly.
void RayToEdge(std::span<const TSglPoint> tri, const TSectorAngles& a, Extended cx, Extended cy, Extended theta,
               int32_t& sector, Extended& dist, Extended& frac);

}  // namespace vorinth
