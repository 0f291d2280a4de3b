#pragma once
// The labels of a kit's sheets as a reader meets them: numbers that cannot be read upside down by
// mistake, seams that say which piece their other side is on, and letters and sheet numbers placed
// where nothing else is printed. Every writer keeps its ink inside KitLabelBox.
#include <array>
#include <string>
#include <string_view>

#include "polyhedra/kit.h"

namespace vorinth {

// Between a seam's number and the letter of the piece its other side is on: "12·C".
inline constexpr std::string_view kOtherPieceSeparator = "\xC2\xB7";

// Whether `number` turned half round reads as another number: 6 and 9, 16 and 91, 68 and 89; not 69,
// 88 or 10 (which would read "01").
bool TurnAmbiguous(std::string_view number);

// The seam number a seam label starts with, and the other piece's letter after the separator, if any.
struct SeamText {
    std::string Number, OtherPiece;
};
SeamText SplitSeamText(std::string_view text);

// How far one character advances, in digit heights: at least what any writer's font takes.
Extended KitCharAdvance(char32_t c);
// The text's width at digit height `height`, mm; the separator counts as one character.
Extended KitTextWidth(std::string_view text, Extended height);

// Where a label's ink may go, its halo and mark included: corners in order round the box, mm on the page.
std::array<KitPoint, 4> KitLabelBox(const KitLabel& label);

// The ink of the mark under a turn-ambiguous number: a bar below the baseline, as a line from, to, and
// its stroke width (mm).
inline constexpr Extended kMarkHaloMm = 0.2L;  // the mark's halo, wider than its stroke by this
struct KitMarkLine {
    KitPoint From, To;
    Extended Width = 0;
};
KitMarkLine KitMarkOf(const KitLabel& label);

// Whether two convex polygons, or a polygon and a segment (two points), share a point.
bool ConvexOverlap(const KitPoint* a, size_t na, const KitPoint* b, size_t nb);

// Names the other piece on each seam that joins two, marks the turn-ambiguous numbers, and moves
// each piece letter and sheet number to a place clear of faces' numbers, folds and each other.
void FinishKitLabels(Kit& kit);

}  // namespace vorinth
