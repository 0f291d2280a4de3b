#include "export/sheet_geometry.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "export/render_page.h"
#include "sheet/flap.h"

namespace vorinth {

namespace {

MmPoint OnPaper(const ExportPage& page, TSglPoint origin, TSglPoint p) {
    // The raster rounds the single-precision sum, which differs from this by far less than a pixel.
    return MmPoint{static_cast<double>(static_cast<Extended>(origin.x) + p.x + page.Margins.Left),
                   static_cast<double>(static_cast<Extended>(origin.y) + p.y + page.Margins.Top)};
}

bool Same(MmPoint a, MmPoint b) { return std::hypot(a.x - b.x, a.y - b.y) < kSamePointMm; }

}  // namespace

std::vector<MmPoint> WithoutRepeats(std::vector<MmPoint> points, bool closed) {
    std::vector<MmPoint> out;
    out.reserve(points.size());
    for (const MmPoint& p : points)
        if (out.empty() || !Same(out.back(), p)) out.push_back(p);
    while (closed && out.size() > 1 && Same(out.back(), out.front())) out.pop_back();
    return out;
}

std::vector<MmPoint> CutContourOf(const std::array<MmPoint, 3>& corners,
                                  const std::array<std::array<MmPoint, 2>, 3>& flaps, bool withFlaps) {
    std::vector<MmPoint> contour;
    for (int i = 0; i < 3; ++i) {
        const MmPoint a = corners[i], b = corners[(i + 1) % 3];
        contour.push_back(a);
        if (!withFlaps) continue;
        const MmPoint fa = flaps[i][0], fb = flaps[i][1];
        // On a short edge with a wide, flat flap the slanted sides cross before they reach the
        // flap width; the printed flap is then a bow tie, but the piece to cut ends where they meet.
        const Extended ex = static_cast<Extended>(b.x) - a.x, ey = static_cast<Extended>(b.y) - a.y;
        const Extended along = (static_cast<Extended>(fb.x) - fa.x) * ex + (static_cast<Extended>(fb.y) - fa.y) * ey;
        if (along >= 0) {
            contour.push_back(fa);
            contour.push_back(fb);
            continue;
        }
        // Where a -> fa meets b -> fb.
        const Extended dax = static_cast<Extended>(fa.x) - a.x, day = static_cast<Extended>(fa.y) - a.y;
        const Extended dbx = static_cast<Extended>(fb.x) - b.x, dby = static_cast<Extended>(fb.y) - b.y;
        const Extended t = Div(ex * dby - ey * dbx, dax * dby - day * dbx);
        contour.push_back(MmPoint{static_cast<double>(a.x + t * dax), static_cast<double>(a.y + t * day)});
    }
    // Where a flap's sides just meet at its width, its two outer corners are one point.
    return WithoutRepeats(std::move(contour), true);
}

SheetGeometry BuildSheetGeometry(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle) {
    SheetGeometry sheet{page, settings, {}};
    const Extended flapAngle = settings.FlapAngleDeg / 180.0L * Pi;
    const bool withFlaps = settings.FlapWidth > 0;
    // The layout itself decides which faces fit, so the file can never hold a face the printer leaves out.
    for (const SheetFace& f : PageFaces(page, settings, triangle)) {
        ExportFace face;
        face.Row = f.Row;
        face.Column = f.Column;
        face.Turned = f.Turned;
        for (int i = 0; i < 3; ++i) face.Corners[i] = OnPaper(page, f.Origin, f.Vertices[i]);
        for (int i = 0; i < 3; ++i) {
            const MmPoint a = face.Corners[i], b = face.Corners[(i + 1) % 3], c = face.Corners[(i + 2) % 3];
            std::array<Extended, 4> k{};
            ComputeFlapExact({a.x, a.y, b.x, b.y, c.x, c.y}, settings.FlapWidth, flapAngle, k);
            face.Flaps[i] = {MmPoint{static_cast<double>(k[0]), static_cast<double>(k[1])},
                             MmPoint{static_cast<double>(k[2]), static_cast<double>(k[3])}};
        }
        if (withFlaps)
            for (int i = 0; i < 3; ++i) face.Folds.push_back(FoldLine{face.Corners[i], face.Corners[(i + 1) % 3]});
        face.CutContour = CutContourOf(face.Corners, face.Flaps, withFlaps);
        const auto [minX, maxX] = std::minmax({face.Corners[0].x, face.Corners[1].x, face.Corners[2].x});
        const auto [minY, maxY] = std::minmax({face.Corners[0].y, face.Corners[1].y, face.Corners[2].y});
        face.ImageBox = MmRect{minX, minY, static_cast<Extended>(maxX) - minX, static_cast<Extended>(maxY) - minY};
        sheet.Faces.push_back(std::move(face));
    }
    return sheet;
}

}  // namespace vorinth
