#include "kaleidoscope/face_image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorinth {

namespace {

constexpr Extended TwoPi = 2 * Pi;

void CheckPattern(const PatternView& p) {
    if (p.W < 0 || p.H < 0) throw std::invalid_argument("negative grid size");
    if (p.Grid.size() < static_cast<size_t>(p.W) * static_cast<size_t>(p.H))
        throw std::invalid_argument("grid smaller than its size");
}

// States past the palette's end (left over after the colour count was lowered) take its last colour.
const TColor* CellColour(const PatternView& p, int32_t cell) {
    if (p.Palette.empty()) return nullptr;
    const size_t state = std::min<size_t>(p.Grid[cell], p.Palette.size() - 1);
    return &p.Palette[state];
}

void WritePixel(uint8_t* line, int32_t x, TColor c) {
    line[3 * x] = (c >> 16) & 255;
    line[3 * x + 1] = (c >> 8) & 255;
    line[3 * x + 2] = c & 255;
}

void SizeBitmap(TBitmap& bmp, int32_t w, int32_t h) {
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetWidth(w);
    bmp.SetHeight(h);
}

}  // namespace

FaceGeometry ComputeFaceGeometry(const TTriangle& t, int32_t w, int32_t W, int32_t H) {
    if (w < 0) throw std::invalid_argument("negative image width");
    FaceGeometry g;
    g.Alpha = std::atan2(Extended(H), Extended(W));
    Extended minX = t[0].x, maxX = t[0].x, minY = t[0].y, maxY = t[0].y;
    for (const TSglPoint& p : t) {
        if (minX > p.x) minX = p.x;
        if (maxX < p.x) maxX = p.x;
        if (minY > p.y) minY = p.y;
        if (maxY < p.y) maxY = p.y;
    }
    for (int i = 0; i < 3; ++i) g.Scaled[i] = SglPoint(t[i].x - minX, t[i].y - minY);
    const Extended s = Div(w, maxX - minX);
    g.Height = Round((maxY - minY) * s);
    for (TSglPoint& q : g.Scaled) q = SglPoint(s * q.x, s * q.y);
    TriangleCentroid(g.Scaled, g.Cx, g.Cy);
    VertexAngles(g.Scaled, g.Angles);
    // One fraction carried through all calls: a direction that finds no sector repeats the last.
    Extended frac = 0;
    for (int32_t i = 0; i < RayCount; ++i) {
        TRayEntry& e = g.Rays[i];
        RayToEdge(g.Scaled, g.Angles, g.Cx, g.Cy, i * TwoPi / 1999, e.Sector, e.Dist, frac);
        e.Frac = frac;
    }
    return g;
}

int32_t PixelCell(const FaceGeometry& g, int32_t W, int32_t H, int32_t x, int32_t y) {
    const Extended dx = x - g.Cx, dy = y - g.Cy;
    Extended theta = std::atan2(dy, dx);
    if (theta < 0) theta += TwoPi;
    const int32_t k = std::min(Round(theta / TwoPi * RayCount), RayCount - 1);
    const TRayEntry& e = g.Rays[k];
    const Extended r = std::sqrt(dy * dy + dx * dx);
    if (r >= e.Dist || r <= 0) return -1;
    const Extended f = e.Sector % 2 == 1 ? 1 - e.Frac : e.Frac;
    const Extended phi = g.Alpha * f;
    const Extended rho = (W / std::cos(phi)) * r / e.Dist;
    const int32_t col = Round(std::cos(phi) * rho), row = Round(std::sin(phi) * rho);
    if (col < 0 || col >= W || row < 0 || row >= H) return -1;
    return col + row * W;
}

void MakeFaceImageLiteral(const TTriangle& faceTriangle, const PatternView& pattern, TBitmap& bmp, int32_t w) {
    CheckPattern(pattern);
    const FaceGeometry g = ComputeFaceGeometry(faceTriangle, w, pattern.W, pattern.H);
    SizeBitmap(bmp, w, g.Height);
    for (int32_t y = 0; y < g.Height; ++y) {
        uint8_t* line = bmp.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t cell = PixelCell(g, pattern.W, pattern.H, x, y);
            if (cell < 0) continue;
            if (const TColor* c = CellColour(pattern, cell)) WritePixel(line, x, *c);
        }
    }
}

void FaceImageRenderer::SetTriangle(std::span<const TSglPoint> tri) {
    std::copy_n(tri.begin(), 3, triangle_.begin());
    mapValid_ = false;
}

void FaceImageRenderer::BuildMap(int32_t w, int32_t W, int32_t H) {
    mapValid_ = false;
    const FaceGeometry g = ComputeFaceGeometry(triangle_, w, W, H);
    runs_.clear();
    cells_.clear();
    for (int32_t y = 0; y < g.Height; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t cell = PixelCell(g, W, H, x, y);
            if (cell < 0) continue;
            if (runs_.empty() || runs_.back().Y != y || runs_.back().X1 != x) runs_.push_back({y, x, x});
            ++runs_.back().X1;
            cells_.push_back(cell);
        }
    mapW_ = w;
    mapH_ = g.Height;
    gridW_ = W;
    gridH_ = H;
    mapValid_ = true;
}

void FaceImageRenderer::MakeFaceImage(const PatternView& pattern, TBitmap& bmp, int32_t w) {
    CheckPattern(pattern);
    if (!mapValid_ || w != mapW_ || pattern.W != gridW_ || pattern.H != gridH_) BuildMap(w, pattern.W, pattern.H);
    SizeBitmap(bmp, w, mapH_);
    if (pattern.Palette.empty()) return;
    const size_t last = pattern.Palette.size() - 1;
    const uint16_t* grid = pattern.Grid.data();
    const TColor* palette = pattern.Palette.data();
    const int32_t* cell = cells_.data();
    for (const Run& run : runs_) {
        uint8_t* line = bmp.ScanLine(run.Y);
        for (int32_t x = run.X0; x < run.X1; ++x, ++cell) WritePixel(line, x, palette[std::min<size_t>(grid[*cell], last)]);
    }
}

}  // namespace vorinth
