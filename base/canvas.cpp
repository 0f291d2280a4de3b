/*
 * Draws lines, filled rectangles, flood fills, single pixels and stretched copies into rows of
 * blue, green, red bytes. Drawing calls take device coordinates; the methods subtract the canvas
 * origin and leave out what falls off the surface. The pen position stays in device coordinates,
 * so moving the origin between two lines does not shift it. A drawing call reports through
 * OnChange at most once, after its last write, and stays silent when it reached no pixel. Resizing
 * a bitmap or writing through ScanLine does not report.
 */
#include "base/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vorinth {

// Builds the new picture aside and moves it in at the end, so a failed allocation leaves the old
// one whole. An unchanged size returns early and ignores the fill colour. Row pointers taken
// before a real resize must not be used after it.
void PixelBuffer::Resize(int32_t width, int32_t height, TColor fill) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
    if (width == width_ && height == height_) return;
    PixelBuffer next;
    next.width_ = width;
    next.height_ = height;
    // The cast makes the product a size_t: 30000 x 30000 pixels need 2,700,000,000 bytes, more
    // than an int32_t holds.
    next.data_.resize(static_cast<size_t>(width) * height * 3);
    next.Fill(fill);
    const int32_t w = std::min(width, width_), h = std::min(height, height_);
    for (int32_t y = 0; y < h; ++y) std::copy_n(Row(y), static_cast<size_t>(w) * 3, next.Row(y));
    *this = std::move(next);
}

void PixelBuffer::Fill(TColor c) {
    if (data_.empty()) return;
    const uint8_t b = GetBValue(c), g = GetGValue(c), r = GetRValue(c);
    // A grey has three equal bytes, so the buffer can be filled without regard to pixel
    // boundaries.
    if (b == g && g == r) {
        std::fill(data_.begin(), data_.end(), b);
        return;
    }
    for (size_t i = 0; i < data_.size(); i += 3) {
        data_[i] = b;
        data_[i + 1] = g;
        data_[i + 2] = r;
    }
}

// From (0,0) to (3,1), dx is 3, dy is 1 and err starts at 1. The steps paint (0,0), (1,0) and
// (2,1), and the end (3,1) is left for a following line to start on.
void TCanvas::LineTo(int32_t x, int32_t y) {
    // Bresenham; every step moves one pixel in x, y or both, which keeps the line 8-connected.
    int64_t x0 = static_cast<int64_t>(penX_) - originX_, y0 = static_cast<int64_t>(penY_) - originY_;
    const int64_t xEnd = static_cast<int64_t>(x) - originX_, yEnd = static_cast<int64_t>(y) - originY_;
    const int64_t dx = std::llabs(xEnd - x0), dy = std::llabs(yEnd - y0);
    const int sx = x0 < xEnd ? 1 : -1, sy = y0 < yEnd ? 1 : -1;
    // The longer axis advances on each step, so this count stops just short of the end pixel.
    const int64_t steps = std::max(dx, dy);
    int64_t err = (dx > dy ? dx : -dy) / 2;
    bool drawn = false;
    for (int64_t i = 0; i < steps; ++i) {
        if (x0 >= 0 && y0 >= 0 && x0 < surface_->Width() && y0 < surface_->Height()) {
            surface_->Set(static_cast<int32_t>(x0), static_cast<int32_t>(y0), Pen.Color);
            drawn = true;
        }
        // Both tests must use the error from before this step; the first branch already changes
        // err.
        const int64_t e = err;
        if (e > -dx) {
            err -= dy;
            x0 += sx;
        }
        if (e < dy) {
            err += dx;
            y0 += sy;
        }
    }
    // The pen moves even when the whole line fell off the surface, so a chain of lines stays
    // connected.
    penX_ = x;
    penY_ = y;
    if (drawn) Changed();
}

void TCanvas::FillRect(const TRect& device) {
    const TRect r =
        Rect(device.Left - originX_, device.Top - originY_, device.Right - originX_, device.Bottom - originY_);
    // Clipping comes before any row pointer is formed, since Row does no range check. With the
    // origin at Y 100, a rectangle from 90 to 120 becomes -10 to 20 and is painted from 0 to 20.
    const int32_t l = std::max(r.Left, 0), t = std::max(r.Top, 0);
    const int32_t rr = std::min(r.Right, surface_->Width()), b = std::min(r.Bottom, surface_->Height());
    if (l >= rr || t >= b) return;
    const uint8_t px[3] = {GetBValue(Brush.Color), GetGValue(Brush.Color), GetRValue(Brush.Color)};
    for (int32_t y = t; y < b; ++y) {
        uint8_t* p = surface_->Row(y) + 3 * l;
        for (int32_t x = l; x < rr; ++x, p += 3) std::copy_n(px, 3, p);
    }
    Changed();
}

void TCanvas::FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style) {
    x -= originX_;
    y -= originY_;
    if (!surface_->Contains(x, y)) return;
    // Get returns 24 bits, so the high byte is dropped here; otherwise the comparisons with a
    // pixel could never match.
    const TColor fill = Brush.Color & 0xFFFFFF;
    color &= 0xFFFFFF;
    const int32_t w = surface_->Width(), h = surface_->Height();
    // Border mode can meet pixels already of the brush colour, so it needs to remember visits.
    std::vector<uint8_t> visited;
    if (style == TFillStyle::fsBorder) visited.assign(static_cast<size_t>(w) * h, 0);
    auto inside = [&](int32_t px, int32_t py) {
        if (style == TFillStyle::fsSurface) return surface_->Get(px, py) == color;
        return !visited[static_cast<size_t>(py) * w + px] && surface_->Get(px, py) != color;
    };
    // A painted pixel must stop counting as inside, or the fill would not end. Surface mode gets
    // this from the changed colour, border mode from the visited mark.
    auto paint = [&](int32_t px, int32_t py) {
        surface_->Set(px, py, fill);
        if (style == TFillStyle::fsBorder) visited[static_cast<size_t>(py) * w + px] = 1;
    };
    if (style == TFillStyle::fsSurface && fill == color) return;  // nothing would change
    if (!inside(x, y)) return;
    // Span fill: paint a whole run of a row, then queue the runs above and below it.
    std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        // The same run can be queued from several neighbours and be painted before this entry is
        // popped.
        if (!inside(sx, sy)) continue;
        int32_t l = sx, r = sx;
        while (l > 0 && inside(l - 1, sy)) --l;
        while (r < w - 1 && inside(r + 1, sy)) ++r;
        for (int32_t i = l; i <= r; ++i) paint(i, sy);
        for (int32_t ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h) continue;
            // One seed for each run is enough, because popping it widens it to both sides. If the
            // neighbours are in, in, out, in, the first and the fourth are queued. Looking no
            // further than l to r keeps diagonal neighbours out.
            bool inRun = false;
            for (int32_t i = l; i <= r; ++i) {
                const bool in = inside(i, ny);
                if (in && !inRun) stack.emplace_back(i, ny);
                inRun = in;
            }
        }
    }
    Changed();
}

TColor TCanvas::Pixel(int32_t x, int32_t y) const {
    x -= originX_;
    y -= originY_;
    // Get yields no negative value, so clInvalid cannot be mistaken for a colour.
    if (!surface_->Contains(x, y)) return clInvalid;
    return surface_->Get(x, y);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor c) {
    x -= originX_;
    y -= originY_;
    if (!surface_->Contains(x, y)) return;
    surface_->Set(x, y, c);
    Changed();
}

namespace {
// The operations work bit by bit with no carry, so treating each colour byte alone equals
// combining whole pixels. The mode is a template argument, which keeps the choice out of the byte
// loop.
template <TCopyMode M>
inline uint8_t Combine(uint8_t d, uint8_t s) {
    if constexpr (M == NOTSRCCOPY) return static_cast<uint8_t>(~s);
    if constexpr (M == SRCAND) return d & s;
    if constexpr (M == SRCPAINT) return d | s;
    return s;
}

// One row of a copy: destination columns [a, b) from the source columns `srcCol` gives them. With
// `straight` the source columns follow one another, so whole runs of bytes combine at once.
template <TCopyMode M>
void CombineRow(uint8_t* drow, const uint8_t* srow, const int32_t* srcCol, int32_t a, int32_t b, bool straight) {
    if (straight) {
        uint8_t* d = drow + 3 * static_cast<size_t>(a);
        const uint8_t* s = srow + 3 * static_cast<size_t>(srcCol[a]);
        const size_t n = 3 * static_cast<size_t>(b - a);
        for (size_t k = 0; k < n; ++k) d[k] = Combine<M>(d[k], s[k]);
        return;
    }
    for (int32_t i = a; i < b; ++i) {
        const uint8_t* s = srow + 3 * static_cast<size_t>(srcCol[i]);
        uint8_t* d = drow + 3 * static_cast<size_t>(i);
        d[0] = Combine<M>(d[0], s[0]);
        d[1] = Combine<M>(d[1], s[1]);
        d[2] = Combine<M>(d[2], s[2]);
    }
}
}  // namespace

void TCanvas::CopyRect(const TRect& destDevice, const TCanvas& source, const TRect& srcDevice) {
    const TRect destRect = Rect(destDevice.Left - originX_, destDevice.Top - originY_, destDevice.Right - originX_,
                                destDevice.Bottom - originY_);
    const TRect srcRect = Rect(srcDevice.Left - source.originX_, srcDevice.Top - source.originY_,
                               srcDevice.Right - source.originX_, srcDevice.Bottom - source.originY_);
    const int64_t dw = destRect.Width(), dh = destRect.Height();
    const int64_t sw = srcRect.Width(), sh = srcRect.Height();
    // Empty or reversed rectangles copy nothing; there is no mirroring. This also keeps the
    // divisors below above zero.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    const PixelBuffer* src = source.surface_;
    PixelBuffer snapshot;
    if (src == surface_) {  // overlapping copy on one surface: read from a snapshot
        snapshot = *src;
        src = &snapshot;
    }
    // Nearest pixel: destination column i samples source column floor((i + 1/2) * sw / dw).
    const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(0, -static_cast<int64_t>(destRect.Left)));
    // [x0, x1) are the columns, counted from the destination's left edge, that land on the
    // surface. With Left at -5 and a width of 10, x0 is 5, and column 5 falls on surface column 0.
    const int32_t x1 =
        static_cast<int32_t>(std::min<int64_t>(dw, static_cast<int64_t>(surface_->Width()) - destRect.Left));
    const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(0, -static_cast<int64_t>(destRect.Top)));
    const int32_t y1 =
        static_cast<int32_t>(std::min<int64_t>(dh, static_cast<int64_t>(surface_->Height()) - destRect.Top));
    if (x0 >= x1 || y0 >= y1) return;
    std::vector<int32_t> srcCol(static_cast<size_t>(x1));
    // Stretching 2 columns to 4 samples 0, 0, 1, 1; shrinking 4 to 2 samples 1 and 3. Counting
    // from the unclipped edge keeps the sampling the same however much is cut off.
    for (int32_t i = x0; i < x1; ++i)
        srcCol[i] = static_cast<int32_t>(srcRect.Left + ((2 * static_cast<int64_t>(i) + 1) * sw) / (2 * dw));
    // Source columns never decrease with i, so those on the source surface are one run [a, b).
    int32_t a = x0, b = x1;
    while (a < b && srcCol[a] < 0) ++a;
    while (b > a && srcCol[b - 1] >= src->Width()) --b;
    if (a >= b) return;
    const bool straight = sw == dw;  // then column i samples srcRect.Left + i
    bool changed = false;
    for (int32_t j = y0; j < y1; ++j) {
        const int64_t sy = srcRect.Top + ((2 * static_cast<int64_t>(j) + 1) * sh) / (2 * dh);
        if (sy < 0 || sy >= src->Height()) continue;
        const uint8_t* srow = src->Row(static_cast<int32_t>(sy));
        // Offset by Left so that drow is indexed by the same i as srcCol; i starts at x0 or later,
        // which brings the first byte written onto the surface.
        uint8_t* drow = surface_->Row(destRect.Top + j) + 3 * static_cast<int64_t>(destRect.Left);
        switch (CopyMode) {
            case NOTSRCCOPY: CombineRow<NOTSRCCOPY>(drow, srow, srcCol.data(), a, b, straight); break;
            case SRCAND: CombineRow<SRCAND>(drow, srow, srcCol.data(), a, b, straight); break;
            case SRCPAINT: CombineRow<SRCPAINT>(drow, srow, srcCol.data(), a, b, straight); break;
            default: CombineRow<SRCCOPY>(drow, srow, srcCol.data(), a, b, straight); break;
        }
        changed = true;
    }
    if (changed) Changed();
}

// Setting the width and then the height works from an empty bitmap: the first call gives a buffer
// with no rows, the second adds white ones.
void TBitmap::SetWidth(int32_t w) { pixels_.Resize(w, pixels_.Height()); }
void TBitmap::SetHeight(int32_t h) { pixels_.Resize(pixels_.Width(), h); }
void TBitmap::SetSize(int32_t w, int32_t h) { pixels_.Resize(w, h); }

// Row does not check its index, so the range is tested here. The pointer is good until the
// bitmap's size changes.
uint8_t* TBitmap::ScanLine(int32_t y) {
    if (y < 0 || y >= pixels_.Height()) throw std::out_of_range("Scan line index out of range");
    return pixels_.Row(y);
}

const uint8_t* TBitmap::ScanLine(int32_t y) const {
    if (y < 0 || y >= pixels_.Height()) throw std::out_of_range("Scan line index out of range");
    return pixels_.Row(y);
}

}  // namespace vorinth
