#pragma once
// The page raster exactly as "Print" draws it, for any surface: the printer, a PNG, a benchmark.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/canvas.h"
#include "base/types.h"
#include "sheet/layout.h"
#include "sheet/page.h"
#include "sheet/scale.h"

namespace vorinth {

// Width in pixels of the face image the sheet carries; the layout stretches it over each face.
constexpr int32_t kSheetFaceImageWidth = 300;

// The face image for a file that carries it at print resolution (the SVG): at least `ppi` pixels per
// inch over a face box of the given size, never narrower than the sheet's image, and no side beyond
// kMaxFaceImagePx, which keeps files reasonable.
constexpr int32_t kMaxFaceImagePx = 4000;
int32_t FaceImageWidthFor(Extended boxWidthMm, Extended boxHeightMm, int32_t ppi = 300);
// The same over the triangle's own box, for a face drawn at its true size (a kit's).
int32_t FaceImageWidthFor(const TTriangle& triangle, int32_t ppi = 300);

// Clears the printable area with the canvas's brush and draws the sheet on it; with a face image
// the turned faces get it half-turned, and bleed past their cut edges where the marking asks for it.
// Returns the number of faces drawn.
int32_t RenderSheetPage(TCanvas& canvas, const DeviceScale& scale, int32_t widthPx, int32_t heightPx,
                        const SheetSettings& settings, const TTriangle& triangle, const TBitmap* faceImage,
                        const SheetMarking& marking = {});

// The faces the page's own layout draws (the printer's, or the stand-in page's), in the layout's order.
// Every output of a sheet holds exactly these, whatever its resolution.
std::vector<SheetFace> PageFaces(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle);

// The page's registration marks at `dpi` as boxes of paper pixels (right and bottom exclusive); a pixel is
// filled when its centre lies in a mark. None without marks.
std::vector<TRect> MarkPixelBoxes(const ExportPage& page, int32_t dpi);
// Fills them black on a raster whose pixel (0, 0) is the paper's pixel (left, top).
void DrawMarks(PixelBuffer& raster, const ExportPage& page, int32_t dpi, int32_t left, int32_t top);

// Fills them black on a canvas of the printable area at the page's own resolution, as "Print" draws.
void DrawMarks(TCanvas& canvas, const ExportPage& page);
// The same on a canvas of the printable area at another scale, as the preview shows the page; an arm
// thinner than a pixel there is drawn a pixel wide.
void DrawMarks(TCanvas& canvas, const ExportPage& page, const DeviceScale& scale);

// The page at another resolution: the paper and margins stay, the printer's pixel counts go.
ExportPage PageAtDpi(const ExportPage& page, int32_t dpi);

// The paper's raster at `dpi`: the paper, or more where the printer's printable area reaches past it.
struct PaperPixels {
    int32_t Width = 0, Height = 0;
};
PaperPixels PaperPixelsAt(const ExportPage& page, int32_t dpi);

// The whole sheet of paper at `dpi`, white, with the page's faces where the printer puts them, handed to
// `band` a band of rows at a time from the top (each band is the paper's width; `rows` of it are the
// paper's, from row `top`). At the page's own resolution the pixels are those "Print" draws in the
// printable area; at another, the same faces are drawn there, whole even where their edge pixels round
// into the margin. Returns the number of faces.
using PaperBandSink = std::function<void(const PixelBuffer& band, int32_t top, int32_t rows)>;
int32_t RenderPaperBands(const ExportPage& page, int32_t dpi, const SheetSettings& settings, const TTriangle& triangle,
                         const TBitmap* faceImage, const PaperBandSink& band, int32_t bandRows = 256);

// The whole paper at once, at the page's resolution.
PixelBuffer RenderPaper(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle,
                        const TBitmap* faceImage, int32_t* faceCount = nullptr);

}  // namespace vorinth
