#include "export/render_page.h"

#include <algorithm>
#include <cstring>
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
    // The sheet is drawn in the paper's top-left corner and then moved to the margins, which keeps
    // one page in memory instead of two (a hundred megabytes at 600 dpi).
    TCanvas canvas(&paper);
    const int32_t faces = RenderSheetPage(canvas, page.Scale(), w, h, settings, triangle, faceImage);
    const auto white = [&](int32_t y, int32_t x0, int32_t x1) {
        if (x1 > x0) std::fill_n(paper.Row(y) + 3 * x0, static_cast<size_t>(x1 - x0) * 3, uint8_t{0xFF});
    };
    // A face may end on the row below the printable area; the printer's page has no such row.
    if (h < paper.Height()) white(h, 0, w);
    if (left > 0 || top > 0) {
        for (int32_t y = h - 1; y >= 0; --y) {
            std::memmove(paper.Row(y + top) + 3 * left, paper.Row(y), static_cast<size_t>(w) * 3);
            white(y + top, 0, left);
        }
        for (int32_t y = 0; y < top; ++y) white(y, 0, paper.Width());
    }
    if (faceCount) *faceCount = faces;
    return paper;
}

}  // namespace vorinth
