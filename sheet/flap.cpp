#include "sheet/flap.h"

#include <cmath>

#include "base/numeric.h"

namespace vorinth {

namespace {
TSglPoint Along(TSglPoint from, Extended angle, Extended length) {
    return TSglPoint{Sgl(from.x + length * std::cos(angle)), Sgl(from.y + length * std::sin(angle))};
}
}  // namespace

void ComputeFlap(TSglPoint a, TSglPoint b, TSglPoint c, int32_t flapWidth, float flapAngle, TSglPoint& cornerA,
                 TSglPoint& cornerB) {
    const Extended g = std::atan2(static_cast<Extended>(b.y) - a.y, static_cast<Extended>(b.x) - a.x);
    const Extended h = std::atan2(static_cast<Extended>(c.y) - a.y, static_cast<Extended>(c.x) - a.x);
    Extended d = h - g;
    while (d < 0) d += 2 * Pi;
    const Extended phi = flapAngle;
    // The third vertex alone picks the side, so either winding of the face works.
    const bool cOnPositiveTurn = d <= Pi;
    const Extended slantA = cOnPositiveTurn ? g - phi : g + phi;
    const Extended slantB = cOnPositiveTurn ? g - Pi + phi : g + Pi - phi;
    const Extended length = Div(flapWidth, std::sin(phi));
    cornerA = Along(a, slantA, length);
    cornerB = Along(b, slantB, length);
}

}  // namespace vorinth
