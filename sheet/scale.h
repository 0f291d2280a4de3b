#pragma once
// Millimetres to device pixels, and fitting the preview to the printer's page.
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

// The scale that maps the whole printable page onto the box; the box size is the one after the resize.
DeviceScale PreviewScale(int32_t boxW, int32_t boxH, int32_t pageW, int32_t pageH, float printerDpiX,
                         float printerDpiY);

}  // namespace vorinth
