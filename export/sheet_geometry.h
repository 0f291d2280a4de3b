#pragma once
// The printed sheet as vector geometry in millimetres on the paper: the very faces the layout draws
// on the printer's page, in the same places, with their flaps, cut contours and fold lines.
#include <array>
#include <cstdint>
#include <vector>

#include "base/types.h"
#include "sheet/layout.h"
#include "sheet/page.h"

namespace vorinth {

struct MmRect {
    Extended X = 0, Y = 0, Width = 0, Height = 0;
};

// Millimetres on the paper, y down, in full double precision: cutter files keep every digit.
struct MmPoint {
    double x = 0, y = 0;
    friend bool operator==(const MmPoint&, const MmPoint&) = default;
};

// Points closer than this are one: far below any cutter's step, far above rounding noise.
constexpr double kSamePointMm = 1e-4;

// The points with every one that repeats its predecessor (or, closed, the first) left out, so that
// no path holds a zero-length piece.
std::vector<MmPoint> WithoutRepeats(std::vector<MmPoint> points, bool closed);

struct FoldLine {
    MmPoint From, To;
};

struct ExportFace {
    int32_t Row = 0, Column = 0;
    bool Turned = false;
    std::array<MmPoint, 3> Corners{};               // P0, P1, P2 after the face's turn
    std::array<std::array<MmPoint, 2>, 3> Flaps{};  // outer corners of the flap on edge i, from its start
    std::vector<MmPoint> CutContour;                // closed: the last point joins the first; no crossings
    std::vector<FoldLine> Folds;                    // the edges that carry flaps
    MmRect ImageBox;                                // the face image stretched over the corners' box
};

struct SheetGeometry {
    ExportPage Page;
    SheetSettings Settings;
    std::vector<ExportFace> Faces;
};

// Every point is the layout's face origin plus the face's corner plus the page's margin, summed
// exactly, so it lies within half a device pixel of where the page raster puts it.
SheetGeometry BuildSheetGeometry(const ExportPage& page, const SheetSettings& settings, const TTriangle& triangle);

// The cut contour of one face: each edge with its flap swung out, or the bare triangle without flaps.
// A flap whose slanted sides cross is cut as the triangle up to their meeting point.
std::vector<MmPoint> CutContourOf(const std::array<MmPoint, 3>& corners,
                                  const std::array<std::array<MmPoint, 2>, 3>& flaps, bool withFlaps);

}  // namespace vorinth
