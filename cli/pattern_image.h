#pragma once
// The generator's pattern without its window: its stored settings, a seeded run, the face image.
#include <cstdint>

#include "base/canvas.h"
#include "base/types.h"
#include "settings/stored_settings.h"

namespace vorinth {

// Seeds the automaton from `seed` as the first Run after start does from its fresh generator (seed
// 0 is exactly that), steps it `generations` times at the default coefficients and draws the face
// image for the triangle, width pixels wide.
void GrowFaceImage(const GeneratorSettings& settings, const TTriangle& triangle, int32_t generations, uint32_t seed,
                   int32_t width, TBitmap& image);

}  // namespace vorinth
