#include "cli/pattern_image.h"

#include <algorithm>
#include <string>

#include "kaleidoscope/face_image.h"
#include "pattern/automaton.h"

namespace vorinth {

void GrowFaceImage(const GeneratorSettings& settings, const TTriangle& triangle, int32_t generations, uint32_t seed,
                   int32_t width, TBitmap& image) {
    Hodgepodge automaton;
    automaton.SetResolution(settings.PtnW);
    automaton.UseCol = settings.Colors.UseCol();
    TRandom random(seed);
    automaton.SeedGrid(random);
    for (int32_t i = 0; i < generations; ++i) automaton.StepAutomaton([] {}, [] { return true; });
    FaceImageRenderer renderer;
    renderer.SetTriangle(triangle);
    renderer.SetFill(FaceFill::Box);  // as the window's sheet image: no white seams
    renderer.MakeFaceImage(PatternView{automaton.PtnW, automaton.PtnH, automaton.Grid, settings.Colors.Palette()},
                           image, width);
}

}  // namespace vorinth
