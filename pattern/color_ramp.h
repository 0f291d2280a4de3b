#pragma once
// The cyclic colour ramp that turns automaton states into colours, and the arithmetic
// of the colour strip that shows it.
#include <cstdint>
#include <span>
#include <vector>

#include "base/types.h"

namespace vorinth {

// Spreads the cyclic sequence `keys` evenly over `ramp`, interpolating each channel linearly
// and blending from the last key back to the first. Leaves `ramp` alone when either holds
// fewer than two entries. The two must not overlap.
void BuildColorRamp(std::span<const TColor> keys, std::span<TColor> ramp);

// Gives `keys` newCount entries taken from the old keys' cyclic ramp.
void ResampleKeyColors(std::vector<TColor>& keys, int32_t newCount);

// Palette entry shown in column x of a strip stripWidth pixels wide (stripWidth > 0).
int32_t StripEntry(int32_t x, int32_t stripWidth, int32_t useCol);

// Key colour nearest to a click at x; -1 when there are fewer than two keys.
int32_t StripKeyAt(int32_t x, int32_t stripWidth, int32_t colDiv);

// Colour of a state; states left over from a larger palette take its last entry.
// An empty palette gives black.
TColor PaletteColor(std::span<const TColor> palette, uint16_t state);

}  // namespace vorinth
