/*
 * Wraps canvas pixels as a Qt image and converts colours both ways.
 */
#include "render/image.h"

namespace vorinth {

// The pixels must outlive the returned image; FaceTextureOf takes a copy.
QImage ImageOf(const PixelBuffer& pixels) {
    return QImage(pixels.Data(), pixels.Width(), pixels.Height(), pixels.Stride(), QImage::Format_BGR888);
}

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor FromQColor(const QColor& c) {
    // The colour's alpha is dropped here.
    return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

}  // namespace vorinth
