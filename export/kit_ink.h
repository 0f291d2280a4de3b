#pragma once
// How a kit's sheets draw their lines and flaps, shared with the guide page that explains them.
#include "base/numeric.h"
#include "base/types.h"

namespace vorinth {

constexpr Extended kKitOutlineMm = 0.1L;  // cut outlines and the dashes of folds
constexpr Extended kKitDashOn = 1.5L, kKitDashOff = 1.0L;
// Under a fold's dashes, so that they read on a dark pattern.
constexpr Extended kKitFoldHaloMm = 0.45L;
// The Print layer's flaps: light enough to write on, dark enough to spot.
constexpr TColor kKitFlapTint = 0xe6e6e6;

}  // namespace vorinth
