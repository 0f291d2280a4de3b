#include "sheet/marks.h"

#include <algorithm>
#include <cmath>

namespace vorinth {

namespace {

PaperPoint P(Extended x, Extended y) { return PaperPoint{static_cast<double>(x), static_cast<double>(y)}; }

// Whether the segment a-b meets the closed box (Liang-Barsky).
bool SegmentMeetsBox(PaperPoint a, PaperPoint b, double x0, double y0, double x1, double y1) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

bool InsidePolygon(const std::vector<PaperPoint>& polygon, PaperPoint p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const PaperPoint a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) inside = !inside;
    }
    return inside;
}

}  // namespace

std::array<RegistrationMark, 3> MarksOnPaper(const MarkOptions& o, Extended w, Extended h) {
    const Extended s = o.SizeMm, l = o.LineMm, i = o.InsetMm;
    RegistrationMark square{
        MarkCorner::TopLeft, {P(i, i), P(i + s, i), P(i + s, i + s), P(i, i + s)}, {PaperRect{i, i, s, s}}};
    // The L's corner is the mark's outer corner, its arms run along the paper's edges.
    const Extended rx = w - i, ty = i;
    RegistrationMark topRight{
        MarkCorner::TopRight,
        {P(rx - s, ty), P(rx, ty), P(rx, ty + s), P(rx - l, ty + s), P(rx - l, ty + l), P(rx - s, ty + l)},
        {PaperRect{rx - s, ty, s, l}, PaperRect{rx - l, ty + l, l, s - l}}};
    const Extended lx = i, by = h - i;
    RegistrationMark bottomLeft{
        MarkCorner::BottomLeft,
        {P(lx, by), P(lx, by - s), P(lx + l, by - s), P(lx + l, by - l), P(lx + s, by - l), P(lx + s, by)},
        {PaperRect{lx, by - l, s, l}, PaperRect{lx, by - s, l, s - l}}};
    return {square, topRight, bottomLeft};
}

std::array<PaperRect, 3> MarkKeepOut(const MarkOptions& o, Extended w, Extended h) {
    const Extended reach = o.InsetMm + o.SizeMm + kMarkClearanceMm;
    return {PaperRect{0, 0, reach, reach}, PaperRect{w - reach, 0, reach, reach},
            PaperRect{0, h - reach, reach, reach}};
}

std::optional<MarkProblem> CheckMarks(const MarkOptions& o, Extended w, Extended h, Extended left, Extended top,
                                      Extended right, Extended bottom) {
    if (!(o.SizeMm >= kMarkSizeMin && o.SizeMm <= kMarkSizeMax)) return MarkProblem{MarkProblem::Size};
    if (!(o.LineMm >= kMarkLineMin && o.LineMm <= kMarkLineMax && o.LineMm * 2 <= o.SizeMm))
        return MarkProblem{MarkProblem::Line};
    if (!(o.InsetMm >= kMarkInsetMin && o.InsetMm <= kMarkInsetMax)) return MarkProblem{MarkProblem::Inset};
    // Each mark's outer sides lie `inset` from two paper edges: the square's from the left and top, the
    // top-right L's from the right and top, the bottom-left L's from the left and bottom.
    const Extended least = std::max({left, top, right, bottom});
    if (o.InsetMm < least) return MarkProblem{MarkProblem::Margin, least};
    const Extended reach = o.InsetMm + o.SizeMm + kMarkClearanceMm;
    if (2 * reach > w || 2 * reach > h) return MarkProblem{MarkProblem::Paper};
    return std::nullopt;
}

bool PolygonTouchesRect(const std::vector<PaperPoint>& polygon, const PaperRect& rect) {
    if (polygon.size() < 3 || !(rect.Width > 0) || !(rect.Height > 0)) return false;
    // A hair inside, so that a piece that only touches the box's edge stays clear of it.
    constexpr double kHair = 1e-9;
    const double x0 = static_cast<double>(rect.X) + kHair, y0 = static_cast<double>(rect.Y) + kHair;
    const double x1 = static_cast<double>(rect.X + rect.Width) - kHair;
    const double y1 = static_cast<double>(rect.Y + rect.Height) - kHair;
    for (size_t i = 0; i < polygon.size(); ++i)
        if (SegmentMeetsBox(polygon[i], polygon[(i + 1) % polygon.size()], x0, y0, x1, y1)) return true;
    // No edge enters the box: it is either wholly outside or wholly inside the polygon.
    return InsidePolygon(polygon, PaperPoint{(x0 + x1) / 2, (y0 + y1) / 2});
}

}  // namespace vorinth
