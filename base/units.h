#pragma once
// Units and limits every layer shares.
#include <cstdint>

#include "base/numeric.h"

namespace vorinth {

constexpr Extended kMmPerInch = 25.4L;

// The finest resolution a page is drawn at: a printer that says nothing, a PDF, and the cap on
// what a driver asks for.
constexpr int32_t kMaxDpi = 600;

}  // namespace vorinth
