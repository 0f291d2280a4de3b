#pragma once
// PNG files from the raster, without a toolkit: 8-bit RGB, with the physical size when known.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/canvas.h"

namespace vorinth {

// The data as one zlib stream (level 6), as a PDF's FlateDecode streams take it.
std::string Deflated(std::string_view data);

// A PNG put together a band of rows at a time, so that no page has to be whole in memory: only the
// packed file is. A positive dpi is stored in a pHYs chunk (as pixels per metre), so viewers and
// printers know the true size. A higher level packs smaller and slower (zlib's 0..9).
class PngStream {
public:
    PngStream(int32_t width, int32_t height, int32_t dpi, int level);
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // The next `rows` rows, from the top of `pixels` (which is the image's width).
    void AddRows(const PixelBuffer& pixels, int32_t rows);
    // The file; every row must have been added.
    std::string Finish();

private:
    void Pump(int flush);
    int32_t width_, height_, added_ = 0;
    z_stream z_{};
    std::string out_;
    size_t idat_ = 0;  // where the image data chunk's length goes
    std::vector<uint8_t> row_, buffer_;
};

// The PNG of `pixels` in one go.
std::string EncodePng(const PixelBuffer& pixels, int32_t dpi, int level = 6);

// Pixels per metre for a resolution in dots per inch, as pHYs stores it.
uint32_t PixelsPerMetre(int32_t dpi);

}  // namespace vorinth
