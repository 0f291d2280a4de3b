#include "render/image.h"

namespace vorinth {

QImage ImageOf(const PixelBuffer& pixels) {
    return QImage(pixels.Data(), pixels.Width(), pixels.Height(), pixels.Stride(), QImage::Format_BGR888);
}

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace vorinth
