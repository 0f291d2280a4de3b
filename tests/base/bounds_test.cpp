// Outer bounds against the client area, and stored bounds made usable.
#include <gtest/gtest.h>

#include <vector>

#include "base/bounds.h"

using namespace vorinth;

namespace {

// The sides add up to a frame that takes 2 px across and 25 px down, so an outer rectangle is 2
// wider and 25 taller than its client area; the expected sizes below rest on these sums.
const FrameExtents kOpenbox{1, 1, 20, 5};  // left, right, top, bottom as openbox draws them

TEST(Bounds, ClientAndOuterAreInverse) {
    const IntRect outer{150, 90, 611, 566};
    // The client starts at 150 + 1 and 90 + 20 and keeps 611 - 2 by 566 - 25.
    const IntRect client = ClientFromOuter(outer, kOpenbox);
    EXPECT_EQ(client, (IntRect{151, 110, 609, 541}));
    EXPECT_EQ(OuterFromClient(client, kOpenbox), outer);
    EXPECT_EQ(ClientFromOuter(outer, FrameExtents{}), outer);
}

TEST(Bounds, FittedOntoAScreenWithAUsableSize) {
    const std::vector<IntRect> one{{0, 0, 1600, 1000}};
    // The second screen ends at x 2880 and starts 200 px lower; a window beyond it is pulled back
    // to 2880 - 611 = 2269.
    const std::vector<IntRect> two{{0, 0, 1600, 1000}, {1600, 200, 1280, 800}};
    const struct Case {
        const char* what;
        IntRect stored;
        std::vector<IntRect> screens;
        IntRect expected;
    } cases[] = {
        {"on screen: unchanged", {150, 90, 611, 566}, one, {150, 90, 611, 566}},
        {"right of the screen", {2500, 90, 611, 566}, one, {989, 90, 611, 566}},
        {"far above", {150, -9999, 611, 566}, one, {150, 0, 611, 566}},
        {"left and below", {-5000, 4000, 611, 566}, one, {0, 434, 611, 566}},
        {"on the second screen: unchanged", {2500, 300, 611, 566}, two, {2500, 300, 611, 566}},
        {"beside the second screen: onto it", {3500, 300, 611, 566}, two, {2269, 300, 611, 566}},
        {"title bar mostly off, still graspable", {1500, 90, 611, 566}, one, {1500, 90, 611, 566}},
        {"only 10 px of the title bar on screen", {1590, 90, 611, 566}, one, {989, 90, 611, 566}},
        {"title bar above the top edge", {150, -15, 611, 566}, one, {150, 0, 611, 566}},
        {"too small: the minimum plus the frame", {150, 90, 0, 1}, one, {150, 90, 248, 534}},
        {"larger than the screen: its top-left corner in sight", {-3000, 50, 2000, 1200}, one, {0, 0, 2000, 1200}},
        {"absurd values", {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}, one, {0, 0, 32767, 534}},
        {"no screen known: sizes only", {2500, -9999, 1, 1}, {}, {2500, -9999, 248, 534}},
    };
    // 246 by 509 is the smallest client size; with the frame it becomes 248 by 534, which the
    // undersized rows expect. Off to the right the result is 1600 - 611 = 989, below the screen
    // 1000 - 566 = 434.
    for (const Case& c : cases)
        EXPECT_EQ(FitOuterBounds(c.stored, kOpenbox, 246, 509, c.screens), c.expected) << c.what;
}

}  // namespace
