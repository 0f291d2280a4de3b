/*
 * Grows an automaton pattern once, in the constructor, then renders it as a triangle's face image
 * at whatever width is asked.
 */
#include "cli/pattern_image.h"

namespace vorinth {

GrownPattern::GrownPattern(const GeneratorSettings& settings, const TTriangle& triangle, int32_t generations,
                           uint32_t seed)
    : palette_(settings.Colors.Palette()) {
    automaton_.SetResolution(settings.PtnW);
    automaton_.UseCol = settings.Colors.UseCol();
    TRandom random(seed);
    automaton_.SeedGrid(random);
    // Zero or negative generations run no step and leave the grid as seeded.
    for (int32_t i = 0; i < generations; ++i) automaton_.StepAutomaton([] {}, [] { return true; });
    renderer_.SetTriangle(triangle);
    renderer_.SetFill(FaceFill::Box);  // as the window's sheet image: no white seams
}

void GrownPattern::FaceImage(int32_t width, TBitmap& image) {
    // The view is built on each call from the already grown grid, so another width needs no
    // regrowing.
    renderer_.MakeFaceImage(PatternView{automaton_.PtnW, automaton_.PtnH, automaton_.Grid, palette_}, image, width);
}

void GrowFaceImage(const GeneratorSettings& settings, const TTriangle& triangle, int32_t generations, uint32_t seed,
                   int32_t width, TBitmap& image) {
    GrownPattern(settings, triangle, generations, seed).FaceImage(width, image);
}

}  // namespace vorinth
