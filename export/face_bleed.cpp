/*
 * Extends face images past their cut edges and paints the extension into the white pixels around
 * the faces of a drawn raster. The SheetBleed constructor converts the placed faces to device
 * pixels, grows one image for each orientation in use and lists each face's neighbours; Paint then
 * walks the faces row by row and samples the grown images. White is the test for a free pixel, so
 * the faces must be on the raster before Paint runs. BleedOutline stands apart and gives the same
 * reach as a polygon in millimetres.
 */
#include "export/face_bleed.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <utility>

#include "base/numeric.h"
#include "base/units.h"
#include "sheet/marks.h"

namespace vorinth {

// The face image leaves a line of white along its edges, a pixel or two wide: those pixels are
// taken from further in, as the ones outside are.
constexpr Extended kBleedInsetPx = 3;

// Copies the source into the middle of a white buffer, then floods colour outwards from the pixels
// well inside the triangle. If the triangle's inscribed circle has a radius under kBleedInsetPx,
// no pixel can start the flood and the result is just the source with a white margin.
BledFaceImage BleedFaceImage(const TBitmap& source, const std::array<TSglPoint, 3>& corners, int32_t pad) {
    const PixelBuffer& image = source.Pixels();
    const int32_t w = image.Width() + 2 * pad, h = image.Height() + 2 * pad;
    BledFaceImage bled;
    PixelBuffer& out = bled.Pixels;
    out.Resize(w, h, clWhite);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) out.Set(x + pad, y + pad, image.Get(x, y));
    std::array<TSglPoint, 3>& k = bled.Corners;
    for (size_t i = 0; i < 3; ++i)
        k[i] = TSglPoint{corners[i].x + static_cast<float>(pad), corners[i].y + static_cast<float>(pad)};
    // One flag per pixel, row by row: set means the colour is final, either kept from the source
    // or given by the flood.
    std::vector<int8_t> known(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    std::deque<std::pair<int32_t, int32_t>> queue;
    // A pixel keeps its colour when its centre lies kBleedInsetPx inside every edge.
    auto inside = [&](Extended x, Extended y) {
        // Twice the signed area; its sign tells which way the corners turn, so that distances come
        // out positive inside for either order.
        const Extended turn = (static_cast<Extended>(k[1].x) - k[0].x) * (static_cast<Extended>(k[2].y) - k[0].y) -
                              (static_cast<Extended>(k[1].y) - k[0].y) * (static_cast<Extended>(k[2].x) - k[0].x);
        for (int i = 0; i < 3; ++i) {
            const TSglPoint p = k[static_cast<size_t>(i)], q = k[static_cast<size_t>((i + 1) % 3)];
            const Extended ex = static_cast<Extended>(q.x) - p.x, ey = static_cast<Extended>(q.y) - p.y;
            const Extended len = std::sqrt(ex * ex + ey * ey);
            // Cross product over edge length is the distance from the edge. With no padding and an
            // edge along y = 0, the centres of row 2 lie 2.5 pixels in and are replaced, while
            // those of row 3 lie 3.5 in and pass this edge.
            const Extended d = (ex * (y - p.y) - ey * (x - p.x)) / len * (turn > 0 ? 1 : -1);
            if (d < kBleedInsetPx) return false;
        }
        return true;
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (inside(x + 0.5L, y + 0.5L)) {
                known[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 1;
                queue.emplace_back(x, y);
            }
    // Breadth-first from the inside: each outer pixel takes the colour of the neighbour that reached it.
    while (!queue.empty()) {
        // The pair is copied, not referenced, because pop_front destroys the element.
        const auto [x, y] = queue.front();
        queue.pop_front();
        const TColor c = out.Get(x, y);
        for (const auto& [dx, dy] : {std::pair(1, 0), std::pair(-1, 0), std::pair(0, 1), std::pair(0, -1)}) {
            const int32_t nx = x + dx, ny = y + dy;
            if (!out.Contains(nx, ny)) continue;
            int8_t& seen = known[static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx)];
            if (seen) continue;
            // Marking on entry to the queue, not on removal, lets each pixel in once, so the first
            // neighbour to reach it decides its colour and the work stays proportional to the
            // pixel count.
            seen = 1;
            out.Set(nx, ny, c);
            queue.emplace_back(nx, ny);
        }
    }
    return bled;
}

// Puts an arc around each corner, from the outward direction of the edge before it to that of the
// edge after it; the straight sides are the gaps between one arc's last point and the next one's
// first. The first point is not repeated at the end, and either corner order works.
std::vector<KitPoint> BleedOutline(const std::array<KitPoint, 3>& c) {
    const Extended turn = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x);
    const Extended side = turn > 0 ? -1 : 1;
    const auto outward = [&](size_t e) {
        const KitPoint a = c[e], b = c[(e + 1) % 3];
        return std::atan2(side * (b.x - a.x), side * -(b.y - a.y));
    };
    constexpr Extended kStep = Pi / 24;
    std::vector<KitPoint> out;
    for (size_t i = 0; i < 3; ++i) {
        const Extended from = outward((i + 2) % 3);
        Extended sweep = outward(i) - from;
        // The exterior angle, turning the way the outline turns.
        while (sweep > Pi) sweep -= 2 * Pi;
        while (sweep < -Pi) sweep += 2 * Pi;
        // Steps are at most 7.5 degrees: an exterior angle of 100 degrees gives 14 steps and 15
        // points. The minimum of one keeps the divisions by steps valid when the sweep is zero.
        const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(std::fabs(sweep) / kStep)));
        // A chord's middle is nearer the corner than its ends by the cosine of half a step.
        // Dividing by that cosine puts the middle exactly at the reach, at the price of ends about
        // 0.2 percent further out at the largest step.
        const Extended r = kMarkBleedReachMm / std::cos(sweep / steps / 2);
        for (int32_t k = 0; k <= steps; ++k) {
            const Extended angle = from + sweep * k / steps;
            out.push_back({c[i].x + r * std::cos(angle), c[i].y + r * std::sin(angle)});
        }
    }
    return out;
}

namespace {

// The white line a face's image leaves inside its outline is a pixel or two wide.
constexpr Extended kEdgeLinePx = 2.5L;

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// A reach of 10 image pixels gives 15 + 2 = 17.
int32_t BleedPad(Extended pixelsPerMm) {
    return static_cast<int32_t>(std::ceil(1.5L * kMarkBleedReachMm * pixelsPerMm)) + 2;
}

// The image grown for faces drawn like `box`.
SheetBleed::Bled SheetBleed::BledFor(const TBitmap& image, const FaceImageBox& box, const DeviceScale& scale) {
    // Device pixels per millimetre times image pixels per device pixel. At 300 dpi, an image 1000
    // wide on a box 500 wide has about 11.8 x 2 = 23.6 image pixels to the millimetre. The larger
    // of the two axes sets the pad, as all four sides get the same one.
    const Extended perMmX = scale.DpiX / kMmPerInch * image.Width() / box.W;
    const Extended perMmY = scale.DpiY / kMmPerInch * image.Height() / box.H;
    const int32_t pad = BleedPad(std::max(perMmX, perMmY));
    std::array<TSglPoint, 3> corners;
    // The half moves from a device pixel's index to its centre before scaling: local 0 in an image
    // twice as wide as its box becomes 1.0.
    for (size_t i = 0; i < 3; ++i)
        corners[i] = TSglPoint{static_cast<float>((box.Local[i].X + 0.5L) * image.Width() / box.W),
                               static_cast<float>((box.Local[i].Y + 0.5L) * image.Height() / box.H)};
    return Bled{BleedFaceImage(image, corners, pad), pad};
}

SheetBleed::SheetBleed(std::vector<SheetFace> faces, const DeviceScale& scale, const TBitmap& image,
                       const TBitmap& turned)
    : scale_(scale) {
    // Rounded up and one more, so that Reach is a generous outer box; GrownSpan finds the exact
    // limits within it.
    const auto reachX = static_cast<int32_t>(std::ceil(kMarkBleedReachMm / kMmPerInch * scale.DpiX)) + 1;
    const auto reachY = static_cast<int32_t>(std::ceil(kMarkBleedReachMm / kMmPerInch * scale.DpiY)) + 1;
    for (const SheetFace& s : faces) {
        Face f;
        f.Turned = s.Turned;
        for (size_t i = 0; i < 3; ++i) f.Corners[i] = FaceToDevice(scale, s.Origin, s.Vertices[i]);
        f.Box = FaceImageBoxOf(scale, s.Origin, s.Vertices);
        const TDevPoint* c = f.Corners.data();
        const int64_t turn = static_cast<int64_t>(c[1].X - c[0].X) * (c[2].Y - c[0].Y) -
                             static_cast<int64_t>(c[1].Y - c[0].Y) * (c[2].X - c[0].X);
        f.Sense = turn >= 0 ? 1 : -1;
        const auto [minX, maxX] = std::minmax({f.Corners[0].X, f.Corners[1].X, f.Corners[2].X});
        const auto [minY, maxY] = std::minmax({f.Corners[0].Y, f.Corners[1].Y, f.Corners[2].Y});
        f.Reach = Rect(minX - reachX, minY - reachY, maxX + reachX, maxY + reachY);
        faces_.push_back(f);
    }
    // Leaves the grown images and neighbours_ empty. PaintFace has to test for an empty image
    // before it indexes neighbours_.
    if (faces_.empty() || image.Width() <= 0 || image.Height() <= 0) return;
    // One grown image serves all faces of an orientation, with the pad and corners taken from the
    // first such face. This relies on those faces having nearly the same size.
    for (const Face& f : faces_)
        if (!f.Turned) {
            upright_ = BledFor(image, f.Box, scale);
            break;
        }
    for (const Face& f : faces_)
        if (f.Turned) {
            turned_ = BledFor(turned, f.Box, scale);
            break;
        }

    // A face's neighbours are those whose corners' box meets its reach, found through a grid of cells
    // as large as the largest reach.
    int32_t cell = 1;
    // With cells this large, overlapping reaches start at most one cell apart, so a 3 by 3 search
    // finds them all. For a cell of 100 and a Left of 250, an overlapping face has its Left
    // between 151 and 349, in cells 1 to 3.
    for (const Face& f : faces_)
        cell = std::max({cell, f.Reach.Right - f.Reach.Left + 1, f.Reach.Bottom - f.Reach.Top + 1});
    // The mask keeps a negative cy from spreading its sign bits over the half that holds cx.
    const auto key = [](int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); };
    std::unordered_map<int64_t, std::vector<int32_t>> grid;
    // Each face is filed under its top-left cell alone, so the search below cannot list a
    // neighbour twice.
    for (size_t i = 0; i < faces_.size(); ++i)
        grid[key(FloorDiv(faces_[i].Reach.Left, cell), FloorDiv(faces_[i].Reach.Top, cell))].push_back(
            static_cast<int32_t>(i));
    neighbours_.resize(faces_.size());
    for (size_t i = 0; i < faces_.size(); ++i) {
        const TRect& r = faces_[i].Reach;
        const int64_t cx = FloorDiv(r.Left, cell), cy = FloorDiv(r.Top, cell);
        for (int64_t gx = cx - 1; gx <= cx + 1; ++gx)
            for (int64_t gy = cy - 1; gy <= cy + 1; ++gy) {
                const auto found = grid.find(key(gx, gy));
                if (found == grid.end()) continue;
                for (const int32_t j : found->second)
                    if (static_cast<size_t>(j) != i && faces_[static_cast<size_t>(j)].Reach.Left <= r.Right &&
                        r.Left <= faces_[static_cast<size_t>(j)].Reach.Right &&
                        faces_[static_cast<size_t>(j)].Reach.Top <= r.Bottom &&
                        r.Top <= faces_[static_cast<size_t>(j)].Reach.Bottom)
                        neighbours_[i].push_back(j);
            }
    }
}

// A point is inside when it lies on the same side of all three edges, whichever way the corners
// turn. Points on an edge count as inside.
bool SheetBleed::Inside(const Face& f, int32_t x, int32_t y) const {
    const auto cross = [&](const TDevPoint& a, const TDevPoint& b) {
        return static_cast<int64_t>(b.X - a.X) * (y - a.Y) - static_cast<int64_t>(b.Y - a.Y) * (x - a.X);
    };
    const int64_t d0 = cross(f.Corners[0], f.Corners[1]), d1 = cross(f.Corners[1], f.Corners[2]),
                  d2 = cross(f.Corners[2], f.Corners[0]);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

std::pair<Extended, Extended> SheetBleed::GrownSpan(const Face& f, int32_t y) const {
    // In millimetres: the triangle grown by the reach is the union of the three edges' capsules (the
    // points within the reach of a segment), each the end discs and the slab between them.
    const Extended kx = kMmPerInch / scale_.DpiX, ky = kMmPerInch / scale_.DpiY, r = kMarkBleedReachMm;
    const Extended row = y * ky;
    Extended lo = INFINITY, hi = -INFINITY;
    // Merges intervals into one span from the smallest start to the largest end. The grown
    // triangle is convex, so a row meets it in one piece and any gap between capsules is the
    // face's interior.
    const auto join = [&](Extended a, Extended b) {
        if (a > b) return;
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    };
    // The x where c0 + c1 x lies in [from, to], as an interval; all or nothing when c1 is 0.
    const auto solve = [](Extended c0, Extended c1, Extended from, Extended to) -> std::pair<Extended, Extended> {
        if (std::fabs(c1) < 1e-15L) {
            if (c0 >= from && c0 <= to) return {-INFINITY, INFINITY};
            return {INFINITY, -INFINITY};
        }
        const Extended a = (from - c0) / c1, b = (to - c0) / c1;
        return {std::min(a, b), std::max(a, b)};
    };
    for (size_t i = 0; i < 3; ++i) {
        const Extended ax = f.Corners[i].X * kx, ay = f.Corners[i].Y * ky;
        const Extended bx = f.Corners[(i + 1) % 3].X * kx, by = f.Corners[(i + 1) % 3].Y * ky;
        for (const auto& [cx, cy] : {std::pair(ax, ay), std::pair(bx, by)}) {
            const Extended dy = row - cy;
            if (std::fabs(dy) > r) continue;
            // Half the disc's chord on this row: for r = 5 and dy = 3 it is 4.
            const Extended half = std::sqrt(r * r - dy * dy);
            join(cx - half, cx + half);
        }
        const Extended len = std::hypot(bx - ax, by - ay);
        // Coinciding corners have no direction to normalise, and their discs are already joined.
        if (len == 0) continue;
        const Extended ux = (bx - ax) / len, uy = (by - ay) / len;
        // Across the segment within the reach, and along it between its ends.
        const auto [a0, a1] = solve(-uy * -ax + ux * (row - ay), -uy, -r, r);
        const auto [b0, b1] = solve(ux * -ax + uy * (row - ay), ux, 0, len);
        // A point must satisfy both conditions, hence the intersection; join drops it when it is
        // empty.
        join(std::max(a0, b0), std::min(a1, b1));
    }
    return {lo / kx, hi / kx};
}

// Where the bleeds of two faces meet, the earlier face in the list gets the pixel, since it is
// then normally no longer white.
void SheetBleed::Paint(PixelBuffer& raster, int32_t originX, int32_t originY) const {
    for (size_t i = 0; i < faces_.size(); ++i) PaintFace(i, raster, originX, originY);
}

void SheetBleed::PaintFace(size_t index, PixelBuffer& raster, int32_t originX, int32_t originY) const {
    const Face& f = faces_[index];
    const Bled& bled = f.Turned ? turned_ : upright_;
    const PixelBuffer& px = bled.Image.Pixels;
    if (px.Width() == 0) return;
    const int64_t sourceW = px.Width() - 2 * bled.Pad, sourceH = px.Height() - 2 * bled.Pad;
    // Fills one device pixel if it is on the raster, white and outside every neighbour, which
    // protects white parts of a neighbour's pattern. The face itself is not tested: the loops
    // below choose which of its own pixels to offer.
    const auto take = [&](int32_t x, int32_t y) {
        const int32_t rx = x - originX, ry = y - originY;
        if (!raster.Contains(rx, ry) || raster.Get(rx, ry) != clWhite) return;
        for (const int32_t j : neighbours_[index])
            if (Inside(faces_[static_cast<size_t>(j)], x, y)) return;
        // The pixel the image's stretch over its box would give it, as far out as the grown image goes.
        const int64_t col = FloorDiv((2 * static_cast<int64_t>(x - f.Box.X0) + 1) * sourceW, 2 * f.Box.W) + bled.Pad;
        // Maps the pixel's centre in whole numbers, doubled to avoid the half. Flooring matters
        // before the box: with sourceH 60 and H 100, the row just above gives -60 / 200, so -1 and
        // the grown margin, where truncation would give 0.
        const int64_t row = FloorDiv((2 * static_cast<int64_t>(y - f.Box.Y0) + 1) * sourceH, 2 * f.Box.H) + bled.Pad;
        raster.Set(rx, ry,
                   px.Get(static_cast<int32_t>(std::clamp<int64_t>(col, 0, px.Width() - 1)),
                          static_cast<int32_t>(std::clamp<int64_t>(row, 0, px.Height() - 1))));
    };
    const auto [top, bottom] = std::minmax({f.Corners[0].Y, f.Corners[1].Y, f.Corners[2].Y});
    // Limits the rows to those the raster holds, so a raster may be one band of the page.
    const int32_t y0 = std::max(f.Reach.Top, originY), y1 = std::min(f.Reach.Bottom, originY + raster.Height() - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        const auto [grownLo, grownHi] = GrownSpan(f, y);
        const int32_t reachLo = std::max(f.Reach.Left, static_cast<int32_t>(std::ceil(grownLo)));
        const int32_t reachHi = std::min(f.Reach.Right, static_cast<int32_t>(std::floor(grownHi)));
        if (y < top || y > bottom) {
            for (int32_t x = reachLo; x <= reachHi; ++x) take(x, y);
            continue;
        }
        // The face's own span on this row, and the grown face's on either side of it.
        Extended lo = INFINITY, hi = -INFINITY;
        for (size_t i = 0; i < 3; ++i) {
            const TDevPoint a = f.Corners[i], b = f.Corners[(i + 1) % 3];
            // A level edge has no single crossing with its own row, and the formula below would
            // divide by zero, so both ends count.
            if (a.Y == b.Y) {
                if (a.Y != y) continue;
                lo = std::min({lo, static_cast<Extended>(a.X), static_cast<Extended>(b.X)});
                hi = std::max({hi, static_cast<Extended>(a.X), static_cast<Extended>(b.X)});
                continue;
            }
            if ((y < a.Y && y < b.Y) || (y > a.Y && y > b.Y)) continue;
            const Extended x = a.X + static_cast<Extended>(y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        // The face's own white line along its edges, where the image box sits a pixel off the outline.
        const int32_t first = static_cast<int32_t>(std::ceil(lo)), last = static_cast<int32_t>(std::floor(hi));
        for (size_t i = 0; i < 3; ++i) {
            const TDevPoint a = f.Corners[i], b = f.Corners[(i + 1) % 3];
            const Extended ex = b.X - a.X, ey = b.Y - a.Y, len = std::hypot(ex, ey);
            if (len == 0) continue;
            // Distance inside the edge along this row: c0 + c1 x.
            const Extended c1 = -ey / len * f.Sense, c0 = (ex * (y - a.Y) + ey * a.X) / len * f.Sense;
            Extended from = first, to = last;
            // An edge along the row has the same distance at every x, so the row is wholly in the
            // strip or wholly out of it.
            if (std::fabs(c1) < 1e-12L) {
                if (c0 < 0 || c0 >= kEdgeLinePx) continue;
            } else {
                // The strip runs between distance 0 and kEdgeLinePx: c0 = 10 and c1 = -0.5 give x0
                // = 20 and x1 = 15, so x from 15 to 20. The order depends on the sign of c1, hence
                // min and max.
                const Extended x0 = -c0 / c1, x1 = (kEdgeLinePx - c0) / c1;
                from = std::max(from, std::ceil(std::min(x0, x1)));
                to = std::min(to, std::floor(std::max(x0, x1)));
            }
            for (auto x = static_cast<int32_t>(from); x <= static_cast<int32_t>(to); ++x) take(x, y);
        }
        for (int32_t x = reachLo; x < first; ++x) take(x, y);
        for (int32_t x = last + 1; x <= reachHi; ++x) take(x, y);
    }
}

}  // namespace vorinth
