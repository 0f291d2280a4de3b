#pragma once
// The sheet as an SVG cut file: the paper at true size in millimetres, with Inkscape layers for
// what prints, what a cutting machine cuts and where the paper folds.
#include <string>

#include "base/canvas.h"
#include "export/cut_paths.h"
#include "export/sheet_geometry.h"

namespace vorinth {

struct SvgStyle {
    const char* CutColor = "#ff0000";
    const char* FoldColor = "#0000ff";
    double PrintStrokeMm = 0.05;  // about a printer pixel, like the printed lines
    double CutStrokeMm = 0.025;   // a hairline, as laser cutters expect
    double FoldStrokeMm = 0.2;
    const char* FoldDash = "1.5,1";
    const char* ScoreColor = "#00a000";
};

// The document. With a face image, every face of the print layer shows it clipped to its triangle,
// half-turned on the turned faces, embedded once as PNG. The cut layer holds a closed contour per face,
// or with CutMode::Once every cutting line once.
std::string WriteSvg(const SheetGeometry& sheet, const TBitmap* faceImage, const SvgStyle& style = {},
                     CutMode cut = CutMode::PerFace, const CutFileOptions& options = {});

// The page's registration marks as a layer "Marks" of filled outlines; nothing without marks.
std::string SvgMarksLayer(const ExportPage& page);

}  // namespace vorinth
