#pragma once
// The hodgepodge machine behind the generator window: healthy (0), infected (1..n-2)
// and ill (n-1 and above) cells on a torus, updated in place row by row.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/numeric.h"

namespace vorinth {

namespace hodgepodge {
struct ChainRecorder;
}

class Hodgepodge {
public:
    int32_t PtnW = 100, PtnH = 173;  // W, H
    int32_t UseCol = 256;            // n, the number of states
    int32_t Coef1 = 2, Coef2 = 3, Coef3 = 5;
    std::vector<uint16_t> Grid;     // W x H, row-major
    std::vector<uint16_t> PadGrid;  // (W+2) x (H+2) scratch, kept so a step need not allocate

    // W := w, H := Round(sqrt(3) * w). Grid keeps its size until the next seeding.
    void SetResolution(int32_t w);

    bool NeedsSeed() const;

    // Random states in the triangle above the top-left to bottom-right diagonal.
    void SeedGrid(TRandom& rnd);

    // One generation. beforeRow() runs before every row and may change UseCol, the
    // coefficients, even PtnW/PtnH (the step keeps the sizes it started with).
    // commit() decides at the end whether the generation replaces Grid.
    // Returns true when committed; does nothing and returns false while NeedsSeed().
    bool StepAutomaton(const std::function<void()>& beforeRow, const std::function<bool()>& commit);

    // The rule exactly as stated, nine reads per cell; kept as the reference for StepAutomaton.
    bool StepLiteral(const std::function<void()>& beforeRow, const std::function<bool()>& commit);

    // StepAutomaton, handing each row's chain inputs to `recorder` when there is one.
    bool StepFast(const std::function<void()>& beforeRow, const std::function<bool()>& commit,
                  hodgepodge::ChainRecorder* recorder);

private:
    uint16_t FillPadGrid(int32_t w, int32_t h);  // gives every state or-ed together
    bool CommitPadGrid(int32_t w, int32_t h, const std::function<bool()>& commit);
    uint16_t LiteralCell(const uint16_t* cell, int32_t stride) const;
};

}  // namespace vorinth
