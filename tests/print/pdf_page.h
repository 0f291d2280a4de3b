#pragma once
// Reads a printed PDF back as pixels, through poppler's command-line tools.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct GrayPage {
    int width = 0, height = 0, dpi = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    double Mm(double px) const { return px / dpi * 25.4; }
};

#include "tests/support/shell.h"

using vorinth::testing::ShellQuoted;

// Rasterises one page (the first by default) at `dpi`; throws with poppler's message when that fails.
GrayPage RenderPdf(const std::filesystem::path& pdf, int dpi, int pageNumber = 1);

// The page's images as pdfimages lists them.
struct PdfImage {
    std::string encoding;  // "image" (lossless), "jpeg", ...
    int xPpi = 0;
    int bitsPerComponent = 0;
};
std::vector<PdfImage> Images(const std::filesystem::path& pdf);

// A horizontal run of dark pixels.
struct DarkRun {
    int y, x0, length;
};
// Horizontal dark runs between minMm and maxMm long; a line that the renderer split over two
// neighbouring rows counts once.
std::vector<DarkRun> HorizontalRuns(const GrayPage& page, double minMm, double maxMm, int dark = 160);
