#pragma once
// The sheet as a DXF cut file, for the cutter programs that import DXF and not SVG: millimetres
// ($INSUNITS 4), the paper's bottom-left corner at the origin, layer CUT with a polyline per cut path
// (closed where the path is) and layer FOLD with the fold lines.
#include <string>

#include "export/cut_paths.h"
#include "export/sheet_geometry.h"

namespace vorinth {

std::string WriteDxf(const SheetGeometry& sheet, CutMode cut = CutMode::PerFace);

}  // namespace vorinth
