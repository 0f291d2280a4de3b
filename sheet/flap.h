#pragma once
// The two outer corners of a glue flap standing on one edge of a face.
#include <array>
#include <cstdint>

#include "base/numeric.h"
#include "base/types.h"

namespace vorinth {

// Edge a -> b; the flap goes on the side away from c. The slanted sides rise at flapAngle (radians)
// and the outer edge lies flapWidth millimetres from the face edge.
void ComputeFlap(TSglPoint a, TSglPoint b, TSglPoint c, int32_t flapWidth, float flapAngle, TSglPoint& cornerA,
                 TSglPoint& cornerB);

// The same in extended precision, for the files that keep every digit: abc is a's, b's and c's x
// and y; corners gets cornerA's and cornerB's.
void ComputeFlapExact(const std::array<Extended, 6>& abc, int32_t flapWidth, Extended flapAngle,
                      std::array<Extended, 4>& corners);

}  // namespace vorinth
