/*
 * Draws a sheet of faces into pixels, either on a canvas covering the printable area or as the
 * whole paper in bands of rows. Which faces fit is settled once by the sheet layout at the page's
 * own resolution; the bands then redraw those faces at the resolution asked for, add the bleed,
 * clear the margins where needed and put the registration marks on top. Two coordinate systems
 * meet here: faces are placed from the printable area's top left corner, marks from the paper's,
 * and the margins in pixels lead from one to the other.
 */
#include "export/render_page.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "base/units.h"
#include "export/face_bleed.h"
#include "sheet/face.h"
#include "sheet/flap.h"
#include "sheet/turned_image.h"

namespace vorinth {

// Without a face image there is nothing to bleed, so the sheet is drawn in one call. With one, the
// layout reports its faces through the observer, and the bleed is painted from that list once the
// whole sheet is drawn. Returns DrawSheet's count.
int32_t RenderSheetPage(TCanvas& canvas, const DeviceScale& scale, int32_t widthPx, int32_t heightPx,
                        const SheetSettings& settings, const TTriangle& triangle, const TBitmap* faceImage,
                        const SheetMarking& marking) {
    if (!faceImage)
        return DrawSheet(canvas, scale, widthPx, heightPx, settings, triangle, nullptr, nullptr, {}, marking.KeepOut);
    TBitmap turned;
    MakeTurnedImage(*faceImage, turned);
    std::vector<SheetFace> faces;
    const SheetObserver drawn = [&](const SheetFace& f) {
        if (f.Drawn) faces.push_back(f);
    };
    const int32_t count = DrawSheet(canvas, scale, widthPx, heightPx, settings, triangle, faceImage, &turned,
                                    marking.Bleed ? drawn : SheetObserver{}, marking.KeepOut);
    // Bleed works on the pixels themselves, so a canvas without a surface gets none.
    if (marking.Bleed && canvas.Surface())
        SheetBleed(std::move(faces), scale, *faceImage, turned)
            .Paint(*canvas.Surface(), canvas.OriginX(), canvas.OriginY());
    return count;
}

// The width that gives `ppi` pixels per inch across the box, but at least kSheetFaceImageWidth.
// The cap is applied last and wins over that minimum: a box 50 mm wide and 100 mm tall may have
// only half of kMaxFaceImagePx as its width, so that its height stays within the limit. A box
// without size, or with NaN for one, gets the default width.
int32_t FaceImageWidthFor(Extended boxWidthMm, Extended boxHeightMm, int32_t ppi) {
    if (!(boxWidthMm > 0) || !(boxHeightMm > 0)) return kSheetFaceImageWidth;
    const auto sharp = static_cast<int32_t>(std::ceil(boxWidthMm / kMmPerInch * ppi));
    // The image's height follows the box, so the cap holds for the taller side too.
    const auto capped = static_cast<int32_t>(std::floor(kMaxFaceImagePx * std::min(1.0L, boxWidthMm / boxHeightMm)));
    return std::min(std::max(sharp, kSheetFaceImageWidth), capped);
}

int32_t FaceImageWidthFor(const TTriangle& t, int32_t ppi) {
    const auto [minX, maxX] = std::minmax({t[0].x, t[1].x, t[2].x});
    const auto [minY, maxY] = std::minmax({t[0].y, t[1].y, t[2].y});
    return FaceImageWidthFor(static_cast<Extended>(maxX) - minX, static_cast<Extended>(maxY) - minY, ppi);
}

std::vector<SheetFace> PageFaces(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle) {
    std::vector<SheetFace> faces;
    // The layout itself decides which faces fit. Its drawing goes to an empty surface, where it costs
    // only the line stepping.
    PixelBuffer none;
    TCanvas canvas(&none);
    DrawSheet(
        canvas, page.Scale(), page.WidthPx(), page.HeightPx(), settings, triangle, nullptr, nullptr,
        [&](const SheetFace& f) {
            if (f.Drawn) faces.push_back(f);
        },
        SheetMarkingOf(page, settings.FlapWidth).KeepOut);
    return faces;
}

// Boxes in paper pixels. Both edges of a bar are rounded from their own positions, not from a
// rounded width, so bars that meet on paper meet in pixels too. No marks means an empty list.
std::vector<TRect> MarkPixelBoxes(const ExportPage& page, int32_t dpi) {
    std::vector<TRect> boxes;
    if (!page.Marks) return boxes;
    for (const RegistrationMark& m : MarksOnPaper(*page.Marks, page.Paper.WidthMm, page.Paper.HeightMm))
        for (const PaperRect& r : m.Bars)
            boxes.push_back(Rect(MmToPixels(r.X, dpi), MmToPixels(r.Y, dpi), MmToPixels(r.X + r.Width, dpi),
                                 MmToPixels(r.Y + r.Height, dpi)));
    return boxes;
}

// `left` and `top` say which paper pixel the raster starts at, and each box is clipped to the
// raster. With `top` 256, a box over rows 250 to 260 fills raster rows 0 to 3; a box wholly
// outside leaves an empty range.
void DrawMarks(PixelBuffer& raster, const ExportPage& page, int32_t dpi, int32_t left, int32_t top) {
    for (const TRect& b : MarkPixelBoxes(page, dpi)) {
        const int32_t x0 = std::max(b.Left - left, 0), x1 = std::min(b.Right - left, raster.Width());
        const int32_t y0 = std::max(b.Top - top, 0), y1 = std::min(b.Bottom - top, raster.Height());
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) raster.Set(x, y, clBlack);
    }
}

// The canvas starts at the printable area's corner, so the margins are taken off the paper
// positions. The caller's brush colour is put back at the end.
void DrawMarks(TCanvas& canvas, const ExportPage& page) {
    const TColor was = canvas.Brush.Color;
    canvas.Brush.Color = clBlack;
    const int32_t left = page.MarginLeftPx(), top = page.MarginTopPx();
    for (const TRect& b : MarkPixelBoxes(page, page.Dpi))
        canvas.FillRect(Rect(b.Left - left, b.Top - top, b.Right - left, b.Bottom - top));
    canvas.Brush.Color = was;
}

// For a canvas at any scale: the positions stay in millimetres from the printable area's corner
// until `scale` turns them into device pixels.
void DrawMarks(TCanvas& canvas, const ExportPage& page, const DeviceScale& scale) {
    if (!page.Marks) return;
    const TColor was = canvas.Brush.Color;
    canvas.Brush.Color = clBlack;
    const auto x = [&](Extended mm) { return scale.MmToDevX(static_cast<float>(mm - page.Margins.Left)); };
    const auto y = [&](Extended mm) { return scale.MmToDevY(static_cast<float>(mm - page.Margins.Top)); };
    for (const RegistrationMark& m : MarksOnPaper(*page.Marks, page.Paper.WidthMm, page.Paper.HeightMm))
        for (const PaperRect& r : m.Bars) {
            // An arm thinner than a pixel at this scale still shows, a pixel wide.
            const int32_t left = x(r.X), top = y(r.Y);
            canvas.FillRect(
                Rect(left, top, std::max(x(r.X + r.Width), left + 1), std::max(y(r.Y + r.Height), top + 1)));
        }
    canvas.Brush.Color = was;
}

ExportPage PageAtDpi(const ExportPage& page, int32_t dpi) {
    if (dpi == page.Dpi) return page;
    ExportPage at = page;
    at.Dpi = dpi;
    // The printer's pixel counts belong to its own resolution.
    at.PrintableWidthPx.reset();
    at.PrintableHeightPx.reset();
    return at;
}

// Margin and printable area are rounded apart from the paper, so their sum can come out larger
// than the paper's own pixels; the larger value leaves room for both.
PaperPixels PaperPixelsAt(const ExportPage& sheetPage, int32_t dpi) {
    const ExportPage page = PageAtDpi(sheetPage, dpi);
    return {std::max(page.PaperWidthPx(), page.MarginLeftPx() + page.WidthPx()),
            std::max(page.PaperHeightPx(), page.MarginTopPx() + page.HeightPx())};
}

namespace {

// The rows a face's pixels can reach at `scale`, in printable-area coordinates: its corners and flap
// corners, and a pixel more either way for the image box, which rounds its corners apart.
std::pair<int32_t, int32_t> FaceRows(const DeviceScale& scale, const SheetFace& f, const SheetSettings& settings) {
    const float angle = Sgl(settings.FlapAngleDeg / 180.0L * Pi);
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    const auto take = [&](TSglPoint p) {
        const int32_t y = FaceToDevice(scale, f.Origin, p).Y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    };
    for (int i = 0; i < 3; ++i) {
        take(f.Vertices[i]);
        TSglPoint a, b;
        ComputeFlap(f.Vertices[i], f.Vertices[(i + 1) % 3], f.Vertices[(i + 2) % 3], settings.FlapWidth, angle, a, b);
        take(a);
        take(b);
    }
    // Both ends are inclusive: corners reaching from row 10 to row 40 give 8 and 42.
    return {lo - 2, hi + 2};
}

}  // namespace

// Hands the paper to `sink` from top to bottom, one band at a time, and returns the number of
// faces, not of bands. One buffer serves all bands, so the sink must copy or use up its rows
// before it returns.
int32_t RenderPaperBands(const ExportPage& sheetPage, int32_t dpi, const SheetSettings& settings,
                         const TTriangle& triangle, const TBitmap* faceImage, const PaperBandSink& sink,
                         int32_t bandRows) {
    const ExportPage page = PageAtDpi(sheetPage, dpi);
    const int32_t w = page.WidthPx(), h = page.HeightPx();
    if (w <= 0 || h <= 0) throw std::invalid_argument("The margins leave no room on the paper");
    const int32_t left = page.MarginLeftPx(), top = page.MarginTopPx();
    const auto [paperW, paperH] = PaperPixelsAt(sheetPage, dpi);
    // Taken from the page as given, not from the one at `dpi`, so that rounding at another
    // resolution can't change which faces fit.
    const std::vector<SheetFace> faces = PageFaces(sheetPage, settings, triangle);
    const DeviceScale scale = page.Scale();
    std::vector<std::pair<int32_t, int32_t>> rows;
    rows.reserve(faces.size());
    for (const SheetFace& f : faces) rows.push_back(FaceRows(scale, f, settings));
    TBitmap turned;
    if (faceImage) MakeTurnedImage(*faceImage, turned);
    std::optional<SheetBleed> bleed;
    if (faceImage && SheetMarkingOf(sheetPage, settings.FlapWidth).Bleed) {
        // The bleed reaches further than a face's own pixels: the bands must take it in.
        const int32_t reach = MmToPixels(kMarkBleedReachMm, dpi) + 2;
        for (auto& [lo, hi] : rows) lo -= reach, hi += reach;
        bleed.emplace(faces, scale, *faceImage, turned);
    }

    // At the page's own resolution the faces fit its printable area, bar the row below it, which the
    // printer's page does not have; "Print" draws nothing else there. At another one a face's edge may
    // round a pixel past the area: it is drawn whole, on the paper, as the cut file has it.
    const bool ownRaster = dpi == sheetPage.Dpi;
    // A quarter of the integer range each way leaves the clip out of play, while its width of
    // about 2^30 still fits an int32_t.
    const TRect anywhere = Rect(INT32_MIN / 4, INT32_MIN / 4, INT32_MAX / 4, INT32_MAX / 4);
    constexpr std::array<bool, 3> allFlaps{true, true, true};
    const float flapAngle = Sgl(settings.FlapAngleDeg / 180.0L * Pi);
    // At least one row, or the loop below would never advance, and no more than the paper has.
    PixelBuffer band(paperW, std::max(1, std::min(bandRows, paperH)));
    for (int32_t y0 = 0; y0 < paperH; y0 += band.Height()) {
        // The last band may be short: 1000 rows in bands of 256 end with 232. The buffer keeps its
        // full height, so only the first `n` rows count.
        const int32_t n = std::min(band.Height(), paperH - y0);
        band.Fill(clWhite);
        TCanvas canvas(&band);
        // The origin is the printable-area position of the band's first pixel. With a top margin
        // of 100 rows, the band from paper row 256 starts at printable row 156.
        canvas.SetOrigin(-left, y0 - top);
        const int32_t first = y0 - top, last = first + n - 1;  // the band in printable-area rows
        for (size_t i = 0; i < faces.size(); ++i) {
            if (rows[i].second < first || rows[i].first > last) continue;
            const SheetFace& f = faces[i];
            // The face is already turned: a turn by nothing about the origin leaves it as it is.
            DrawFace(canvas, scale, anywhere, TSglPoint{}, 0.0f, f.Origin, f.Vertices, allFlaps, settings.FlapWidth,
                     flapAngle, faceImage ? (f.Turned ? &turned : faceImage) : nullptr);
        }
        // Painted after all the band's faces, with the same origin as the canvas.
        if (bleed) bleed->Paint(band, -left, y0 - top);
        // Whitens the margins, where faces or bleed may have strayed. It has to come before the
        // marks, which are placed on the whole paper and would be wiped out where they lie in a
        // margin.
        if (ownRaster)
            for (int32_t y = 0; y < n; ++y) {
                const int32_t py = y0 + y;
                uint8_t* row = band.Row(y);
                if (py < top || py >= top + h) {
                    std::fill_n(row, static_cast<size_t>(paperW) * 3, uint8_t{0xFF});
                    continue;
                }
                std::fill_n(row, static_cast<size_t>(left) * 3, uint8_t{0xFF});
                std::fill_n(row + 3 * static_cast<size_t>(left + w), static_cast<size_t>(paperW - left - w) * 3,
                            uint8_t{0xFF});
            }
        DrawMarks(band, page, dpi, 0, y0);
        sink(band, y0, n);
    }
    return static_cast<int32_t>(faces.size());
}

// The first band sets the paper's size, as its width is known only then. Paper and band share that
// width, so whole rows are copied in one block. `faceCount` may be null.
PixelBuffer RenderPaper(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle,
                        const TBitmap* faceImage, int32_t* faceCount) {
    PixelBuffer paper;
    const int32_t faces = RenderPaperBands(
        page, page.Dpi, settings, triangle, faceImage, [&](const PixelBuffer& band, int32_t top, int32_t rows) {
            if (top == 0) paper.Resize(band.Width(), PaperPixelsAt(page, page.Dpi).Height);
            std::copy_n(band.Row(0), static_cast<size_t>(rows) * static_cast<size_t>(band.Stride()), paper.Row(top));
        });
    if (faceCount) *faceCount = faces;
    return paper;
}

}  // namespace vorinth
