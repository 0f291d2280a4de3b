#pragma once
// Millimetres to device pixels, and fitting the preview to the printer's page.
#include <climits>
#include <cstdint>

namespace vorinth {

// Device pixels per inch of the surface being drawn on.
struct DeviceScale {
    float DpiX = 0;
    float DpiY = 0;
    int32_t MmToDevX(float mm) const;
    int32_t MmToDevY(float mm) const;
    // A zero scale maps every length to 0 pixels, so no layout loop would ever end.
    bool Usable() const { return DpiX > 0 && DpiY > 0; }
};

// Change of the window's client size that gives the preview box the page's proportions.
struct ClientResize {
    int32_t dWidth = 0;
    int32_t dHeight = 0;
};

ClientResize CalibrationResize(int32_t boxW, int32_t boxH, int32_t pageW, int32_t pageH);

// What the window's client area may take: no smaller than its controls need, no larger than its screen.
struct ClientLimits {
    int32_t MinW = 0, MinH = 0, MaxW = INT32_MAX, MaxH = INT32_MAX;
};

// The same resize kept within limits. Where the page's proportions would take the client area below
// its minimum, the other dimension grows instead; where even that cannot be had, the size stays
// within limits and the preview is stretched.
ClientResize CalibrationResizeWithin(int32_t boxW, int32_t boxH, int32_t clientW, int32_t clientH, int32_t pageW,
                                     int32_t pageH, const ClientLimits& limits);

// The scale that maps the whole printable page onto the box; the box size is the one after the resize.
DeviceScale PreviewScale(int32_t boxW, int32_t boxH, int32_t pageW, int32_t pageH, float printerDpiX,
                         float printerDpiY);

}  // namespace vorinth
