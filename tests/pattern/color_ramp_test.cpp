/*
 * Checks the cyclic colour ramp built between key colours, the resampling of those keys, and the
 * mapping from strip columns to keys and palette entries. Ramp entry c of m sits at position p = c
 * * keys / m; its whole part selects a key and its fraction blends towards the next, with the last
 * key blending back to the first. Resampling gives the values the same formula yields when the new
 * key count is used as the ramp length. The palette lookup is checked for states beyond its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/numeric.h"
#include "pattern/color_ramp.h"

using namespace vorinth;

namespace {

TColor Grey(uint8_t v) { return RGB(v, v, v); }

std::vector<TColor> Ramp(const std::vector<TColor>& keys, size_t m) {
    // Filled with clInvalid beforehand, so entries that BuildColorRamp leaves untouched can be
    // recognised.
    std::vector<TColor> ramp(m, clInvalid);
    BuildColorRamp(keys, ramp);
    return ramp;
}

}  // namespace

TEST(ColorRamp, BlackWhiteOver256Entries) {
    const auto ramp = Ramp({clBlack, clWhite}, 256);
    // 64 and 192 are exact halves: 127.5 goes up to 128, -127.5 down to -128.
    const struct {
        size_t entry;
        uint8_t grey;
    } cases[] = {{0, 0}, {1, 2}, {64, 128}, {127, 253}, {128, 255}, {129, 253}, {192, 127}, {255, 2}};
    // Entry 1 lies at p = 2 / 256, and 255 * 0.0078125 = 1.99 rounds to 2.
    for (const auto& c : cases) EXPECT_EQ(ramp[c.entry], Grey(c.grey)) << c.entry;
}

TEST(ColorRamp, BlackWhiteOver16Entries) {
    // Rising and falling halves are not mirror images: entry 4 is 0 + 128, but entry 12 is 255 -
    // 128 = 127, because the rounded difference is added to the starting key.
    const uint8_t levels[] = {0, 32, 64, 96, 128, 159, 191, 223, 255, 223, 191, 159, 127, 96, 64, 32};
    const auto ramp = Ramp({clBlack, clWhite}, 16);
    for (size_t c = 0; c < 16; ++c) EXPECT_EQ(ramp[c], Grey(levels[c])) << c;
}

TEST(ColorRamp, ChannelsAreInterpolatedSeparately) {
    const auto ramp = Ramp({RGB(255, 0, 0), RGB(0, 0, 255)}, 4);
    const std::vector<TColor> expected = {RGB(255, 0, 0), RGB(127, 0, 128), RGB(0, 0, 255), RGB(128, 0, 127)};
    EXPECT_EQ(ramp, expected);
}

TEST(ColorRamp, KeysLandOnTheirPositionsWhenTheyDivideTheRamp) {
    const std::vector<TColor> keys = {RGB(10, 200, 30), RGB(250, 1, 77), RGB(0, 0, 0), RGB(90, 180, 255)};
    const auto ramp = Ramp(keys, 256);
    // Four keys over 256 entries lie 64 apart, so their fractions are 0 and the colours must come
    // through unchanged.
    for (size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(ramp[k * 64], keys[k]) << k;
    // Past the last key the ramp heads back to the first.
    // p = 3.984375: red 90 - 78.75, green 180 + 19.6875, blue 255 - 221.484375.
    EXPECT_EQ(ramp[255], RGB(11, 200, 34));
}

TEST(ColorRamp, TopByteOfKeysIsIgnored) {
    const TColor flagged = static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(RGB(12, 34, 56)));
    const auto withTop = Ramp({flagged, static_cast<TColor>(0x7F000000 | clWhite)}, 16);
    const auto plain = Ramp({RGB(12, 34, 56), clWhite}, 16);
    EXPECT_EQ(withTop, plain);
    for (TColor c : withTop) EXPECT_EQ(static_cast<uint32_t>(c) >> 24, 0u);
}

TEST(ColorRamp, TooFewKeysOrEntriesLeaveTheRampAlone) {
    const struct {
        std::vector<TColor> keys;
        // At least two keys and two entries are needed; below that nothing is written.
        size_t m;
    } cases[] = {{{}, 8}, {{clWhite}, 8}, {{clBlack, clWhite}, 1}, {{clBlack, clWhite}, 0}};
    for (const auto& c : cases) {
        const auto ramp = Ramp(c.keys, c.m);
        EXPECT_EQ(ramp, std::vector<TColor>(c.m, clInvalid)) << c.keys.size() << " keys, " << c.m;
    }
}

TEST(ColorRamp, ResamplingKeys) {
    const struct {
        const char* what;
        std::vector<TColor> keys;
        // For 2 to 3 the positions are 0, 2/3 and 4/3: 255 * 2/3 = 170 going up, and 255 - 85 =
        // 170 coming down. For 3 to 2 the second position is 1.5, halfway from white to red.
        int32_t count;
        std::vector<TColor> expected;
    } cases[] = {
        {"2 to 4", {clBlack, clWhite}, 4, {clBlack, Grey(128), clWhite, Grey(127)}},
        {"2 to 3", {clBlack, clWhite}, 3, {clBlack, Grey(170), Grey(170)}},
        {"2 to 2", {clBlack, clWhite}, 2, {clBlack, clWhite}},
        {"5 to 5",
         {RGB(1, 2, 3), RGB(40, 50, 60), clWhite, RGB(255, 0, 9), RGB(7, 7, 7)},
         5,
         {RGB(1, 2, 3), RGB(40, 50, 60), clWhite, RGB(255, 0, 9), RGB(7, 7, 7)}},
        {"3 to 2", {clBlack, clWhite, RGB(255, 0, 0)}, 2, {clBlack, RGB(255, 127, 127)}},
    };
    for (const auto& c : cases) {
        // Resampling changes the vector in place, so the table's keys are copied first.
        auto keys = c.keys;
        ResampleKeyColors(keys, c.count);
        EXPECT_EQ(keys, c.expected) << c.what;
    }
}

TEST(ColorRamp, ResamplingLosesInformation) {
    std::vector<TColor> keys = {clBlack, clWhite, RGB(255, 0, 0)};
    ResampleKeyColors(keys, 2);
    ResampleKeyColors(keys, 3);
    EXPECT_NE(keys, (std::vector<TColor>{clBlack, clWhite, RGB(255, 0, 0)}));
    EXPECT_EQ(keys.size(), 3u);
}

TEST(ColorStrip, ClicksPickTheNearestKeyCyclically) {
    // The key is Round(x * keys / width), folded by the key count. With 2 keys the first switch is
    // at 591 / 4 = 147.75, and from 444 on the value rounds to 2, which folds back to key 0.
    const struct {
        int32_t keys, from, to, key;
    } ranges[] = {
        {2, 0, 147, 0},  {2, 148, 443, 1}, {2, 444, 590, 0}, {4, 0, 73, 0},
        {4, 74, 221, 1}, {4, 222, 369, 2}, {4, 370, 517, 3}, {4, 518, 590, 0},
    };
    for (const auto& r : ranges)
        for (int32_t x = r.from; x <= r.to; ++x)
            ASSERT_EQ(StripKeyAt(x, 591, r.keys), r.key) << r.keys << " keys, x " << x;
}

TEST(ColorStrip, ClickErrors) {
    // With fewer than two keys there is nothing to choose between and -1 is returned, while a
    // width of zero raises FloatError.
    EXPECT_EQ(StripKeyAt(100, 591, 1), -1);
    EXPECT_EQ(StripKeyAt(100, 591, 0), -1);
    EXPECT_THROW(StripKeyAt(0, 0, 4), FloatError);
    EXPECT_EQ(StripKeyAt(-300, 591, 4), 2);  // Round(-2.03) = -2, folded into the keys
}

TEST(ColorStrip, ColumnsStretchThePaletteOverTheWidth) {
    // The entry is x * 256 / 591 rounded down: column 2 gives 0.87 and so 0, column 3 gives 1.30
    // and so 1.
    const struct { int32_t x, entry; } cases[] = {{0, 0}, {2, 0}, {3, 1}, {295, 127}, {296, 128}, {590, 255}};
    for (const auto& c : cases) EXPECT_EQ(StripEntry(c.x, 591, 256), c.entry) << c.x;
    // A strip wider than the palette shows every entry.
    std::vector<bool> shown(256, false);
    // Each column advances by 256 / 591, less than one entry, so none can be skipped.
    for (int32_t x = 0; x < 591; ++x) shown[StripEntry(x, 591, 256)] = true;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 256);
}

TEST(Palette, LookupNeverReadsPastThePalette) {
    const std::vector<TColor> palette = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0)};
    const struct {
        uint16_t state;
        TColor colour;
    } cases[] = {{0, RGB(1, 0, 0)}, {2, RGB(3, 0, 0)}, {3, RGB(3, 0, 0)}, {65535, RGB(3, 0, 0)}};
    // States past the end take the last colour, up to the largest 16-bit value; an empty palette
    // has no last colour and gives black.
    for (const auto& c : cases) EXPECT_EQ(PaletteColor(palette, c.state), c.colour) << c.state;
    EXPECT_EQ(PaletteColor({}, 5), clBlack);
}
