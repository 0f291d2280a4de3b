#pragma once
// What a cutting machine cuts: either every face's own closed contour (which some cutter programs
// need, as they close every open path), or every cutting line of the sheet exactly once.
#include <vector>

#include "base/types.h"
#include "export/sheet_geometry.h"

namespace vorinth {

enum class CutMode {
    PerFace,  // one closed contour per face; lines shared by neighbours are cut twice
    Once,     // every line once, joined into as few paths as it allows, in a short blade travel
};

struct CutPath {
    std::vector<MmPoint> Points;  // millimetres on the paper
    bool Closed = false;          // the last point joins the first
};

std::vector<CutPath> CutPathsOf(const SheetGeometry& sheet, CutMode mode);

// What a cut file holds besides the cut: with CutOnly nothing printed and no dashed folds (a file
// imported whole then cuts only what should be cut); with Score the folds again on a layer of their
// own as plain solid lines, for machines that score or perforate.
struct CutFileOptions {
    bool CutOnly = false;
    bool Score = false;
};

// The sheet's cutting lines with every shared piece merged: straight pieces, none overlapping
// another, meeting only at their ends. Points closer than `tolerance` mm count as one.
struct CutLine {
    MmPoint From, To;
};
std::vector<CutLine> MergedCutLines(const SheetGeometry& sheet, double tolerance = 2e-3);

// Joins lines into as few paths as their junctions allow (a graph's Euler trails) and orders them,
// each from the end nearest where the last one stopped, starting at the paper's corner.
std::vector<CutPath> JoinCutLines(const std::vector<CutLine>& lines, double tolerance = 2e-3);

// The same two steps done literally, in quadratic time: the oracle the fast ones are checked
// against. They give the same lines, and paths of the same count and length.
std::vector<CutLine> MergedCutLinesLiteral(const SheetGeometry& sheet, double tolerance = 2e-3);
std::vector<CutPath> JoinCutLinesLiteral(const std::vector<CutLine>& lines, double tolerance = 2e-3);

// The page's registration marks as closed outlines on the paper, for a cut file's layer of their own;
// none without marks.
std::vector<CutPath> MarkPaths(const ExportPage& page);

// Length in mm, and how far the blade moves between paths (from the paper's corner).
double CutLength(const std::vector<CutPath>& paths);
double TravelLength(const std::vector<CutPath>& paths);

}  // namespace vorinth
