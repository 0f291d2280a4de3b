#include "cli/pattern_image.h"

#include <algorithm>
#include <string>

#include "kaleidoscope/face_image.h"
#include "pattern/automaton.h"
#include "pattern/color_ramp.h"

namespace vorinth {

namespace {
const char* const kSection = "TImageMkFm";
// The generator's track-bar ranges.
constexpr int32_t kPtnWMin = 10, kPtnWMax = 500, kUseColMin = 16, kUseColMax = 512, kColDivMin = 2, kColDivMax = 32;
}  // namespace

GeneratorSettings LoadGeneratorSettings(const TIniFile& ini) {
    GeneratorSettings g;
    g.PtnW = std::clamp(ini.ReadInteger(kSection, "PtnW", 100), kPtnWMin, kPtnWMax);
    g.UseCol = std::clamp(ini.ReadInteger(kSection, "UseCol", 256), kUseColMin, kUseColMax);
    g.ColDiv = std::clamp(ini.ReadInteger(kSection, "ColDiv", 2), kColDivMin, kColDivMax);
    if (g.ColDiv > g.UseCol) g.UseCol = g.ColDiv;
    g.Keys.assign(static_cast<size_t>(g.ColDiv), clBlack);
    for (int32_t k = 0; k < g.ColDiv; ++k)
        g.Keys[static_cast<size_t>(k)] =
            ini.ReadInteger(kSection, "Color" + std::to_string(k), (k / (g.ColDiv - 1)) * 16777215);
    // The window's start-up passes the key count through its track bar, which resamples the keys.
    ResampleKeyColors(g.Keys, g.ColDiv);
    return g;
}

void GrowFaceImage(const GeneratorSettings& settings, const TTriangle& triangle, int32_t generations, uint32_t seed,
                   int32_t width, TBitmap& image) {
    Hodgepodge automaton;
    automaton.SetResolution(settings.PtnW);
    automaton.UseCol = settings.UseCol;
    std::vector<TColor> palette(static_cast<size_t>(settings.UseCol), clBlack);
    BuildColorRamp(settings.Keys, palette);
    TRandom random(seed);
    automaton.SeedGrid(random);
    for (int32_t i = 0; i < generations; ++i) automaton.StepAutomaton([] {}, [] { return true; });
    FaceImageRenderer renderer;
    renderer.SetTriangle(triangle);
    renderer.MakeFaceImage(PatternView{automaton.PtnW, automaton.PtnH, automaton.Grid, palette}, image, width);
}

}  // namespace vorinth
