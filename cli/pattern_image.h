#pragma once
// The generator's pattern without its window: its stored settings, a seeded run, the face image.
#include <cstdint>
#include <vector>

#include "base/canvas.h"
#include "base/types.h"
#include "kaleidoscope/face_image.h"
#include "pattern/automaton.h"
#include "settings/stored_settings.h"

namespace vorinth {

// Seeds the automaton from `seed` as the first Run after start does from its fresh generator (seed
// 0 is exactly that) and steps it `generations` times at the default coefficients. The grown
// pattern then draws the face image for the triangle at any width, as the window's generator does.
class GrownPattern {
public:
    GrownPattern(const GeneratorSettings& settings, const TTriangle& triangle, int32_t generations, uint32_t seed);
    void FaceImage(int32_t width, TBitmap& image);

private:
    Hodgepodge automaton_;
    std::vector<TColor> palette_;
    FaceImageRenderer renderer_;
};

// The face image of GrownPattern, width pixels wide.
void GrowFaceImage(const GeneratorSettings& settings, const TTriangle& triangle, int32_t generations, uint32_t seed,
                   int32_t width, TBitmap& image);

}  // namespace vorinth
