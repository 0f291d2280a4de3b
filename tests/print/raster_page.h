#pragma once
// Reads what a printer driver wrote back as grey pixels: a PostScript job rendered by Ghostscript,
// and a PWG raster stream decoded here.
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/print/pdf_page.h"

// Renders page 1 of a PostScript or PDF file at `dpi` with Ghostscript; throws with its message on failure.
GrayPage RenderGhostscript(const std::filesystem::path& ps, int dpi);

// The first page of a PWG raster stream, its header fields that a test looks at and its pixels in grey.
struct PwgPage {
    std::string pageSizeName;  // the driver's name for the paper, e.g. "Letter"
    unsigned xDpi = 0, yDpi = 0;
    unsigned pageWidthPt = 0, pageHeightPt = 0;
    unsigned bitsPerPixel = 0;
    GrayPage gray;
};
// Throws on a stream that is not PWG raster or ends early.
PwgPage ReadPwgRaster(const std::filesystem::path& file);
