#include "sheet/flap.h"

#include <cmath>

#include "base/numeric.h"

namespace vorinth {

namespace {

// Where the flap's outer corners lie, in extended precision: the angles of the edge and of the
// slanted sides, and how long those are.
struct FlapSlants {
    Extended slantA, slantB, length;
};

FlapSlants SlantsOf(Extended ax, Extended ay, Extended bx, Extended by, Extended cx, Extended cy, int32_t flapWidth,
                    Extended phi) {
    const Extended g = std::atan2(by - ay, bx - ax);
    const Extended h = std::atan2(cy - ay, cx - ax);
    Extended d = h - g;
    while (d < 0) d += 2 * Pi;
    // The third vertex alone picks the side, so either winding of the face works.
    const bool cOnPositiveTurn = d <= Pi;
    return FlapSlants{cOnPositiveTurn ? g - phi : g + phi, cOnPositiveTurn ? g - Pi + phi : g + Pi - phi,
                      Div(flapWidth, std::sin(phi))};
}

TSglPoint Along(TSglPoint from, Extended angle, Extended length) {
    return TSglPoint{Sgl(from.x + length * std::cos(angle)), Sgl(from.y + length * std::sin(angle))};
}

}  // namespace

void ComputeFlap(TSglPoint a, TSglPoint b, TSglPoint c, int32_t flapWidth, float flapAngle, TSglPoint& cornerA,
                 TSglPoint& cornerB) {
    const FlapSlants s = SlantsOf(a.x, a.y, b.x, b.y, c.x, c.y, flapWidth, flapAngle);
    cornerA = Along(a, s.slantA, s.length);
    cornerB = Along(b, s.slantB, s.length);
}

void ComputeFlapExact(const std::array<Extended, 6>& abc, int32_t flapWidth, Extended flapAngle,
                      std::array<Extended, 4>& corners) {
    const auto [ax, ay, bx, by, cx, cy] = abc;
    const FlapSlants s = SlantsOf(ax, ay, bx, by, cx, cy, flapWidth, flapAngle);
    corners = {ax + s.length * std::cos(s.slantA), ay + s.length * std::sin(s.slantA),
               bx + s.length * std::cos(s.slantB), by + s.length * std::sin(s.slantB)};
}

}  // namespace vorinth
