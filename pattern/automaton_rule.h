#pragma once
// The fast step's cell rule, apart so that a benchmark can time the chain from cell to cell alone.
#include <array>
#include <cstdint>
#include <vector>

namespace vorinth::hodgepodge {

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

    static constexpr uint32_t kTabled = 1024;  // states below this have their share in a table
    uint64_t ShareOf(uint32_t s) const { return s < kTabled ? share_[s] : Share(s, n_); }
    uint64_t TabledShareOf(uint32_t s) const { return share_[s]; }  // s < kTabled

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
    std::array<uint64_t, kTabled> share_{};
    std::array<uint64_t, 16> reciprocal_{};
    std::array<uint32_t, 16> increment_{};
    std::array<uint16_t, 256> healthy_{};
};

// What a generation feeds the chain, row after row: the frame cell each row starts from, and for
// every cell its own old state and its block without the left neighbour.
struct ChainRecorder {
    std::vector<uint32_t> FirstLeft;
    std::vector<uint32_t> Own;
    std::vector<uint64_t> Rest;
};

}  // namespace vorinth::hodgepodge
