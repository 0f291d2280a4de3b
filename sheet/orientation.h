#pragma once
// Which way to turn the triangle and the paper so that a sheet holds the most faces.
#include <cstdint>

#include "sheet/layout.h"
#include "sheet/scale.h"

namespace vorinth {

// The sides after `turns` presses of 回転: each press moves every length one place on, 1 <- 2 <- 3 <- 1.
SheetSettings RotatedSides(const SheetSettings& settings, int turns);

// A printable area in device pixels.
struct PagePixels {
    int32_t Width = 0, Height = 0;
};

struct OrientationChoice {
    int Turns = 0;            // presses of 回転
    bool OtherPaper = false;  // the paper turned a quarter from how it is now
    int32_t Faces = 0;
};

// The rotation of the sides and the paper's orientation that tile the most faces. `other` is the
// printable area with the paper turned, absent where the paper cannot turn (no printer). The
// present arrangement wins a tie, so that a press changes nothing it need not.
OrientationChoice BestOrientation(const DeviceScale& scale, PagePixels now, const PagePixels* other,
                                  const SheetSettings& settings);

}  // namespace vorinth
