#pragma once
// Registration marks for print-then-cut: a filled square at the paper's top left and L-shaped corner
// marks at its top right and bottom left, the layout desktop cutters find with their optical sensor.
// Everything is in millimetres on the paper (not the printable area), y down, so that the print and
// the cut file put them at the same place.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/numeric.h"

namespace vorinth {

struct MarkOptions {
    Extended SizeMm = 10;   // the square's side and the length of each arm of an L
    Extended LineMm = 0.5;  // the width of an L's arms
    Extended InsetMm = 10;  // from the paper's edges to the marks' outer sides
    friend bool operator==(const MarkOptions&, const MarkOptions&) = default;
};

// What each option may be. The line must also leave an L its corner: at most half the size.
inline constexpr Extended kMarkSizeMin = 3, kMarkSizeMax = 30;
inline constexpr Extended kMarkLineMin = 0.1L, kMarkLineMax = 3;
inline constexpr Extended kMarkInsetMin = 0, kMarkInsetMax = 50;
// Room kept free of print around each mark, so that the sensor sees the mark alone.
inline constexpr Extended kMarkClearanceMm = 3;
// With marks, how far a face's image reaches past a cut edge that has no flap: a misregistration of
// that size then shows pattern, not paper.
inline constexpr Extended kMarkBleedMm = 1;
// How far the bleed is drawn: a little further, so that the pixels along its edge are pattern too.
inline constexpr Extended kMarkBleedReachMm = kMarkBleedMm + 0.2L;

struct PaperPoint {
    double x = 0, y = 0;
};

// An axis-parallel box on the paper.
struct PaperRect {
    Extended X = 0, Y = 0, Width = 0, Height = 0;
    friend bool operator==(const PaperRect&, const PaperRect&) = default;
};

enum class MarkCorner { TopLeft, TopRight, BottomLeft };

// One mark as a closed outline to fill (4 points for the square, 6 for an L), and the same area as the
// boxes a raster fills (one for the square, an L's two arms).
struct RegistrationMark {
    MarkCorner Corner = MarkCorner::TopLeft;
    std::vector<PaperPoint> Outline;
    std::vector<PaperRect> Bars;
};

// The three marks on a paper of the given size, the square first.
std::array<RegistrationMark, 3> MarksOnPaper(const MarkOptions& options, Extended paperWidth, Extended paperHeight);

// The corner zones nothing else may touch: from each marked paper corner to the mark's inner sides and
// kMarkClearanceMm beyond.
std::array<PaperRect, 3> MarkKeepOut(const MarkOptions& options, Extended paperWidth, Extended paperHeight);

// Why the marks cannot go on this paper: an option out of its range, marks that reach past the printable
// area (the margins are the printable area's distance from each paper edge), or corner zones that meet.
struct MarkProblem {
    enum Kind { Size, Line, Inset, Margin, Paper } What;
    Extended Least = 0;  // for Margin: the least inset the printer's margins allow
};
std::optional<MarkProblem> CheckMarks(const MarkOptions& options, Extended paperWidth, Extended paperHeight,
                                      Extended left, Extended top, Extended right, Extended bottom);

// Whether the closed polygon and the box share any area (touching edges do not count).
bool PolygonTouchesRect(const std::vector<PaperPoint>& polygon, const PaperRect& rect);

}  // namespace vorinth
