/*
 * Turns a few key colours into a longer cyclic ramp and converts between strip columns, ramp
 * entries and keys. BuildColorRamp does the interpolation, and ResampleKeyColors reuses it to
 * change the number of keys. The functions keep no state.
 */
#include "pattern/color_ramp.h"

#include <stdexcept>

#include "base/numeric.h"

namespace vorinth {

namespace {

uint8_t Channel(TColor c, int shift) { return static_cast<uint8_t>((c >> shift) & 0xFF); }

TColor Blend(TColor a, TColor b, float t) {
    TColor result = 0;
    for (int shift : {0, 8, 16}) {
        const int32_t ca = Channel(a, shift), cb = Channel(b, shift);
        const int32_t c = (ca + Round(static_cast<Extended>(cb - ca) * t)) & 0xFF;
        result |= c << shift;
    }
    return result;
}

}  // namespace

void BuildColorRamp(std::span<const TColor> keys, std::span<TColor> ramp) {
    const size_t n = keys.size(), m = ramp.size();
    if (n < 2 || m < 2) return;
    const Extended step = static_cast<Extended>(n) / static_cast<Extended>(m);
    for (size_t c = 0; c < m; ++c) {
        // With 4 keys and 256 entries the step is 1/64: entry 96 gives p = 1.5, halfway from key 1
        // to key 2, and entry 255 lies between key 3 and key 0.
        const float p = Sgl(step * static_cast<Extended>(c));
        const size_t i = static_cast<size_t>(Trunc(p));
        const float t = Sgl(static_cast<Extended>(p) - static_cast<Extended>(i));
        // p stays below n for every size the program uses; the modulo only guards the array.
        ramp[c] = Blend(keys[i % n], keys[(i + 1) % n], t);
    }
}

void ResampleKeyColors(std::vector<TColor>& keys, int32_t newCount) {
    // The copy is needed because source and target must not overlap. An unchanged count gives step
    // 1 and so the same keys again.
    const std::vector<TColor> old = keys;
    keys.resize(static_cast<size_t>(newCount));
    BuildColorRamp(old, keys);
}

int32_t StripEntry(int32_t x, int32_t stripWidth, int32_t useCol) {
    if (stripWidth <= 0) throw std::domain_error("Division by zero");
    return (useCol * x) / stripWidth;
}

int32_t StripKeyAt(int32_t x, int32_t stripWidth, int32_t colDiv) {
    if (colDiv < 2) return -1;
    // The modulo makes the right end of the strip belong to key 0: with 4 keys on 400 pixels, x =
    // 390 gives 3.9, rounded to 4, hence 0.
    const int32_t k = Round(Div(x, stripWidth) * colDiv) % colDiv;
    // Only a click left of the strip could make k negative; fold it back into the keys.
    return k < 0 ? k + colDiv : k;
}

TColor PaletteColor(std::span<const TColor> palette, uint16_t state) {
    if (palette.empty()) return clBlack;
    return palette[state < palette.size() ? state : palette.size() - 1];
}

}  // namespace vorinth
