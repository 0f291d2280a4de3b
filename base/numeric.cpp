/*
 * Turns extended values into 32-bit integers and divides them, throwing FloatError where no usable
 * result exists.
 */
#include "base/numeric.h"

#include <cmath>
#include <limits>

namespace vorinth {

namespace {
// The range is tested after rounding: 2147483647.4 passes Round, 2147483647.5 goes to 2147483648
// and throws. NaN fails both comparisons, hence the separate finite test.
void CheckIntRange(Extended r, Extended original) {
    if (!std::isfinite(original) || r < static_cast<Extended>(std::numeric_limits<int32_t>::min()) ||
        r > static_cast<Extended>(std::numeric_limits<int32_t>::max()))
        throw FloatError("Invalid floating point operation");
}
}  // namespace

int32_t Round(Extended v) {
    // nearbyintl follows the current rounding mode, which is to-nearest-even by default.
    const Extended r = std::nearbyintl(v);
    CheckIntRange(r, v);
    return static_cast<int32_t>(r);
}

int32_t Trunc(Extended v) {
    const Extended r = std::truncl(v);
    CheckIntRange(r, v);
    return static_cast<int32_t>(r);
}

Extended Div(Extended a, Extended b) {
    if (b == 0.0L) {
        // 0/0 and NaN/0 are reported as invalid, other zero divisors as division by zero.
        if (a == 0.0L || std::isnan(a)) throw FloatError("Invalid floating point operation");
        throw FloatError("Floating point division by zero");
    }
    return a / b;
}

TRandom& GlobalRandom() {
    static TRandom r;
    return r;
}

}  // namespace vorinth
