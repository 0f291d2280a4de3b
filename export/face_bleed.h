#pragma once
// A face image that reaches past the face's cut edges, for print-then-cut: a cut that lands up to
// kMarkBleedMm off its line then shows pattern, not paper.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/canvas.h"
#include "base/types.h"
#include "polyhedra/kit.h"
#include "sheet/face.h"
#include "sheet/layout.h"
#include "sheet/scale.h"

namespace vorinth {

// The face image grown by `pad` pixels on every side, with the pixels outside its triangle (and
// the white line the image leaves along its edges) taken from the nearest pixel well inside, so
// that no white shows where a face's edge falls between pixels. `corners` are where the triangle's
// P0, P1, P2 lie in the image (pixels, y down); Corners are the grown image's.
struct BledFaceImage {
    PixelBuffer Pixels;
    std::array<TSglPoint, 3> Corners{};
};
BledFaceImage BleedFaceImage(const TBitmap& image, const std::array<TSglPoint, 3>& corners, int32_t pad);

// How many pixels to grow an image drawn at `pixelsPerMm` image pixels to the millimetre for the bleed:
// its reach and half as much again, so that the pixels along its edge come from the grown image too.
int32_t BleedPad(Extended pixelsPerMm);

// The triangle grown by kMarkBleedReachMm, corners rounded, the arc's polygon outside the true arc:
// a shift of the cut line by the bleed in any direction stays on the image.
std::vector<KitPoint> BleedOutline(const std::array<KitPoint, 3>& corners);

// The bleed of a sheet's faces on a raster drawn by the layout: each white pixel that lies outside
// every face and within kMarkBleedReachMm of one takes that face's image, grown outward, and so does
// the white line a face's image can leave just inside its outline. Every other pixel stays as it is.
class SheetBleed {
public:
    // The faces as the layout placed them (already turned), drawn at `scale` with `image` on the
    // upright faces and `turned` on the others, as the layout draws them.
    SheetBleed(std::vector<SheetFace> faces, const DeviceScale& scale, const TBitmap& image, const TBitmap& turned);
    // Device pixel (x, y) is the raster's (x - originX, y - originY), as on a canvas with that origin.
    void Paint(PixelBuffer& raster, int32_t originX = 0, int32_t originY = 0) const;

private:
    struct Face {
        bool Turned = false;
        std::array<TDevPoint, 3> Corners{};  // device pixels, as the outline is drawn
        FaceImageBox Box;                    // where the image is stretched
        TRect Reach;                         // the device pixels the bleed may reach, both ends inclusive
        Extended Sense = 1;                  // the corners' turn: distances inside the face come out positive
    };
    struct Bled {
        BledFaceImage Image;
        int32_t Pad = 0;
    };
    static Bled BledFor(const TBitmap& image, const FaceImageBox& box, const DeviceScale& scale);
    void PaintFace(size_t face, PixelBuffer& raster, int32_t originX, int32_t originY) const;
    // The device x (pixel centres) on row y within the reach of the face, its own span included;
    // empty when the first exceeds the second.
    std::pair<Extended, Extended> GrownSpan(const Face& f, int32_t y) const;
    bool Inside(const Face& f, int32_t x, int32_t y) const;

    std::vector<Face> faces_;
    std::vector<std::vector<int32_t>> neighbours_;
    Bled upright_, turned_;
    DeviceScale scale_;
};

}  // namespace vorinth
