#include "kaleidoscope/face_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace vorinth {

namespace {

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
    line[3 * x] = GetBValue(c);
    line[3 * x + 1] = GetGValue(c);
    line[3 * x + 2] = GetRValue(c);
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

namespace {

// PixelCells redoes PixelCell's extended arithmetic in double. Every double quantity it decides
// on lies within 1e-14 of its extended counterpart, relative to the size of the quantities
// involved: a handful of roundings at 2^-53 each, against which the extended ones (2^-64) and
// the errors of atan2l and sqrtl are smaller still. A decision is taken in double only when it
// clears the boundary where it would flip by kMargin, relatively, 10^5 times that error; the
// pixels that do not are handed to PixelCell. They are a few in a million.
constexpr double kMargin = 1e-9;
constexpr int32_t kUndecided = -2;

// Table entry j serves the directions whose index rounds to j: between the boundary rays at
// (j - 1/2) and (j + 1/2) table steps, except that entry 0 starts at direction 0 and entry 1999
// reaches round to 2pi. Each ray as its unit vector.
struct EntryBounds {
    std::array<double, RayCount + 1> cos, sin;  // boundary j is entry j's lower, entry j - 1's upper
    EntryBounds() {
        for (int32_t j = 0; j <= RayCount; ++j) {
            const Extended a = j == 0 || j == RayCount ? 0 : (j - 0.5L) * TwoPi / RayCount;
            cos[j] = static_cast<double>(std::cos(a));
            sin[j] = static_cast<double>(std::sin(a));
        }
    }
};

struct EntryScales {
    std::array<double, RayCount> inner, outer;      // Dist shrunk and grown by the margin
    std::array<double, RayCount> colPerR, rowPerR;  // col and row before rounding, over R
};

// False where some entry would make PixelCell fail or leave the ranges the margins assume.
bool MakeEntryScales(const FaceGeometry& g, int32_t W, EntryScales& s) {
    for (int32_t j = 0; j < RayCount; ++j) {
        const TRayEntry& e = g.Rays[j];
        if (!std::isfinite(e.Dist) || !(e.Dist > 0) || !std::isfinite(e.Frac)) return false;
        const Extended f = e.Sector % 2 == 1 ? 1 - e.Frac : e.Frac;
        const Extended phi = g.Alpha * f;
        const Extended c = std::cos(phi);
        const Extended toSide = W / c;
        s.colPerR[j] = static_cast<double>(c * toSide / e.Dist);
        s.rowPerR[j] = static_cast<double>(std::sin(phi) * toSide / e.Dist);
        if (!std::isfinite(s.colPerR[j]) || !std::isfinite(s.rowPerR[j])) return false;
        const double dist = static_cast<double>(e.Dist);
        s.inner[j] = dist * (1 - kMargin);
        s.outer[j] = dist * (1 + kMargin);
    }
    return true;
}

// The entry whose directions hold (dx, dy) by more than the margin m (relative to the radius
// r), or -1. Along a row the direction turns one way, so the search walks on from the last
// entry; only a direction a quarter turn or more away from it is looked up afresh.
int32_t FindEntry(const EntryBounds& b, double dx, double dy, double m, int32_t j) {
    bool guessed = false;
    for (int32_t steps = 0; steps <= RayCount; ++steps) {
        if (j < 0) {
            if (guessed) return -1;
            guessed = true;
            double theta = std::atan2(dy, dx);
            if (theta < 0) theta += 2 * std::numbers::pi;
            // theta is not negative here: adding a half and truncating rounds to nearest, as the table was
            // made. NOLINTNEXTLINE(bugprone-incorrect-roundings)
            j = std::min(static_cast<int32_t>(theta * (RayCount / (2 * std::numbers::pi)) + 0.5), RayCount - 1);
        }
        // r cos and r sin of the angles from the lower and upper boundary rays to the pixel.
        const double along = b.cos[j] * dx + b.sin[j] * dy;
        const double pastLower = b.cos[j] * dy - b.sin[j] * dx;
        const double pastUpper = b.cos[j + 1] * dy - b.sin[j + 1] * dx;
        // Within a quarter turn of the lower boundary, the signs of the sines order the angles.
        if (!(along > m)) {
            j = -1;
            continue;
        }
        if (pastLower > m && pastUpper < -m) return j;
        if (pastUpper > m) j = j + 1 == RayCount ? 0 : j + 1;
        else if (pastLower < -m) j = j == 0 ? RayCount - 1 : j - 1;
        else return -1;
    }
    return -1;
}

// Round(v) into n when v is clearly away from a half; false when too close to call or too large.
// Casts in place of floor and nearbyint, which are library calls on the baseline instruction set.
bool RoundClear(double v, int32_t& n) {
    if (!(std::fabs(v) < 1e9)) return false;
    const double h = v + 0.5;  // off by at most half an ulp of v, well inside the margin
    auto f = static_cast<int64_t>(h);
    f -= h < static_cast<double>(f);
    const double part = h - static_cast<double>(f), m = kMargin * (1 + std::fabs(v));
    if (part <= m || part >= 1 - m) return false;
    n = static_cast<int32_t>(f);
    return true;
}

int32_t DecideCell(const EntryScales& s, int32_t W, int32_t H, int32_t j, double r) {
    if (r >= s.outer[j]) return -1;
    if (r > s.inner[j]) return kUndecided;
    int32_t col = 0, row = 0;
    if (!RoundClear(r * s.colPerR[j], col) || !RoundClear(r * s.rowPerR[j], row)) return kUndecided;
    if (col < 0 || col >= W || row < 0 || row >= H) return -1;
    return col + row * W;
}

}  // namespace

std::vector<int32_t> PixelCells(const FaceGeometry& g, int32_t W, int32_t H, int32_t w) {
    std::vector<int32_t> cells(static_cast<size_t>(w) * static_cast<size_t>(std::max(g.Height, 0)));
    int32_t* out = cells.data();
    EntryScales scales;
    if (!MakeEntryScales(g, W, scales)) {
        for (int32_t y = 0; y < g.Height; ++y)
            for (int32_t x = 0; x < w; ++x) *out++ = PixelCell(g, W, H, x, y);
        return cells;
    }
    static const EntryBounds bounds;
    std::vector<double> dxs(w);
    for (int32_t x = 0; x < w; ++x) dxs[x] = static_cast<double>(x - g.Cx);
    for (int32_t y = 0; y < g.Height; ++y) {
        const double dy = static_cast<double>(y - g.Cy);
        int32_t j = -1;
        for (int32_t x = 0; x < w; ++x, ++out) {
            const double dx = dxs[x];
            const double r = std::sqrt(dx * dx + dy * dy);
            int32_t cell = kUndecided;
            // r itself is decided exactly: zero in double only when zero in extended (or too tiny to trust).
            if (r > 1e-200) {
                const int32_t k = FindEntry(bounds, dx, dy, r * kMargin, j);
                if (k >= 0) {
                    j = k;
                    cell = DecideCell(scales, W, H, k, r);
                }
            }
            *out = cell == kUndecided ? PixelCell(g, W, H, x, y) : cell;
        }
    }
    return cells;
}

void MakeFaceImageLiteral(const TTriangle& faceTriangle, const PatternView& pattern, TBitmap& bmp, int32_t w,
                          FaceFill fill) {
    CheckPattern(pattern);
    const FaceGeometry g = ComputeFaceGeometry(faceTriangle, w, pattern.W, pattern.H);
    std::vector<int32_t> cells(static_cast<size_t>(w) * static_cast<size_t>(std::max(g.Height, 0)));
    for (int32_t y = 0; y < g.Height; ++y)
        for (int32_t x = 0; x < w; ++x)
            cells[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                PixelCell(g, pattern.W, pattern.H, x, y);
    const std::vector<int32_t> filled = FillCellsLiteral(g.Scaled, cells, w, fill);
    SizeBitmap(bmp, w, g.Height);
    for (int32_t y = 0; y < g.Height; ++y) {
        uint8_t* line = bmp.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            const int32_t cell = cells[i] >= 0 ? cells[i] : filled[i];
            if (cell < 0) continue;
            if (const TColor* c = CellColour(pattern, cell)) WritePixel(line, x, *c);
        }
    }
}

void FaceImageRenderer::SetTriangle(std::span<const TSglPoint> tri) {
    std::copy_n(tri.begin(), 3, triangle_.begin());
    mapValid_ = false;
}

void FaceImageRenderer::SetFill(FaceFill fill) {
    fill_ = fill;
    mapValid_ = false;
}

namespace {

// Whether the pixel at (x, y), a unit square about its centre, reaches into the triangle: its
// centre lies inside every edge moved out by the half diagonal.
bool TouchesTriangle(const TTriangle& t, int32_t x, int32_t y) {
    const Extended cx = (t[0].x + t[1].x + t[2].x) / 3, cy = (t[0].y + t[1].y + t[2].y) / 3;
    for (int i = 0; i < 3; ++i) {
        const TSglPoint a = t[i], b = t[(i + 1) % 3];
        const Extended ex = b.x - a.x, ey = b.y - a.y, len = std::sqrt(ex * ex + ey * ey);
        if (!(len > 0)) return false;
        // The side of the edge the centroid is on counts as inside.
        const Extended side = (ex * (cy - a.y) - ey * (cx - a.x)) < 0 ? -1 : 1;
        const Extended d = side * (ex * (Extended(y) - a.y) - ey * (Extended(x) - a.x)) / len;
        if (d < -std::numbers::sqrt2_v<Extended> / 2) return false;
    }
    return true;
}

}  // namespace

std::vector<int32_t> NearestCellsOf(const std::vector<int32_t>& cells, int32_t w, const std::vector<bool>& wanted) {
    // Breadth first from every pixel that shows a cell, so each pixel reached takes the cell of a
    // pixel the fewest steps away.
    std::vector<int32_t> out(cells.size(), -1);
    std::vector<int32_t> queue;
    queue.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] >= 0) {
            out[i] = cells[i];
            queue.push_back(static_cast<int32_t>(i));
        }
    const auto h = static_cast<int32_t>(w > 0 ? cells.size() / static_cast<size_t>(w) : 0);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t p = queue[head], x = p % w, y = p / w;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx, ny = y + dy;
                if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
                const int32_t n = nx + ny * w;
                if (out[n] >= 0 || !wanted[n]) continue;
                out[n] = out[p];
                queue.push_back(n);
            }
    }
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] >= 0) out[i] = -1;  // only what the fill adds
    return out;
}

std::vector<int32_t> FillCellsLiteral(const TTriangle& scaled, const std::vector<int32_t>& cells, int32_t w,
                                      FaceFill fill) {
    if (fill == FaceFill::None || w <= 0) return std::vector<int32_t>(cells.size(), -1);
    std::vector<bool> wanted(cells.size(), true);
    if (fill == FaceFill::Triangle) {
        const auto h = static_cast<int32_t>(cells.size() / static_cast<size_t>(w));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                wanted[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    TouchesTriangle(scaled, x, y);
    }
    return NearestCellsOf(cells, w, wanted);
}

namespace {

enum PixelMark : uint8_t { kNotWanted, kWanted, kFilled };

// The first and last x of row y that may touch the triangle, found in double with room to spare
// for its rounding; first > last when none can. The pixels that touch form one stretch of a row,
// since each edge's test is monotonic in x, rounding included.
std::pair<int32_t, int32_t> RowCandidates(const TTriangle& t, int32_t y, int32_t w, int32_t h) {
    const Extended cx = (t[0].x + t[1].x + t[2].x) / 3, cy = (t[0].y + t[1].y + t[2].y) / 3;
    const double reach = -std::numbers::sqrt2 / 2, err = 1e-9 * (1.0 + w + h);
    double lo = -1, hi = w;
    for (int i = 0; i < 3; ++i) {
        const TSglPoint a = t[i], b = t[(i + 1) % 3];
        const double ex = double{b.x} - a.x, ey = double{b.y} - a.y, len = std::sqrt(ex * ex + ey * ey);
        // Which side is inside, decided as TouchesTriangle decides it.
        const Extended exl = b.x - a.x, eyl = b.y - a.y;
        const double side = (exl * (cy - a.y) - eyl * (cx - a.x)) < 0 ? -1 : 1;
        // The edge's distance across row y is d0 + slope * x.
        const double d0 = side * (ex * (y - double{a.y}) + ey * a.x) / len, slope = -side * ey / len;
        if (slope == 0) {
            if (d0 < reach - err) return {0, -1};
            continue;
        }
        const double x = (reach - d0) / slope, slack = 2 + err / std::fabs(slope);
        if (slope > 0) lo = std::max(lo, x - slack);
        else hi = std::min(hi, x + slack);
    }
    if (!(lo <= hi)) return {0, -1};
    return {static_cast<int32_t>(std::ceil(std::max(lo, 0.0))), static_cast<int32_t>(std::min(hi, w - 1.0))};
}

// TouchesTriangle with what depends on the triangle alone worked out once, by the same arithmetic,
// so that it answers alike for every pixel.
class TriangleReach {
public:
    explicit TriangleReach(const TTriangle& t) {
        const Extended cx = (t[0].x + t[1].x + t[2].x) / 3, cy = (t[0].y + t[1].y + t[2].y) / 3;
        for (int i = 0; i < 3; ++i) {
            const TSglPoint a = t[i], b = t[(i + 1) % 3];
            const Extended ex = b.x - a.x, ey = b.y - a.y, len = std::sqrt(ex * ex + ey * ey);
            edges_[i] = {a, ex, ey, len, (ex * (cy - a.y) - ey * (cx - a.x)) < 0 ? -1.0L : 1.0L};
        }
    }
    bool Touches(int32_t x, int32_t y) const {
        for (const Edge& e : edges_) {
            if (!(e.len > 0)) return false;
            const Extended d = e.side * (e.ex * (Extended(y) - e.a.y) - e.ey * (Extended(x) - e.a.x)) / e.len;
            if (d < -std::numbers::sqrt2_v<Extended> / 2) return false;
        }
        return true;
    }

private:
    struct Edge {
        TSglPoint a;
        Extended ex, ey, len, side;
    };
    std::array<Edge, 3> edges_{};
};

bool Degenerate(const TTriangle& t) {
    for (int i = 0; i < 3; ++i) {
        const Extended ex = t[(i + 1) % 3].x - t[i].x, ey = t[(i + 1) % 3].y - t[i].y;
        if (!(std::sqrt(ex * ex + ey * ey) > 0)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> FillCells(const TTriangle& scaled, std::span<const int32_t> cells, int32_t w,
                                                   FaceFill fill) {
    std::vector<std::pair<int32_t, int32_t>> filled;
    if (fill == FaceFill::None || w <= 0) return filled;
    const auto h = static_cast<int32_t>(cells.size() / static_cast<size_t>(w));
    std::vector<uint8_t> mark(cells.size(), kNotWanted);
    std::vector<int32_t> wanted;  // the pixels without a cell that the fill may colour, in pixel order
    const auto want = [&](int32_t x, int32_t y) {
        const int32_t p = x + y * w;
        if (cells[static_cast<size_t>(p)] >= 0) return;
        mark[static_cast<size_t>(p)] = kWanted;
        wanted.push_back(p);
    };
    if (fill == FaceFill::Box) {
        wanted.reserve(cells.size());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) want(x, y);
    } else if (!Degenerate(scaled)) {
        const TriangleReach reach(scaled);
        for (int32_t y = 0; y < h; ++y) {
            const auto [first, last] = RowCandidates(scaled, y, w, h);
            const int32_t* row = cells.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int32_t x = first; x <= last; ++x)
                if (row[x] < 0 && reach.Touches(x, y)) want(x, y);
        }
    }
    // The literal search starts from every pixel with a cell, in pixel order, but only those next
    // to a wanted pixel ever reach one; starting from just those, in the same order, reaches
    // every pixel in the same order from the same cell.
    std::vector<int32_t> seeds;
    for (const int32_t p : wanted) {
        const int32_t x = p % w, y = p / w;
        for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
            for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx)
                if (cells[static_cast<size_t>(nx + ny * w)] >= 0) seeds.push_back(nx + ny * w);
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    filled.reserve(wanted.size());
    const auto reach = [&](int32_t p, int32_t cell) {
        const int32_t x = p % w, y = p / w;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx, ny = y + dy;
                if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
                const int32_t n = nx + ny * w;
                if (mark[static_cast<size_t>(n)] != kWanted) continue;
                mark[static_cast<size_t>(n)] = kFilled;
                filled.emplace_back(n, cell);
            }
    };
    for (const int32_t p : seeds) reach(p, cells[static_cast<size_t>(p)]);
    for (size_t head = 0; head < filled.size(); ++head) reach(filled[head].first, filled[head].second);
    return filled;
}

void FaceImageRenderer::BuildMap(int32_t w, int32_t W, int32_t H) {
    mapValid_ = false;
    const FaceGeometry g = ComputeFaceGeometry(triangle_, w, W, H);
    const std::vector<int32_t> pixelCells = PixelCells(g, W, H, w);
    runs_.clear();
    cells_.clear();
    const int32_t* pixelCell = pixelCells.data();
    for (int32_t y = 0; y < g.Height; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t cell = *pixelCell++;
            if (cell < 0) continue;
            if (runs_.empty() || runs_.back().Y != y || runs_.back().X1 != x) runs_.push_back({y, x, x});
            ++runs_.back().X1;
            cells_.push_back(cell);
        }
    filled_ = FillCells(g.Scaled, pixelCells, w, fill_);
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
        for (int32_t x = run.X0; x < run.X1; ++x, ++cell)
            WritePixel(line, x, palette[std::min<size_t>(grid[*cell], last)]);
    }
    for (const auto& [pixel, c] : filled_)
        WritePixel(bmp.ScanLine(pixel / mapW_), pixel % mapW_, palette[std::min<size_t>(grid[c], last)]);
}

}  // namespace vorinth
