#pragma once
// What the main window may ask of the pattern generator window, and nothing more.
#include <span>

#include "base/canvas.h"
#include "base/types.h"

namespace vorinth {

class IPatternGenerator {
public:
    virtual ~IPatternGenerator() = default;
    virtual void SetTriangle(std::span<const TSglPoint> triangle) = 0;
    virtual bool PatternReady() const = 0;
    virtual void MakeFaceImage(TBitmap& bitmap, int32_t width) = 0;
    virtual void ShowGenerator() = 0;
};

}  // namespace vorinth
