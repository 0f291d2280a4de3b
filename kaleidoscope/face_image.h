#pragma once
// The face image: the automaton grid mapped into the triangle as a six-fold kaleidoscope. Every
// sector of the triangle shows the same wedge of the grid, mirrored in every other sector.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/canvas.h"
#include "base/types.h"
#include "kaleidoscope/plane_geometry.h"

namespace vorinth {

// What the renderer reads from the generator; it never owns the grid or the palette.
// Grid holds W x H states, cell (col, row) at col + row * W.
struct PatternView {
    int32_t W = 0;
    int32_t H = 0;
    std::span<const uint16_t> Grid;
    std::span<const TColor> Palette;
};

constexpr int32_t RayCount = 2000;
using TRayTable = std::array<TRayEntry, RayCount>;

// Everything about an image of width w that does not depend on the cells' states.
struct FaceGeometry {
    Extended Alpha = 0;  // opening angle of the grid wedge
    TTriangle Scaled{};  // the triangle in pixels, spanning x from 0 to w
    Extended Cx = 0;
    Extended Cy = 0;
    int32_t Height = 0;
    TSectorAngles Angles{};
    TRayTable Rays{};
};

// Throws FloatError for a triangle of no width or one the ray lookup cannot handle, and
// std::invalid_argument for a negative width or grid size.
FaceGeometry ComputeFaceGeometry(const TTriangle& faceTriangle, int32_t w, int32_t W, int32_t H);

// The grid cell (col + row * W) that pixel (x, y) shows, or -1 when it stays white.
int32_t PixelCell(const FaceGeometry& g, int32_t W, int32_t H, int32_t x, int32_t y);

// PixelCell for every pixel of a w x g.Height image, row by row, with the same results. Works in
// double precision and hands the rare pixel that lies too close to a rounding or table boundary
// for double to decide to PixelCell itself.
std::vector<int32_t> PixelCells(const FaceGeometry& g, int32_t W, int32_t H, int32_t w);

// Which of the pixels that show no cell take the colour of the nearest one that does.
enum class FaceFill {
    None,      // all stay as the bitmap held them: the image as designed
    Triangle,  // those whose pixel touches the triangle: no white specks along its edges
    Box,       // every pixel of the image, so a face drawn from it on paper has no white seam
};

// The literal per-pixel algorithm: sets bmp to 24 bits, width w, height from the triangle, and
// writes every pixel that shows a cell, then those the fill colours; the others keep what the
// bitmap held (white when fresh). A failing call leaves the bitmap as it was.
void MakeFaceImageLiteral(const TTriangle& faceTriangle, const PatternView& pattern, TBitmap& bmp, int32_t w,
                          FaceFill fill = FaceFill::None);

// Same pixels as MakeFaceImageLiteral with the same fill, bit for bit. The pixel-to-cell map and the
// fill depend only on the triangle, w, W and H, so they are computed once and each new generation
// only looks up colours.
class FaceImageRenderer {
public:
    void SetTriangle(std::span<const TSglPoint> tri);  // the first three points; drops the map
    const TTriangle& Triangle() const { return triangle_; }
    void SetFill(FaceFill fill);  // drops the map
    void MakeFaceImage(const PatternView& pattern, TBitmap& bmp, int32_t w);

private:
    // A stretch of neighbouring pixels of one row that all show cells.
    struct Run {
        int32_t Y;
        int32_t X0;
        int32_t X1;  // exclusive
    };

    void BuildMap(int32_t w, int32_t W, int32_t H);

    TTriangle triangle_{};
    bool mapValid_ = false;
    int32_t mapW_ = 0;  // image width the map was made for
    int32_t mapH_ = 0;  // image height
    int32_t gridW_ = 0;
    int32_t gridH_ = 0;
    std::vector<Run> runs_;
    std::vector<int32_t> cells_;  // the cell of every pixel of every run, in run order
    FaceFill fill_ = FaceFill::None;
    // The pixels the fill colours: each with the cell of its nearest pixel that shows one.
    std::vector<std::pair<int32_t, int32_t>> filled_;  // pixel (x + y * w), cell
};

// For every pixel of a w-wide image whose cell is negative and which is wanted, the cell of the
// nearest pixel (in steps to any of the eight neighbours, through wanted pixels) that has one; -1
// for every other pixel.
std::vector<int32_t> NearestCellsOf(const std::vector<int32_t>& cells, int32_t w, const std::vector<bool>& wanted);

// The fill of a w-wide map of cells (as PixelCells gives them for the triangle `scaled`, in
// pixels): for every pixel the fill colours, the cell it takes; -1 for every other pixel. Asks
// every pixel whether it is wanted and searches from every pixel with a cell.
std::vector<int32_t> FillCellsLiteral(const TTriangle& scaled, const std::vector<int32_t>& cells, int32_t w,
                                      FaceFill fill);

// The same fill as (pixel, cell) pairs in no particular order, the pixel as x + y * w. For the triangle's
// fill it visits only the few pixels along the edges, so a new triangle costs little more than its map.
std::vector<std::pair<int32_t, int32_t>> FillCells(const TTriangle& scaled, std::span<const int32_t> cells, int32_t w,
                                                   FaceFill fill);

}  // namespace vorinth
