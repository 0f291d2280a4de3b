#include "base/bounds.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorinth {

IntRect ClientFromOuter(const IntRect& outer, const FrameExtents& f) {
    return {outer.X + f.Left, outer.Y + f.Top, outer.W - f.Left - f.Right, outer.H - f.Top - f.Bottom};
}

IntRect OuterFromClient(const IntRect& client, const FrameExtents& f) {
    return {client.X - f.Left, client.Y - f.Top, client.W + f.Left + f.Right, client.H + f.Top + f.Bottom};
}

namespace {

// Enough of the title bar to take hold of with the mouse.
bool Graspable(const IntRect& title, const IntRect& screen) {
    const int64_t w = std::min<int64_t>(title.Right(), screen.Right()) - std::max(title.X, screen.X);
    const int64_t h = std::min<int64_t>(title.Bottom(), screen.Bottom()) - std::max(title.Y, screen.Y);
    return w >= std::min<int64_t>(title.W, 48) && h >= std::min<int64_t>(title.H, 8);
}

int64_t DistanceSquared(const IntRect& a, const IntRect& b) {
    auto gap = [](int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2) -> int64_t {
        if (hi1 <= lo2) return lo2 - hi1;
        if (hi2 <= lo1) return lo1 - hi2;
        return 0;
    };
    const int64_t dx = gap(a.X, a.Right(), b.X, b.Right()), dy = gap(a.Y, a.Bottom(), b.Y, b.Bottom());
    return dx * dx + dy * dy;
}

int32_t ClampInto(int32_t pos, int32_t size, int32_t lo, int32_t hi) {
    // A window larger than the screen keeps its top-left corner (and title bar) visible.
    return std::max(lo, std::min(pos, hi - size));
}

}  // namespace

IntRect FitOuterBounds(IntRect outer, const FrameExtents& f, int32_t minClientW, int32_t minClientH,
                       std::span<const IntRect> screens) {
    // Hand-edited values can be anything; a window system coordinate fits in 16 bits.
    constexpr int32_t kLimit = 32767;
    outer.X = std::clamp(outer.X, -kLimit, kLimit);
    outer.Y = std::clamp(outer.Y, -kLimit, kLimit);
    // Sizes next: a stored 0 x 0 must not hide the window.
    outer.W = std::clamp(outer.W, minClientW + f.Left + f.Right, std::max(kLimit, minClientW + f.Left + f.Right));
    outer.H = std::clamp(outer.H, minClientH + f.Top + f.Bottom, std::max(kLimit, minClientH + f.Top + f.Bottom));
    if (screens.empty()) return outer;

    const IntRect title{outer.X, outer.Y, outer.W, std::max(f.Top, kTitleGrip)};
    for (const IntRect& s : screens)
        if (Graspable(title, s)) return outer;

    const IntRect* nearest = &screens[0];
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const IntRect& s : screens) {
        const int64_t d = DistanceSquared(title, s);
        if (d < best) best = d, nearest = &s;
    }
    outer.X = ClampInto(outer.X, outer.W, nearest->X, nearest->Right());
    outer.Y = ClampInto(outer.Y, outer.H, nearest->Y, nearest->Bottom());
    return outer;
}

}  // namespace vorinth
