/*
 * Converts millimetres to device pixels and finds the window size at which the preview box has the
 * page's proportions. CalibrationResize shrinks one side of the box, and CalibrationResizeWithin
 * applies that change to the client size and corrects it against the limits. PreviewScale then
 * takes the resized box.
 */
#include "sheet/scale.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/units.h"

namespace vorinth {

namespace {

int32_t MmToDev(float dpi, float mm) { return Round(static_cast<Extended>(dpi) / kMmPerInch * mm); }
}  // namespace

int32_t DeviceScale::MmToDevX(float mm) const { return MmToDev(DpiX, mm); }
int32_t DeviceScale::MmToDevY(float mm) const { return MmToDev(DpiY, mm); }

// The side with the larger box-to-page ratio is cut: a 400 x 400 box for a 200 x 400 page has
// ratios 2 and 1, so its width drops to 200 and dWidth is -200.
ClientResize CalibrationResize(int32_t boxW, int32_t boxH, int32_t pageW, int32_t pageH) {
    const Extended rW = Div(boxW, pageW);
    const Extended rH = Div(boxH, pageH);
    ClientResize r;
    if (rW >= rH) {
        const int32_t newW = Round(Div(boxH, pageH) * pageW);
        r.dWidth = -(boxW - newW);
    } else {
        const int32_t newH = Round(Div(boxW, pageW) * pageH);
        r.dHeight = -(boxH - newH);
    }
    return r;
}

ClientResize CalibrationResizeWithin(int32_t boxW, int32_t boxH, int32_t clientW, int32_t clientH, int32_t pageW,
                                     int32_t pageH, const ClientLimits& limits) {
    const ClientResize r = CalibrationResize(boxW, boxH, pageW, pageH);
    int64_t w = static_cast<int64_t>(clientW) + r.dWidth, h = static_cast<int64_t>(clientH) + r.dHeight;
    if (h < limits.MinH) {
        h = limits.MinH;
        // The box is taken to grow pixel for pixel with the client area, so the width can be
        // derived again from the height that the minimum forces.
        const int64_t newBoxH = boxH + (h - clientH);
        w = clientW + (Round(Div(newBoxH, pageH) * pageW) - boxW);
    } else if (w < limits.MinW) {
        w = limits.MinW;
        const int64_t newBoxW = boxW + (w - clientW);
        h = clientH + (Round(Div(newBoxW, pageW) * pageH) - boxH);
    }
    // The inner std::max keeps the bounds in order, as std::clamp requires; where they conflict,
    // the minimum wins.
    w = std::clamp<int64_t>(w, limits.MinW, std::max(limits.MinW, limits.MaxW));
    h = std::clamp<int64_t>(h, limits.MinH, std::max(limits.MinH, limits.MaxH));
    return ClientResize{static_cast<int32_t>(w - clientW), static_cast<int32_t>(h - clientH)};
}

DeviceScale PreviewScale(int32_t boxW, int32_t boxH, int32_t pageW, int32_t pageH, float printerDpiX,
                         float printerDpiY) {
    // A page 4800 pixels wide at 600 dpi is 8 inches, so a 400 pixel box gets 50 dpi.
    const float inchesW = Sgl(Div(pageW, printerDpiX));
    const float inchesH = Sgl(Div(pageH, printerDpiY));
    return DeviceScale{Sgl(Div(boxW, inchesW)), Sgl(Div(boxH, inchesH))};
}

}  // namespace vorinth
