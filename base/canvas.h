#pragma once
// A raster canvas over a 24-bit pixel buffer. Every pixel it writes is defined here,
// not by a toolkit, so that the screen, bitmaps and the printer page agree exactly.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/types.h"

namespace vorinth {

// Raster operations for CopyRect (Windows ternary raster-operation codes).
enum TCopyMode : uint32_t {
    SRCCOPY = 0x00CC0020,
    NOTSRCCOPY = 0x00330008,
    SRCAND = 0x008800C6,
    SRCPAINT = 0x00EE0086,
};

enum class TFillStyle { fsSurface, fsBorder };

// Rows from the top, 3 bytes a pixel in the order blue, green, red, no row padding.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(int32_t width, int32_t height, TColor fill = clWhite) { Resize(width, height, fill); }

    // New size; what overlaps the old picture is kept, the rest takes `fill`.
    void Resize(int32_t width, int32_t height, TColor fill = clWhite);
    void Fill(TColor c);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Stride() const { return width_ * 3; }
    uint8_t* Row(int32_t y) { return data_.data() + static_cast<size_t>(y) * Stride(); }
    const uint8_t* Row(int32_t y) const { return data_.data() + static_cast<size_t>(y) * Stride(); }
    uint8_t* Data() { return data_.data(); }
    const uint8_t* Data() const { return data_.data(); }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    TColor Get(int32_t x, int32_t y) const {
        const uint8_t* p = Row(y) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    void Set(int32_t x, int32_t y, TColor c) {
        uint8_t* p = Row(y) + 3 * x;
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> data_;
};

struct TPen {
    TColor Color = clBlack;
    int32_t Width = 1;  // only one-pixel pens are drawn
};

struct TBrush {
    TColor Color = clWhite;
};

class TCanvas {
public:
    explicit TCanvas(PixelBuffer* surface) : surface_(surface) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TCopyMode CopyMode = SRCCOPY;

    // Called after every operation that changed pixels (a paint box schedules a repaint).
    std::function<void()> OnChange;

    void MoveTo(int32_t x, int32_t y) {
        penX_ = x;
        penY_ = y;
    }
    // Line from the current point to (x, y) without its end pixel; the line is 8-connected,
    // so a 4-connected flood fill cannot pass it.
    void LineTo(int32_t x, int32_t y);
    int32_t PenX() const { return penX_; }
    int32_t PenY() const { return penY_; }

    void FillRect(const TRect& r);
    // Surface mode repaints every pixel of exactly `color` 4-connected to (x, y);
    // border mode repaints everything 4-connected up to pixels of `color`.
    void FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style);

    // clInvalid outside the surface.
    TColor Pixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor c);

    // Stretches source's `srcRect` onto this canvas's `destRect` (nearest pixel) and combines by
    // CopyMode. Source pixels outside the source surface leave their destination pixel unchanged.
    void CopyRect(const TRect& destRect, const TCanvas& source, const TRect& srcRect);

    PixelBuffer* Surface() const { return surface_; }
    void SetSurface(PixelBuffer* s) { surface_ = s; }

    // The device position of the surface's top-left pixel: drawing at (x, y) lands on the surface's
    // (x - X, y - Y), and what falls outside is left out as ever. A band of a large page is drawn at
    // the page's own coordinates this way, pixel for pixel as the whole page would have it.
    void SetOrigin(int32_t x, int32_t y) {
        originX_ = x;
        originY_ = y;
    }
    int32_t OriginX() const { return originX_; }
    int32_t OriginY() const { return originY_; }

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    PixelBuffer* surface_;
    int32_t penX_ = 0;
    int32_t penY_ = 0;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
};

enum class TPixelFormat { pfDevice, pf24bit };

// A bitmap owns its pixels and its canvas. Sized after PixelFormat, it is white all over.
class TBitmap {
public:
    TBitmap() : canvas_(&pixels_) {}
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetPixelFormat(TPixelFormat f) { format_ = f; }
    TPixelFormat PixelFormat() const { return format_; }
    void SetWidth(int32_t w);
    void SetHeight(int32_t h);
    void SetSize(int32_t w, int32_t h);
    int32_t Width() const { return pixels_.Width(); }
    int32_t Height() const { return pixels_.Height(); }
    // Row y from the top: 3 bytes a pixel, blue, green, red.
    uint8_t* ScanLine(int32_t y);
    const uint8_t* ScanLine(int32_t y) const;
    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }
    PixelBuffer& Pixels() { return pixels_; }
    const PixelBuffer& Pixels() const { return pixels_; }

private:
    TPixelFormat format_ = TPixelFormat::pfDevice;
    PixelBuffer pixels_;
    TCanvas canvas_;
};

}  // namespace vorinth
