#pragma once
// The generator's colours as one value with its rules: the number of colours in use is never below
// the number of key colours, the palette is as long as the colours in use, and there are as many keys
// as the key count says.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/canvas.h"
#include "base/types.h"

namespace vorinth {

class GeneratorColors {
public:
    static constexpr int32_t kMinUseCol = 16, kMaxUseCol = 512;
    static constexpr int32_t kMinColDiv = 2, kMaxColDiv = 32;
    static constexpr int32_t kMinPtnW = 10, kMaxPtnW = 500;

    GeneratorColors();

    // Key k of colDiv keys when the file has none: white for the last, black for the others.
    static TColor DefaultKey(int32_t k, int32_t colDiv);

    // Stored counts, which a hand-edited file may hold out of range, brought into range first; then
    // the keys, each read through key(k, its default).
    void Load(int32_t useCol, int32_t colDiv, const std::function<TColor(int32_t k, TColor def)>& key);

    // Both return the count that holds afterwards, which the rule above may have raised or lowered.
    int32_t SetUseCol(int32_t n);
    int32_t SetColDiv(int32_t n);  // the keys are resampled from the old ramp
    void SetKey(int32_t k, TColor color);

    int32_t UseCol() const { return useCol_; }
    int32_t ColDiv() const { return static_cast<int32_t>(keys_.size()); }
    const std::vector<TColor>& Keys() const { return keys_; }
    const std::vector<TColor>& Palette() const { return palette_; }

private:
    void Rebuild();
    int32_t useCol_ = 256;
    std::vector<TColor> keys_;
    std::vector<TColor> palette_;
};

// The palette as a strip, one palette entry per column.
void DrawColorStrip(TCanvas& canvas, int32_t width, int32_t height, std::span<const TColor> palette, int32_t useCol);

}  // namespace vorinth
