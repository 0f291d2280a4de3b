#pragma once
// PNG files from the raster, without a toolkit: 8-bit RGB, with the physical size when known.
#include <cstdint>
#include <string>

#include "base/canvas.h"

namespace vorinth {

// The PNG of `pixels`. A positive dpi is stored in a pHYs chunk (as pixels per metre), so viewers
// and printers know the true size. A higher level packs smaller and slower (zlib's 0..9).
std::string EncodePng(const PixelBuffer& pixels, int32_t dpi, int level = 6);

// Pixels per metre for a resolution in dots per inch, as pHYs stores it.
uint32_t PixelsPerMetre(int32_t dpi);

}  // namespace vorinth
