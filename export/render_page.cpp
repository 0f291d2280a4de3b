#include "export/render_page.h"

#include <algorithm>
#include <stdexcept>

#include "sheet/turned_image.h"

namespace vorinth {

int32_t RenderSheetPage(TCanvas& canvas, const DeviceScale& scale, int32_t widthPx, int32_t heightPx,
                        const SheetSettings& settings, const TTriangle& triangle, const TBitmap* faceImage) {
    if (!faceImage) return DrawSheet(canvas, scale, widthPx, heightPx, settings, triangle, nullptr, nullptr);
    TBitmap turned;
    MakeTurnedImage(*faceImage, turned);
    return DrawSheet(canvas, scale, widthPx, heightPx, settings, triangle, faceImage, &turned);
}

PixelBuffer RenderPaper(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle,
                        const TBitmap* faceImage, int32_t* faceCount) {
    const int32_t w = page.WidthPx(), h = page.HeightPx();
    if (w <= 0 || h <= 0) throw std::invalid_argument("The margins leave no room on the paper");
    const int32_t left = page.MarginLeftPx(), top = page.MarginTopPx();
    PixelBuffer paper(std::max(page.PaperWidthPx(), left + w), std::max(page.PaperHeightPx(), top + h));
    int32_t faces = 0;
    if (left == 0 && top == 0) {
        // The printable area is the paper's top-left corner: draw straight on it, saving a copy.
        TCanvas canvas(&paper);
        faces = RenderSheetPage(canvas, page.Scale(), w, h, settings, triangle, faceImage);
    } else {
        PixelBuffer printable(w, h);
        TCanvas canvas(&printable);
        faces = RenderSheetPage(canvas, page.Scale(), w, h, settings, triangle, faceImage);
        for (int32_t y = 0; y < h; ++y)
            std::copy_n(printable.Row(y), static_cast<size_t>(printable.Stride()), paper.Row(top + y) + 3 * left);
    }
    if (faceCount) *faceCount = faces;
    return paper;
}

}  // namespace vorinth
