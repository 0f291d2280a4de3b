#pragma once
// Tiling a page with upright and half-turned faces whose glue flaps meet on common cutting lines.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/canvas.h"
#include "base/numeric.h"
#include "base/types.h"
#include "sheet/marks.h"
#include "sheet/scale.h"

namespace vorinth {

// The five track bars: side lengths and flap width in millimetres, flap angle in degrees.
struct SheetSettings {
    int32_t SideA = 48, SideB = 48, SideC = 48, FlapWidth = 5, FlapAngleDeg = 60;
};

// The face grown outward by the flap width on every side is the lattice cell: s is its first side,
// (dx, dy) its third corner from the first; e0 and e1 how far it reaches past P0 and P1; h the face height.
struct SheetQuantities {
    Extended alpha, beta, e0, e1, s, dx, dy, h;
};

SheetQuantities ComputeSheetQuantities(const SheetSettings& settings);

// One face position visited by the layout, drawn or left out.
struct SheetFace {
    int32_t Row = 0;
    int32_t Column = 0;
    bool Turned = false;
    bool Drawn = false;
    Extended X = 0, Y = 0;  // lattice position of the column, millimetres
    TSglPoint Origin;       // sheet position handed to DrawFace
    TTriangle Vertices;     // the face after its turn, before Origin is added
};
using SheetObserver = std::function<void(const SheetFace&)>;

// Clears (0, 0, widthPx, heightPx) with the canvas's current brush, then tiles the faces; returns how many
// faces were drawn. With a scale that is not usable only the clearing happens. A face whose outline, flaps
// included, shares area with a keep-out box (millimetres from the page's top left) is left out.
int32_t DrawSheet(TCanvas& canvas, const DeviceScale& scale, int32_t widthPx, int32_t heightPx,
                  const SheetSettings& settings, const TTriangle& triangle, const TBitmap* image,
                  const TBitmap* turnedImage, const SheetObserver& observer = {},
                  const std::vector<PaperRect>& keepOut = {});

// How many faces DrawSheet would draw on a page of widthPx x heightPx, without drawing any.
int32_t CountSheetFaces(const DeviceScale& scale, int32_t widthPx, int32_t heightPx, const SheetSettings& settings,
                        const TTriangle& triangle, const std::vector<PaperRect>& keepOut = {});

// A face's outline on the page in millimetres: each corner followed by its edge's flap corners.
std::vector<PaperPoint> FaceOutline(const SheetFace& face, const SheetSettings& settings);

}  // namespace vorinth
