#pragma once
// Cut files in DXF, for the cutter programs that import DXF and not SVG: millimetres ($INSUNITS 4),
// the paper's bottom-left corner at the origin, coordinates in full double precision. R2000 by
// default; R12 (AC1009, POLYLINE and VERTEX entities) for old cutter software.
#include <string>
#include <vector>

#include "export/cut_paths.h"
#include "export/sheet_geometry.h"

namespace vorinth {

enum class DxfVersion { R2000, R12 };

// One layer of the drawing. Paths are millimetres on the paper, y down as everywhere else in the
// program; a layer of lines writes every piece as its own LINE, any other a polyline per path.
struct DxfLayer {
    std::string Name;
    int Color = 7;  // AutoCAD's colour index
    bool Dashed = false;
    bool Lines = false;
    std::vector<CutPath> Paths;
};

struct DxfDrawing {
    double PaperWidth = 0, PaperHeight = 0;
    std::vector<DxfLayer> Layers;
};

std::string WriteDxf(const DxfDrawing& drawing, DxfVersion version = DxfVersion::R2000);

// The sheet: layer CUT with a polyline per cut path (closed where the path is) and layer FOLD
// with the fold lines (none when cut only), and SCORE with them again as solid lines when asked.
std::string WriteDxf(const SheetGeometry& sheet, CutMode cut = CutMode::PerFace, DxfVersion version = DxfVersion::R2000,
                     const CutFileOptions& options = {});

// The layers a cut file's folds go on: FOLD (dashed) unless cut only, SCORE (solid) with Score.
std::vector<DxfLayer> FoldLayers(const std::vector<CutPath>& folds, const CutFileOptions& options);

// Layer MARKS: the page's registration marks as closed outlines, where the print has them.
DxfLayer DxfMarksLayer(const ExportPage& page);

}  // namespace vorinth
