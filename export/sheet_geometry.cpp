#include "export/sheet_geometry.h"

#include <algorithm>

#include "base/numeric.h"
#include "export/render_page.h"
#include "sheet/flap.h"

namespace vorinth {

namespace {

TSglPoint OnPaper(const ExportPage& page, TSglPoint origin, TSglPoint p) {
    // The raster position is Round(dpi * Sgl(origin + p)); the same single sum keeps us on it.
    const float x = Sgl(static_cast<Extended>(origin.x) + p.x), y = Sgl(static_cast<Extended>(origin.y) + p.y);
    return TSglPoint{Sgl(x + page.Margins.Left), Sgl(y + page.Margins.Top)};
}

}  // namespace

std::vector<TSglPoint> CutContourOf(const TTriangle& corners, const std::array<std::array<TSglPoint, 2>, 3>& flaps,
                                    bool withFlaps) {
    std::vector<TSglPoint> contour;
    for (int i = 0; i < 3; ++i) {
        const TSglPoint a = corners[i], b = corners[(i + 1) % 3];
        contour.push_back(a);
        if (!withFlaps) continue;
        const TSglPoint fa = flaps[i][0], fb = flaps[i][1];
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
        contour.push_back(TSglPoint{Sgl(a.x + t * dax), Sgl(a.y + t * day)});
    }
    return contour;
}

SheetGeometry BuildSheetGeometry(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle) {
    SheetGeometry sheet{page, settings, {}};
    const float flapAngle = Sgl(settings.FlapAngleDeg / 180.0L * Pi);
    const bool withFlaps = settings.FlapWidth > 0;
    // The layout itself decides which faces fit, so the file can never hold a face the printer leaves out.
    for (const SheetFace& f : PageFaces(page, settings, triangle)) {
        ExportFace face;
        face.Row = f.Row;
        face.Column = f.Column;
        face.Turned = f.Turned;
        const TTriangle& v = f.Vertices;
        for (int i = 0; i < 3; ++i) {
            face.Corners[i] = OnPaper(page, f.Origin, v[i]);
            TSglPoint a, b;
            ComputeFlap(v[i], v[(i + 1) % 3], v[(i + 2) % 3], settings.FlapWidth, flapAngle, a, b);
            face.Flaps[i] = {OnPaper(page, f.Origin, a), OnPaper(page, f.Origin, b)};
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
