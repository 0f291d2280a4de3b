/*
 * Rotates an image by 180 degrees, writing its rows bottom up and the pixels of each row right to
 * left.
 */
#include "sheet/turned_image.h"

#include <algorithm>
#include <cstdint>

namespace vorinth {

// face must hold 3 bytes a pixel and be a different bitmap from turned, or rows would be
// overwritten before they are read.
void MakeTurnedImage(const TBitmap& face, TBitmap& turned) {
    const int32_t w = face.Width(), h = face.Height();
    turned.SetPixelFormat(TPixelFormat::pf24bit);
    turned.SetWidth(w);
    turned.SetHeight(h);
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* src = face.ScanLine(i);
        uint8_t* dst = turned.ScanLine(h - 1 - i);
        for (int32_t j = 0; j < w; ++j) std::copy_n(src + 3 * j, 3, dst + 3 * (w - 1 - j));
    }
}

}  // namespace vorinth
