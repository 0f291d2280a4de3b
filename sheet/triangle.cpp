/*
 * Corrects a side length so that the three sides can form a triangle, then places the corners by
 * the law of cosines.
 */
#include "sheet/triangle.h"

#include <cmath>

#include "base/numeric.h"

namespace vorinth {

int32_t ClampSide(int32_t a, int32_t b, int32_t c) {
    if (a >= b + c) a = b + c - 1;
    if (c >= b + a) a = c - b + 1;
    if (b >= c + a) a = b - c + 1;
    return a;
}

TTriangle ComputeTriangle(int32_t s1, int32_t s2, int32_t s3) {
    const int32_t num = s1 * s1 + s3 * s3 - s2 * s2;
    const int32_t den = 2 * s1 * s3;
    const Extended cosA = Div(num, den);
    // Needs a proper triangle, as ClampSide leaves it: with cosA beyond 1 the root would be NaN.
    const Extended angle = std::atan2(std::sqrt(1.0L - cosA * cosA), cosA);
    return TTriangle{TSglPoint{0.0f, 0.0f}, TSglPoint{static_cast<float>(s1), 0.0f},
                     TSglPoint{Sgl(s3 * std::cos(angle)), Sgl(s3 * std::sin(angle))}};
}

}  // namespace vorinth
