#include "pattern/automaton.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorinth {

void Hodgepodge::SetResolution(int32_t w) {
    PtnW = w;
    PtnH = Round(std::sqrt(3.0L) * w);
}

bool Hodgepodge::NeedsSeed() const {
    return Grid.size() != static_cast<size_t>(PtnW) * static_cast<size_t>(PtnH);
}

void Hodgepodge::SeedGrid(TRandom& rnd) {
    const int32_t w = PtnW, h = PtnH;
    Grid.assign(static_cast<size_t>(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (y < (x * h) / w) Grid[x + static_cast<size_t>(y) * w] = static_cast<uint16_t>(rnd.Next(UseCol));
}

// The grid inside a one-cell frame that wraps it into a torus.
void Hodgepodge::FillPadGrid(int32_t w, int32_t h) {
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
            if (s < UseCol - 1)
                ++a;
            else
                ++b;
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

namespace {

// A cell's share of a block, packed so one addition accumulates all three figures:
// the state sum in bits 0..31, the infected count in bits 32..35, the ill count in 36..39.
// Healthy cells add nothing because their state is 0.
constexpr int kCountShift = 32;
constexpr uint32_t kIll = 16;  // an ill cell's weight in the packed counts

inline uint64_t Share(uint32_t s, uint32_t n) {
    const uint64_t infected = (s - 1u) < (n - 2u);
    const uint64_t ill = s >= n - 1u;
    return s | ((infected + kIll * ill) << kCountShift);
}

// The rule for one setting of n and the coefficients, in tables so that the cell loop
// needs no division and no arithmetic classification of the cells it reads.
class CellRule {
public:
    void Set(int32_t n, int32_t c1, int32_t c2, int32_t c3) {
        if (static_cast<uint32_t>(n) != n_) {
            n_ = static_cast<uint32_t>(n);
            for (uint32_t s = 0; s < share_.size(); ++s) share_[s] = Share(s, n_);
        }
        if (c1 == c1_ && c2 == c2_ && c3 == c3_) return;
        c1_ = c1, c2_ = c2, c3_ = c3;
        for (uint32_t a = 0; a < 16; ++a) {
            // ceil(2^32 / a): the product's high half is sum / a for every sum a block can hold.
            reciprocal_[a] = a == 0 ? 0 : ((uint64_t{1} << 32) + a - 1) / a;
            // a = 0 only happens for an ill cell with no infected cell near it: it recovers.
            increment_[a] = a == 0 ? 0 : static_cast<uint32_t>(c3);
            for (uint32_t b = 0; b < 16; ++b) healthy_[a + kIll * b] = static_cast<uint16_t>(a / c1 + b / c2);
        }
    }

    uint64_t ShareOf(uint32_t s) const { return s < share_.size() ? share_[s] : Share(s, n_); }

    // New state of a cell whose block is `rest` plus its left neighbour `left`. Every
    // candidate is looked up before the left neighbour's class picks one, which keeps the
    // chain from one cell to the next short.
    uint32_t Next(uint32_t own, uint64_t rest, uint32_t left) const {
        const uint32_t counts = static_cast<uint32_t>(rest >> kCountShift) & 0xFF;
        const uint32_t a = counts & 0xF;
        const bool infected = left - 1u < n_ - 2u;
        const bool ill = left >= n_ - 1u;
        if (own == 0) return healthy_[counts + (infected ? 1 : ill ? kIll : 0)];
        const uint32_t sum = static_cast<uint32_t>(rest) + left;
        const uint64_t reciprocal = infected ? reciprocal_[a + 1] : reciprocal_[a];
        const uint32_t increment = infected ? increment_[a + 1] : increment_[a];
        uint32_t v = static_cast<uint32_t>((sum * reciprocal) >> 32) + increment;
        if (v >= n_) v %= n_;
        return v;
    }

private:
    uint32_t n_ = 0;
    int32_t c1_ = 0, c2_ = 0, c3_ = 0;
    std::array<uint64_t, 1024> share_{};
    std::array<uint64_t, 16> reciprocal_{};
    std::array<uint32_t, 16> increment_{};
    std::array<uint16_t, 256> healthy_{};
};

// Slides a window of column shares along the row, updating the cells in place: the left
// column is kept without its middle cell, whose new state joins as `left`.
void FastRow(uint16_t* mid, int32_t w, int32_t stride, const CellRule& rule) {
    const uint16_t* up = mid - stride;
    const uint16_t* dn = mid + stride;
    auto column = [&](int32_t px) { return rule.ShareOf(up[px]) + rule.ShareOf(mid[px]) + rule.ShareOf(dn[px]); };

    uint32_t left = mid[0];
    uint64_t leftRest = column(0) - rule.ShareOf(left);
    uint64_t centre = column(1);
    for (int32_t px = 1; px <= w; ++px) {
        const uint64_t right = column(px + 1);
        const uint32_t own = mid[px];
        left = rule.Next(own, leftRest + centre + right, left);
        mid[px] = static_cast<uint16_t>(left);
        leftRest = centre - rule.ShareOf(own);
        centre = right;
    }
}

}  // namespace

bool Hodgepodge::StepAutomaton(const std::function<void()>& beforeRow, const std::function<bool()>& commit) {
    if (NeedsSeed()) return false;
    const int32_t w = PtnW, h = PtnH, stride = w + 2;
    FillPadGrid(w, h);
    CellRule rule;
    for (int32_t py = 1; py <= h; ++py) {
        beforeRow();
        // Handlers change the parameters only inside beforeRow, so reading them once per
        // row is the same as reading them at each use.
        rule.Set(UseCol, Coef1, Coef2, Coef3);
        FastRow(PadGrid.data() + static_cast<size_t>(py) * stride, w, stride, rule);
    }
    return CommitPadGrid(w, h, commit);
}

}  // namespace vorinth
