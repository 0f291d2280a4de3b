#pragma once
// The page raster exactly as "Print" draws it, for any surface: the printer, a PNG, a benchmark.
#include <cstdint>

#include "base/canvas.h"
#include "base/types.h"
#include "export/page.h"
#include "sheet/layout.h"
#include "sheet/scale.h"

namespace vorinth {

// Width in pixels of the face image the sheet carries; the layout stretches it over each face.
constexpr int32_t kSheetFaceImageWidth = 300;

// Clears the printable area with the canvas's brush and draws the sheet on it; with a face image
// the turned faces get it half-turned. Returns the number of faces drawn.
int32_t RenderSheetPage(TCanvas& canvas, const DeviceScale& scale, int32_t widthPx, int32_t heightPx,
                        const SheetSettings& settings, const TTriangle& triangle, const TBitmap* faceImage);

// The whole sheet of paper at the page's resolution, white, with the printable area's raster laid
// where the printer puts it.
PixelBuffer RenderPaper(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle,
                        const TBitmap* faceImage, int32_t* faceCount = nullptr);

}  // namespace vorinth
