/*
 * Holds key colours and the palette made from them, and keeps the two counts consistent. Each
 * change goes through Load or a setter, which corrects the count, adjusts the storage and ends in
 * Rebuild. DrawColorStrip paints a palette handed to it.
 */
#include "pattern/generator_colors.h"

#include <algorithm>

#include "pattern/color_ramp.h"

namespace vorinth {

GeneratorColors::GeneratorColors() {
    Load(256, 2, [](int32_t, TColor def) { return def; });
}

// The integer division gives 0 until k reaches colDiv - 1, where it gives 1; colDiv must be at
// least 2.
TColor GeneratorColors::DefaultKey(int32_t k, int32_t colDiv) { return (k / (colDiv - 1)) * 16777215; }

void GeneratorColors::Load(int32_t useCol, int32_t colDiv, const std::function<TColor(int32_t, TColor)>& key) {
    // A count below 2 would divide by zero in the default keys.
    colDiv = std::clamp(colDiv, kMinColDiv, kMaxColDiv);
    useCol_ = std::max(std::clamp(useCol, kMinUseCol, kMaxUseCol), colDiv);
    keys_.resize(static_cast<size_t>(colDiv));
    for (int32_t k = 0; k < colDiv; ++k) keys_[static_cast<size_t>(k)] = key(k, DefaultKey(k, colDiv));
    palette_.assign(static_cast<size_t>(useCol_), clBlack);
    Rebuild();
}

int32_t GeneratorColors::SetUseCol(int32_t n) {
    // The key count wins here: asking for 16 colours while 20 keys exist gives 20.
    useCol_ = std::max(std::clamp(n, kMinUseCol, kMaxUseCol), ColDiv());
    palette_.resize(static_cast<size_t>(useCol_));
    Rebuild();
    return useCol_;
}

int32_t GeneratorColors::SetColDiv(int32_t n) {
    // Here the colours win instead: 32 keys asked for with 16 colours in use give 16.
    n = std::min(std::clamp(n, kMinColDiv, kMaxColDiv), useCol_);
    ResampleKeyColors(keys_, n);
    Rebuild();
    return n;
}

void GeneratorColors::SetKey(int32_t k, TColor color) {
    // A k out of range throws here, before anything has changed.
    keys_.at(static_cast<size_t>(k)) = color;
    Rebuild();
}

void GeneratorColors::Rebuild() { BuildColorRamp(keys_, palette_); }

void DrawColorStrip(TCanvas& c, int32_t w, int32_t h, std::span<const TColor> palette, int32_t useCol) {
    for (int32_t x = 0; x < w; ++x) {
        c.Pen.Color = PaletteColor(palette, static_cast<uint16_t>(StripEntry(x, w, useCol)));
        c.MoveTo(x, 0);
        c.LineTo(x, h);
    }
}

}  // namespace vorinth
