#pragma once
// Kits: a solid unfolded into nets of faces (pieces), with one glue flap and a shared number on
// every seam, packed onto as few sheets of paper as the printable area allows.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "polyhedra/solids.h"
#include "sheet/layout.h"
#include "sheet/page.h"

namespace vorinth {

// Millimetres on the paper, y down, as on the printed page.
struct KitPoint {
    Extended x = 0, y = 0;
};

struct KitFace {
    int32_t SolidFace = 0;              // index into the solid's Corners
    int32_t Piece = 0;                  // index into the sheet's Pieces
    bool Mirrored = false;              // printed as the triangle's mirror image
    std::array<KitPoint, 3> Corners{};  // where P0, P1, P2 lie on the paper
    std::array<int32_t, 3> Seams{};     // the seam number on edge i (Pi -> Pi+1); 0 where the piece folds
};

struct KitFlap {
    int32_t Seam = 0;
    int32_t Face = 0, Edge = 0;     // the sheet's face and the edge the flap hangs on
    std::vector<KitPoint> Outline;  // from one end of the edge round the flap to the other: 3 or 4 points
    bool Trimmed = false;           // smaller than the flap controls ask, to keep clear of its neighbours
};

struct KitLine {
    KitPoint From, To;
};

enum class KitLabelKind { Seam, Piece, Sheet };

struct KitLabel {
    KitLabelKind Kind = KitLabelKind::Seam;
    std::string Text;
    int32_t Face = -1;    // the sheet's face it is printed in (seam numbers and letters)
    KitPoint Centre;      // the middle of the text's box
    Extended Angle = 0;   // the baseline's direction in radians on the y-down page; 0 reads left to right
    Extended Height = 0;  // height of a digit or capital letter, mm
    bool Marked = false;  // a bar under the baseline: turned half round, the number reads as another
};

struct KitPiece {
    std::string Letter;
    std::vector<int32_t> Faces;     // indices into the sheet's Faces
    std::vector<KitPoint> Outline;  // the cut contour, flaps included; closed, turning as P0 -> P1 -> P2 does
};

struct KitSheet {
    std::vector<KitFace> Faces;
    std::vector<KitFlap> Flaps;
    std::vector<KitPiece> Pieces;
    std::vector<KitLine> Folds;  // hinges between the faces of a piece, and every flap's hinge
    std::vector<KitLabel> Labels;
};

struct Kit {
    ExportPage Area;
    SheetSettings Settings;
    int32_t Seams = 0, Pieces = 0;
    std::vector<KitSheet> Sheets;
};

// Digit height of the seam numbers and the sheet's place, and of the piece letters, in mm.
constexpr Extended kSeamNumberHeight = 3.0L;
constexpr Extended kPieceLetterHeight = 5.0L;

// A kit that cannot be made on this paper: one face with its flaps is larger than the printable area.
class KitError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Room between pieces on a sheet, so that each is cut on its own line, in mm.
constexpr Extended kPieceGap = 2;

// How the kit looks for its unfolding. Growing trees alone is the older, quicker search, kept to
// compare against.
enum class KitSearch { TreesOnly, TreesAndIslands };

// The kit of `solid` for the triangle and flaps of `settings`: fewest pieces, then fewest sheets.
// Deterministic. Throws KitError.
Kit BuildKit(const Polyhedron& solid, const SheetSettings& settings, const ExportPage& area,
             KitSearch search = KitSearch::TreesAndIslands);

// Whether one face with flaps on all three edges fits the printable area, turned as best suits.
bool FaceFitsArea(const SheetSettings& settings, const ExportPage& area);

// Where each face of the solid went: sheet and index into that sheet's Faces.
struct KitFacePlace {
    int32_t Sheet = -1, Face = -1;
};
std::vector<KitFacePlace> PlacesOfSolidFaces(const Kit& kit, int32_t solidFaces);

// A kit shown on its solid: each face's piece (its tint) and the seam number on each of its edges
// (0 where the piece folds), by the solid's face.
struct KitOverlay {
    std::vector<int32_t> PieceOf;
    std::vector<std::array<int32_t, 3>> Seams;
    std::vector<std::string> Letters;  // by piece, pieces numbered across the sheets
};
KitOverlay OverlayOf(const Kit& kit, int32_t solidFaces);

// "A" .. "Z", "AA", "AB", ...
std::string PieceLetter(int32_t index);

}  // namespace vorinth
