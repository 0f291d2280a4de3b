#include "pattern/automaton.h"

#include "pattern/automaton_rule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vorinth {

void Hodgepodge::SetResolution(int32_t w) {
    PtnW = w;
    PtnH = Round(std::sqrt(3.0L) * w);
}

bool Hodgepodge::NeedsSeed() const { return Grid.size() != static_cast<size_t>(PtnW) * static_cast<size_t>(PtnH); }

void Hodgepodge::SeedGrid(TRandom& rnd) {
    const int32_t w = PtnW, h = PtnH;
    Grid.assign(static_cast<size_t>(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (y < (x * h) / w) Grid[x + static_cast<size_t>(y) * w] = static_cast<uint16_t>(rnd.Next(UseCol));
}

// The grid inside a one-cell frame that wraps it into a torus.
uint16_t Hodgepodge::FillPadGrid(int32_t w, int32_t h) {
    const size_t stride = w + 2;
    PadGrid.resize(stride * (h + 2));
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* src = Grid.data() + static_cast<size_t>(y) * w;
        uint16_t* dst = PadGrid.data() + (y + 1) * stride;
        std::copy(src, src + w, dst + 1);
        dst[0] = src[w - 1];
        dst[w + 1] = src[0];
    }
    std::copy_n(PadGrid.data() + h * stride, stride, PadGrid.data());
    std::copy_n(PadGrid.data() + stride, stride, PadGrid.data() + (h + 1) * stride);
    // Four states a word: the or of the whole grid in a quarter of the steps.
    const size_t cells = Grid.size(), words = cells / 4;
    uint64_t all = 0;
    for (size_t i = 0; i < words; ++i) {
        uint64_t word;
        std::memcpy(&word, Grid.data() + 4 * i, sizeof word);
        all |= word;
    }
    for (size_t i = 4 * words; i < cells; ++i) all |= Grid[i];
    return static_cast<uint16_t>(all | all >> 16 | all >> 32 | all >> 48);
}

bool Hodgepodge::CommitPadGrid(int32_t w, int32_t h, const std::function<bool()>& commit) {
    if (!commit()) return false;
    const size_t stride = w + 2;
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(PadGrid.data() + (y + 1) * stride + 1, w, Grid.data() + static_cast<size_t>(y) * w);
    return true;
}

uint16_t Hodgepodge::LiteralCell(const uint16_t* cell, int32_t stride) const {
    int32_t a = 0, b = 0, sum = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t s = cell[dy * stride + dx];
            if (s == 0) continue;
            if (s < UseCol - 1) ++a;
            else ++b;
            sum += s;
        }
    if (*cell == 0) return static_cast<uint16_t>(a / Coef1 + b / Coef2);
    // An ill cell with no infected cell near it recovers.
    if (a == 0) return 0;
    return static_cast<uint16_t>((sum / a + Coef3) % UseCol);
}

bool Hodgepodge::StepLiteral(const std::function<void()>& beforeRow, const std::function<bool()>& commit) {
    if (NeedsSeed()) return false;
    const int32_t w = PtnW, h = PtnH, stride = w + 2;
    FillPadGrid(w, h);
    for (int32_t py = 1; py <= h; ++py) {
        beforeRow();
        uint16_t* row = PadGrid.data() + static_cast<size_t>(py) * stride;
        for (int32_t px = 1; px <= w; ++px) row[px] = LiteralCell(row + px, stride);
    }
    return CommitPadGrid(w, h, commit);
}

namespace hodgepodge {

// Slides a window of column shares along the row, updating the cells in place: the left
// column is kept without its middle cell, whose new state joins as `left`.
// With a recorder, each cell's own state and block without its left neighbour are written out;
// a separate instance, so that the program's loop holds nothing of it.
// Tabled: every state of the three rows is below CellRule::kTabled, so no lookup needs a check.
template <bool Record, bool Tabled>
void FastRow(uint16_t* mid, int32_t w, int32_t stride, const CellRule& rule, ChainRecorder* recorder) {
    const auto shareOf = [&rule](uint32_t s) { return Tabled ? rule.TabledShareOf(s) : rule.ShareOf(s); };
    const uint16_t* up = mid - stride;
    const uint16_t* dn = mid + stride;

    uint32_t left = mid[0];
    if constexpr (Record) recorder->FirstLeft.push_back(left);
    uint64_t leftRest = shareOf(up[0]) + shareOf(dn[0]);
    uint32_t own = mid[1];
    uint64_t ownShare = shareOf(own);
    uint64_t centre = shareOf(up[1]) + ownShare + shareOf(dn[1]);
#pragma GCC unroll 4
    for (int32_t px = 1; px <= w; ++px) {
        // The old state of the next cell is read before this one is written, and it and its
        // share are carried on, so each cell is read and looked up once in its own row.
        const uint32_t nextOwn = mid[px + 1];
        const uint64_t nextShare = shareOf(nextOwn);
        const uint64_t right = shareOf(up[px + 1]) + nextShare + shareOf(dn[px + 1]);
        const uint64_t rest = leftRest + centre + right;
        if constexpr (Record) {
            recorder->Own.push_back(own);
            recorder->Rest.push_back(rest);
        }
        left = rule.Next(own, rest, left);
        mid[px] = static_cast<uint16_t>(left);
        leftRest = centre - ownShare;
        own = nextOwn;
        ownShare = nextShare;
        centre = right;
    }
}

}  // namespace hodgepodge

bool Hodgepodge::StepAutomaton(const std::function<void()>& beforeRow, const std::function<bool()>& commit) {
    return StepFast(beforeRow, commit, nullptr);
}

bool Hodgepodge::StepFast(const std::function<void()>& beforeRow, const std::function<bool()>& commit,
                          hodgepodge::ChainRecorder* recorder) {
    if (NeedsSeed()) return false;
    const int32_t w = PtnW, h = PtnH, stride = w + 2;
    const uint16_t allStates = FillPadGrid(w, h);
    // A new state lies below n (or is at most 8), so while no n of this generation is above the
    // table's end, neither is any state it reads. In the program n is at most 512.
    constexpr int32_t kTabled = hodgepodge::CellRule::kTabled;
    bool tabled = allStates < kTabled;  // kTabled is a power of two
    hodgepodge::CellRule rule;
    for (int32_t py = 1; py <= h; ++py) {
        beforeRow();
        // Handlers change the parameters only inside beforeRow, so reading them once per
        // row is the same as reading them at each use.
        rule.Set(UseCol, Coef1, Coef2, Coef3);
        tabled = tabled && UseCol <= kTabled;
        uint16_t* row = PadGrid.data() + static_cast<size_t>(py) * stride;
        if (recorder) hodgepodge::FastRow<true, false>(row, w, stride, rule, recorder);
        else if (tabled) hodgepodge::FastRow<false, true>(row, w, stride, rule, nullptr);
        else hodgepodge::FastRow<false, false>(row, w, stride, rule, nullptr);
    }
    return CommitPadGrid(w, h, commit);
}

}  // namespace vorinth
