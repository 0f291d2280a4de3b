#pragma once
// The face triangle from its three whole side lengths.
#include <cstdint>

#include "base/types.h"

namespace vorinth {

// The moved side a, with the other two b and c (in the handler's order), corrected to the nearest
// length that leaves a proper triangle. The three tests run in order, each on the a left by the last.
int32_t ClampSide(int32_t a, int32_t b, int32_t c);

// P0 = (0, 0), P1 = (s1, 0), P2 = (s3 cos A, s3 sin A), A the angle at P0, in single precision.
TTriangle ComputeTriangle(int32_t s1, int32_t s2, int32_t s3);

}  // namespace vorinth
