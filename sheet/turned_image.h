#pragma once
// The face image turned by half a turn, for the faces the layout turns.
#include "base/canvas.h"

namespace vorinth {

// turned becomes a 24-bit bitmap of face's size whose pixel (x, y) is face's (W-1-x, H-1-y).
void MakeTurnedImage(const TBitmap& face, TBitmap& turned);

}  // namespace vorinth
