#pragma once
// Window bounds as stored: the outer rectangle, frame included. The frame belongs to the window
// manager, so the arithmetic between outer bounds and the client area the toolkit sets lives here,
// apart from any toolkit, where it can be checked on its own.
#include <cstdint>
#include <ostream>
#include <span>

namespace vorinth {

struct IntRect {
    int32_t X = 0, Y = 0, W = 0, H = 0;
    int32_t Right() const { return X + W; }   // exclusive
    int32_t Bottom() const { return Y + H; }  // exclusive
    friend bool operator==(const IntRect&, const IntRect&) = default;
    friend std::ostream& operator<<(std::ostream& o, const IntRect& r) {
        return o << r.X << ',' << r.Y << ' ' << r.W << 'x' << r.H;
    }
};

// How far the window manager's frame reaches past the client area on each side.
struct FrameExtents {
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

IntRect ClientFromOuter(const IntRect& outer, const FrameExtents& frame);
IntRect OuterFromClient(const IntRect& client, const FrameExtents& frame);

// Stored outer bounds made usable: the client area no smaller than minClient, and a window whose
// title bar would lie on no screen moved onto the nearest screen's available area. The title bar is
// the frame's top strip (at least kTitleGrip high where the frame has none).
IntRect FitOuterBounds(IntRect outer, const FrameExtents& frame, int32_t minClientW, int32_t minClientH,
                       std::span<const IntRect> screens);

constexpr int32_t kTitleGrip = 20;

}  // namespace vorinth
