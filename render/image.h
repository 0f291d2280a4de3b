#pragma once
// The raster canvas and its colours as Qt sees them.
#include <QColor>
#include <QImage>

#include "base/canvas.h"
#include "base/types.h"

namespace vorinth {

QImage ImageOf(const PixelBuffer& pixels);  // shares the pixels, no copy

// Windows colour layout <-> Qt.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

}  // namespace vorinth
