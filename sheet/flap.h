#pragma once
// The two outer corners of a glue flap standing on one edge of a face.
#include <cstdint>

#include "base/types.h"

namespace vorinth {

// Edge a -> b; the flap goes on the side away from c. The slanted sides rise at flapAngle (radians)
// and the outer edge lies flapWidth millimetres from the face edge.
void ComputeFlap(TSglPoint a, TSglPoint b, TSglPoint c, int32_t flapWidth, float flapAngle, TSglPoint& cornerA,
                 TSglPoint& cornerB);

}  // namespace vorinth
