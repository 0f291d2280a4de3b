#pragma once
// The one seed of every benchmark's input, so that the old and the new path of a comparison, and one
// run and the next, work on the same numbers.
#include <cstdint>

#include "base/numeric.h"

namespace vorinth::bench {

inline constexpr uint32_t kSeed = 20260101;

// The program's own generator, which the generator window seeds its grid from, back at the start:
// otherwise each case would get the state the cases before it left.
inline void ResetGlobalRandom() { GlobalRandom() = TRandom(kSeed); }

}  // namespace vorinth::bench
