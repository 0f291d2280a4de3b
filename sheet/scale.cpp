#include "sheet/scale.h"

#include "platform/numeric.h"

namespace vorinth {

namespace {
constexpr Extended MmPerInch = 25.4L;

int32_t MmToDev(float dpi, float mm) { return Round(static_cast<Extended>(dpi) / MmPerInch * mm); }
}  // namespace

int32_t DeviceScale::MmToDevX(float mm) const { return MmToDev(DpiX, mm); }
int32_t DeviceScale::MmToDevY(float mm) const { return MmToDev(DpiY, mm); }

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

DeviceScale PreviewScale(int32_t boxW, int32_t boxH, int32_t pageW, int32_t pageH, float printerDpiX,
                         float printerDpiY) {
    const float inchesW = Sgl(Div(pageW, printerDpiX));
    const float inchesH = Sgl(Div(pageH, printerDpiY));
    return DeviceScale{Sgl(Div(boxW, inchesW)), Sgl(Div(boxH, inchesH))};
}

}  // namespace vorinth
