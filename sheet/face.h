#pragma once
// Drawing one face of the sheet: outline, glue flaps and, optionally, an image cut to the triangle.
#include <array>
#include <cstdint>

#include "base/canvas.h"
#include "base/types.h"
#include "sheet/scale.h"

namespace vorinth {

struct TDevPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TDevPoint&, const TDevPoint&) = default;
};

// The face turned by `rotation` radians about `center` (counter-clockwise on a y-down page).
TTriangle TurnFace(const TTriangle& vertices, TSglPoint center, float rotation);

// Device position of a face point placed at `origin`; the sum is rounded to single before conversion.
TDevPoint FaceToDevice(const DeviceScale& scale, TSglPoint origin, TSglPoint p);

// Left <= X < Right and Top <= Y <= Bottom: the bottom row counts as inside, the right column does not.
bool InsideClip(const TRect& clip, TDevPoint p);

// The device box the face's image is stretched over, and the corners within it: vertices and origin are
// converted separately, so it may sit a pixel off the outline.
struct FaceImageBox {
    std::array<TDevPoint, 3> Local;
    int32_t X0 = 0, Y0 = 0, W = 0, H = 0;
};
FaceImageBox FaceImageBoxOf(const DeviceScale& scale, TSglPoint origin, const TTriangle& vertices);

// Draws the face only if every vertex and flap corner lies inside clipRect; returns whether it did.
// A face left out leaves the canvas exactly as it was.
bool DrawFace(TCanvas& canvas, const DeviceScale& scale, TRect clipRect, TSglPoint center, float rotation,
              TSglPoint origin, TTriangle vertices, std::array<bool, 3> flaps, int32_t flapWidth, float flapAngle,
              const TBitmap* image);

}  // namespace vorinth
