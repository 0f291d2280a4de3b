/*
 * Exercises a cellular automaton on a torus whose step exists in two forms, one literal and one
 * fast. The rule tests run the same table of cases through both forms, and the later tests run
 * them side by side and demand identical grids after each generation. A model gets its size first
 * and then its cells, either by seeding or by filling the grid directly, before it can step. While
 * stepping it calls back before each row and asks once whether to keep the result; the return
 * value tells whether the generation was committed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "pattern/automaton.h"

using namespace vorinth;

namespace {

const std::function<void()> kNoMessages = [] {};
// Answering true commits the generation; answering false makes the step throw its result away.
const std::function<bool()> kRunChecked = [] { return true; };

using StepFn = bool (Hodgepodge::*)(const std::function<void()>&, const std::function<bool()>&);
// Member pointers let one loop run a test on both forms; the name goes into the failure message.
const std::pair<const char*, StepFn> kSteps[] = {{"literal", &Hodgepodge::StepLiteral},
                                                 {"fast", &Hodgepodge::StepAutomaton}};

// Sets the size and a matching grid directly, so a step accepts the model without SeedGrid. The
// width is widened to size_t before multiplying, so the product is not formed in 32 bits.
Hodgepodge Blank(int32_t w, int32_t h, int32_t n = 256) {
    Hodgepodge m;
    m.PtnW = w;
    m.PtnH = h;
    m.UseCol = n;
    m.Grid.assign(static_cast<size_t>(w) * h, 0);
    return m;
}

// Cells are stored row by row, so (x, y) lies at x + y * PtnW.
void Set(Hodgepodge& m, int32_t x, int32_t y, uint16_t s) { m.Grid[x + static_cast<size_t>(y) * m.PtnW] = s; }
uint16_t At(const Hodgepodge& m, int32_t x, int32_t y) { return m.Grid[x + static_cast<size_t>(y) * m.PtnW]; }

Hodgepodge RandomGrid(int32_t w, int32_t h, int32_t n, uint16_t maxState, uint32_t seed) {
    Hodgepodge m = Blank(w, h, n);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> state(0, maxState);
    // About a third of the cells are forced to 0, because a uniform draw over a wide range would
    // leave hardly any healthy cells and the infection rule would go untested. The fixed seed
    // makes a failing grid repeatable.
    for (auto& s : m.Grid) s = static_cast<uint16_t>(gen() % 3 == 0 ? 0 : state(gen));
    return m;
}

// The eight torus neighbours of (0, 0) on a W x H grid, in the order upper-left .. lower-right.
std::vector<std::pair<int32_t, int32_t>> NeighboursOfOrigin(int32_t w, int32_t h) {
    // Coordinates of -1 wrap to the far edge: on a 5 x 6 grid the upper-left neighbour is (4, 5).
    // Width and height must be at least 3, or some of the eight would coincide.
    return {{w - 1, h - 1}, {0, h - 1}, {1, h - 1}, {w - 1, 0}, {1, 0}, {w - 1, 1}, {0, 1}, {1, 1}};
}

}  // namespace

TEST(Hodgepodge, ResolutionGivesHeightSqrt3TimesWidth) {
    // The height is rounded to nearest, not cut off: 101 * 1.7320508 = 174.94 gives 175, while 10
    // gives 17.32 and so 17.
    const struct { int32_t w, h; } cases[] = {{10, 17}, {100, 173}, {101, 175}, {500, 866}};
    for (const auto& c : cases) {
        Hodgepodge m;
        m.SetResolution(c.w);
        EXPECT_EQ(m.PtnW, c.w);
        EXPECT_EQ(m.PtnH, c.h) << c.w;
    }
}

TEST(Hodgepodge, SeedFillsTheTriangleAboveTheDiagonal) {
    Hodgepodge m;
    m.SetResolution(10);
    EXPECT_TRUE(m.NeedsSeed());
    TRandom rnd;
    m.SeedGrid(rnd);
    ASSERT_EQ(m.Grid.size(), 170u);
    EXPECT_FALSE(m.NeedsSeed());

    // 72 seeded cells means exactly 72 draws, taken row by row from the left.
    TRandom ref;
    for (int i = 0; i < 72; ++i) ref.Next(256);
    EXPECT_EQ(rnd.State(), ref.State());

    TRandom replay;
    // replay is shared between calls and advances only for seeded cells, so rows must be checked
    // from 0 upwards without gaps. Rows 0 to 2 use 9, 8 and 8 draws.
    auto expectRow = [&](int32_t y, int32_t firstSeeded) {
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(At(m, x, y), x >= firstSeeded ? replay.Next(256) : 0) << x << "," << y;
    };
    expectRow(0, 1);
    expectRow(1, 2);
    expectRow(2, 2);
    for (int32_t y = 0; y < 17; ++y) EXPECT_EQ(At(m, 0, y), 0) << y;
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(At(m, x, 16), 0) << x;
}

TEST(Hodgepodge, SeedDrawsFromAllStates) {
    Hodgepodge m;
    m.SetResolution(100);
    m.UseCol = 16;
    TRandom rnd;
    m.SeedGrid(rnd);
    // The set is ordered and free of duplicates, so 16 members with 15 as the largest means
    // exactly the states 0 to 15.
    std::set<uint16_t> seen(m.Grid.begin(), m.Grid.end());
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(*seen.rbegin(), 15);
}

TEST(Hodgepodge, HealthyGridStaysHealthy) {
    for (const auto& [name, step] : kSteps) {
        Hodgepodge m = Blank(13, 23);
        for (int g = 0; g < 20; ++g) ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
        EXPECT_EQ(std::count(m.Grid.begin(), m.Grid.end(), 0), 13 * 23) << name;
    }
}

// State 0 is healthy, n - 1 and above is ill, anything between is infected. A healthy cell becomes
// floor(infected / coef1) + floor(ill / coef2) over its eight neighbours. Any other cell takes the
// sum S of all nine states in its block, divides it by a, the number of infected cells in the
// block including itself, adds coef3 and wraps modulo n. With a = 0 it becomes 0, which avoids the
// division.
TEST(Hodgepodge, CellRuleByNeighbourhood) {
    // The tested cell is (0, 0): it is computed first, so every cell of its block still
    // holds the previous generation.
    const struct {
        const char* what;
        uint16_t own;
        std::array<uint16_t, 8> neighbours;
        int32_t n, c1, c2, c3;
        // Worked from the row summing 2000: the ill centre adds 255 to S but not to a, so 2000 / 8
        // = 250, plus 20 is 270, and 270 mod 256 = 14. Counting the centre in a would give 222 +
        // 20 = 242 instead.
        uint16_t expected;
    } cases[] = {
        {"healthy, 8 infected, coef1 2", 0, {5, 5, 5, 5, 5, 5, 5, 5}, 256, 2, 3, 5, 4},
        {"healthy, 8 ill, coef2 3", 0, {255, 255, 255, 255, 255, 255, 255, 255}, 256, 2, 3, 5, 2},
        {"healthy, 4 + 4, coefs 9", 0, {5, 255, 5, 255, 5, 255, 5, 255}, 256, 9, 9, 5, 0},
        {"healthy, 7 infected 1 ill, coefs 2 1", 0, {1, 2, 3, 4, 5, 6, 7, 300}, 256, 2, 1, 5, 4},
        {"infected 10 alone, coef3 5", 10, {0, 0, 0, 0, 0, 0, 0, 0}, 256, 2, 3, 5, 15},
        {"8 infected + 1 ill summing 2000", 255, {218, 218, 218, 218, 218, 218, 218, 219}, 256, 2, 3, 20, 14},
        {"ill cell counts in S, not in a", 255, {100, 0, 0, 0, 0, 0, 0, 0}, 256, 2, 3, 5, 104},
        {"ill cell without infected recovers", 255, {0, 0, 0, 0, 0, 0, 0, 0}, 256, 2, 3, 5, 0},
        {"ill cell among ill cells recovers", 255, {255, 255, 0, 0, 300, 0, 0, 255}, 256, 2, 3, 5, 0},
        {"result wraps modulo n", 250, {0, 250, 0, 0, 0, 0, 0, 0}, 256, 2, 3, 20, 14},
        {"n lowered: 15 and above count as ill", 0, {15, 16, 200, 15, 14, 14, 1, 0}, 16, 1, 1, 5, 7},
        {"n lowered: leftover own state wraps", 14, {200, 0, 0, 0, 0, 0, 0, 0}, 16, 2, 3, 5, 11},
    };
    for (const auto& [name, step] : kSteps)
        for (const auto& c : cases) {
            Hodgepodge m = Blank(5, 6, c.n);
            m.Coef1 = c.c1;
            m.Coef2 = c.c2;
            m.Coef3 = c.c3;
            Set(m, 0, 0, c.own);
            const auto around = NeighboursOfOrigin(5, 6);
            for (size_t i = 0; i < 8; ++i) Set(m, around[i].first, around[i].second, c.neighbours[i]);
            ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
            EXPECT_EQ(At(m, 0, 0), c.expected) << name << ": " << c.what;
        }
}

TEST(Hodgepodge, OriginSeesExactlyItsTorusNeighbours) {
    const int32_t w = 5, h = 6;
    const auto around = NeighboursOfOrigin(w, h);
    for (const auto& [name, step] : kSteps)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The origin itself is left out, since an infected origin would follow the other
                // branch of the rule.
                if (x == 0 && y == 0) continue;
                Hodgepodge m = Blank(w, h);
                // With coefficient 1 a single infected neighbour is enough to give floor(1 / 1) =
                // 1, so the origin reveals each cell it reads.
                m.Coef1 = 1;
                Set(m, x, y, 7);
                ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
                const bool neighbour = std::find(around.begin(), around.end(), std::pair{x, y}) != around.end();
                EXPECT_EQ(At(m, 0, 0), neighbour ? 1 : 0) << name << " infected at " << x << "," << y;
            }
}

TEST(Hodgepodge, UpdateIsInPlaceRowByRow) {
    // (0, 0) turns from infected 14 to ill 15. With coefficient 1 at 9 only an ill
    // neighbour infects a healthy cell, so exactly the cells that read (0, 0) after
    // its update turn: right, below and lower-right. The frame copies (seen by the last
    // column and the last row) keep the old 14.
    for (const auto& [name, step] : kSteps) {
        Hodgepodge m = Blank(5, 6, 16);
        m.Coef1 = 9;
        m.Coef2 = 1;
        m.Coef3 = 1;
        Set(m, 0, 0, 14);
        ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                uint16_t expected = 0;
                // 14 / 1 + 1 = 15, which is n - 1 and therefore ill.
                if (x == 0 && y == 0) expected = 15;
                // These cells become 1, which is only infected. Even eight infected neighbours
                // give floor(8 / 9) = 0, so the change spreads no further within this generation.
                if ((x == 1 && y == 0) || (x == 0 && y == 1) || (x == 1 && y == 1)) expected = 1;
                EXPECT_EQ(At(m, x, y), expected) << name << " at " << x << "," << y;
            }
    }
}

TEST(Hodgepodge, DiscardedGenerationLeavesGridAsItWas) {
    for (const auto& [name, step] : kSteps) {
        Hodgepodge m;
        m.SetResolution(20);
        TRandom rnd;
        m.SeedGrid(rnd);
        // One generation is committed first, so the discarded one starts from a model that has
        // already stepped.
        ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
        const auto before = m.Grid;
        int rows = 0, asked = 0;
        const bool committed = (m.*step)([&] { ++rows; },
                                         [&] {
                                             ++asked;
                                             return false;
                                         });
        EXPECT_FALSE(committed) << name;
        // The row callback runs for the full height even when the result is then thrown away.
        EXPECT_EQ(rows, m.PtnH) << name;
        EXPECT_EQ(asked, 1) << name;
        EXPECT_EQ(m.Grid, before) << name;
        // The same generation, committed, does change the grid.
        EXPECT_TRUE((m.*step)(kNoMessages, kRunChecked));
        EXPECT_NE(m.Grid, before) << name;
    }
}

TEST(Hodgepodge, LoweringStatesLeavesOnlyStatesBelowTheNewCount) {
    for (const auto& [name, step] : kSteps) {
        Hodgepodge m;
        m.SetResolution(30);
        TRandom rnd;
        m.SeedGrid(rnd);
        for (int g = 0; g < 5; ++g) ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
        // Without states well above the new count, the final check could pass without testing
        // anything.
        ASSERT_GT(*std::max_element(m.Grid.begin(), m.Grid.end()), 100) << name;
        m.UseCol = 16;
        ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
        EXPECT_LT(*std::max_element(m.Grid.begin(), m.Grid.end()), 16) << name;
    }
}

TEST(Hodgepodge, ResolutionChangeDuringAGenerationWaitsForTheNextSeed) {
    for (const auto& [name, step] : kSteps) {
        Hodgepodge m, untouched;
        m.SetResolution(20);
        TRandom rnd;
        m.SeedGrid(rnd);
        // Copied before the step, so both models start from the same cells and differ only in the
        // resize.
        untouched = m;
        int row = 0;
        const bool committed = (m.*step)(
            [&] {
                // The resize arrives at the third row. The running generation still finishes at
                // the old size: 20 * 1.732 = 34.64 gives the 35 rows checked below.
                if (++row == 3) m.SetResolution(50);
            },
            kRunChecked);
        ASSERT_TRUE((untouched.*step)(kNoMessages, kRunChecked));
        EXPECT_TRUE(committed) << name;
        EXPECT_EQ(row, 35) << name;
        EXPECT_EQ(m.Grid, untouched.Grid) << name;
        EXPECT_TRUE(m.NeedsSeed()) << name;
        // The next step refuses the stale grid until it is seeded again.
        const auto stale = m.Grid;
        EXPECT_FALSE((m.*step)(kNoMessages, kRunChecked)) << name;
        EXPECT_EQ(m.Grid, stale) << name;
    }
}

TEST(Hodgepodge, StepsReuseTheirBuffers) {
    for (const auto& [name, step] : kSteps) {
        Hodgepodge m;
        m.SetResolution(40);
        TRandom rnd;
        m.SeedGrid(rnd);
        ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
        // The pointers are taken after the first step, which may still allocate.
        const uint16_t* pad = m.PadGrid.data();
        const uint16_t* grid = m.Grid.data();
        const size_t capacity = m.PadGrid.capacity();
        // The padded grid has a one-cell frame on every side: 40 x 69 becomes 42 x 71.
        EXPECT_EQ(m.PadGrid.size(), 42u * 71u);
        // Five is odd, so a commit that swapped two buffers would also leave Grid at a different
        // address and be noticed.
        for (int g = 0; g < 5; ++g) ASSERT_TRUE((m.*step)(kNoMessages, kRunChecked));
        EXPECT_EQ(m.PadGrid.data(), pad) << name;
        EXPECT_EQ(m.PadGrid.capacity(), capacity) << name;
        EXPECT_EQ(m.Grid.data(), grid) << name;
    }
}

// The fast step must give the literal rule's states exactly.
namespace {

struct Coefs {
    int32_t c1, c2, c3;
};
// The settings include the extremes: 1 lets a single neighbour infect, while 9 exceeds the eight
// neighbours and so switches that kind of infection off.
const Coefs kCoefSettings[] = {{2, 3, 5}, {1, 1, 1}, {9, 9, 20}, {4, 7, 13}, {1, 9, 2}};

// The model is taken by value and copied again, so both forms start equal and the caller's model
// stays as it was. The row counters run on across generations, and each form has its own, so both
// see the same parameter changes at the same rows. A failed ASSERT leaves only this function;
// loops in the calling test go on.
void ExpectSameRun(Hodgepodge literal, int generations, const std::function<void(Hodgepodge&, int)>& onRow,
                   const std::string& label) {
    Hodgepodge fast = literal;
    int literalRow = 0, fastRow = 0;
    for (int g = 0; g < generations; ++g) {
        ASSERT_TRUE(literal.StepLiteral([&] { onRow(literal, literalRow++); }, kRunChecked));
        ASSERT_TRUE(fast.StepAutomaton([&] { onRow(fast, fastRow++); }, kRunChecked));
        ASSERT_EQ(fast.Grid, literal.Grid) << label << " generation " << g;
    }
}

const std::function<void(Hodgepodge&, int)> kNoChange = [](Hodgepodge&, int) {};

}  // namespace

TEST(HodgepodgeFast, MatchesLiteralOnSeededGrids) {
    // These 31 consecutive widths cover every remainder for block sizes up to 31, so row ends of
    // differing length are all met.
    for (int32_t w = 10; w <= 40; ++w)
        for (const auto& c : kCoefSettings) {
            Hodgepodge m;
            m.SetResolution(w);
            m.Coef1 = c.c1;
            m.Coef2 = c.c2;
            m.Coef3 = c.c3;
            TRandom rnd;
            m.SeedGrid(rnd);
            ExpectSameRun(m, 40, kNoChange,
                          "W " + std::to_string(w) + " coefs " + std::to_string(c.c1) + std::to_string(c.c2) +
                              std::to_string(c.c3));
        }
}

TEST(HodgepodgeFast, MatchesLiteralOnRandomGrids) {
    // Random states include leftovers at and above n, up to the full 16-bit range.
    const struct {
        int32_t n;
        uint16_t maxState;
    } ranges[] = {{256, 255}, {16, 511}, {512, 511}, {37, 65535}, {3000, 2999}};
    uint32_t seed = 1;
    for (int32_t w = 10; w <= 40; w += 3)
        for (const auto& r : ranges)
            for (const auto& c : kCoefSettings) {
                // Each combination gets its own seed, and the height w + 7 departs from the usual
                // sqrt(3) proportion.
                Hodgepodge m = RandomGrid(w, w + 7, r.n, r.maxState, seed++);
                m.Coef1 = c.c1;
                m.Coef2 = c.c2;
                m.Coef3 = c.c3;
                ExpectSameRun(m, 15, kNoChange, "random W " + std::to_string(w) + " n " + std::to_string(r.n));
            }
}

TEST(HodgepodgeFast, MatchesLiteralWhenParametersChangeBetweenRows) {
    // Handlers run before a row: change n and the coefficients at chosen rows,
    // lowering n below states in the grid and raising it again.
    const int32_t counts[] = {256, 16, 100, 512, 17};
    // Rows 3, 10 and 17 set n to 256, 16 and 100; rows 1 and 6 pick the first two coefficient
    // settings. The lone Coef3 change comes last and wins when both fire, as at row 26, where it
    // sets 1 + 6 = 7.
    auto onRow = [&](Hodgepodge& m, int row) {
        if (row % 7 == 3) m.UseCol = counts[(row / 7) % 5];
        if (row % 5 == 1) {
            const Coefs& c = kCoefSettings[(row / 5) % 5];
            m.Coef1 = c.c1;
            m.Coef2 = c.c2;
            m.Coef3 = c.c3;
        }
        if (row % 11 == 4) m.Coef3 = 1 + row % 20;  // alone, too
    };
    for (int32_t w = 10; w <= 40; ++w) {
        Hodgepodge m;
        m.SetResolution(w);
        TRandom rnd;
        m.SeedGrid(rnd);
        ExpectSameRun(m, 30, onRow, "changing parameters, W " + std::to_string(w));
    }
}

TEST(HodgepodgeFast, MatchesLiteralAtFullResolution) {
    Hodgepodge m;
    m.SetResolution(500);
    TRandom rnd;
    m.SeedGrid(rnd);
    ExpectSameRun(m, 3, kNoChange, "W 500");
    // States up to 300 with n at 256 put leftovers above the count into the grid from the start.
    // Row 400 occurs once, in the first generation, because the count runs on past 866.
    Hodgepodge r = RandomGrid(500, 866, 256, 300, 99);
    ExpectSameRun(
        r, 2,
        [](Hodgepodge& h, int row) {
            if (row == 400) h.UseCol = 16;
        },
        "random W 500");
    // n raised past every state the step keeps in its share table, and back, within one generation.
    Hodgepodge big = RandomGrid(100, 173, 512, 511, 7);
    // The grid is 173 rows high, so row % 173 is the row within the generation: n is 512 for rows
    // 0 to 59, 5000 up to row 119, then 40.
    ExpectSameRun(
        big, 3, [](Hodgepodge& h, int row) { h.UseCol = row % 173 < 60    ? 512
                                                        : row % 173 < 120 ? 5000
                                                                          : 40; },
        "n above the table");
    // States just below the table's end whose new states pass it in the first rows.
    Hodgepodge high = Blank(60, 104, 5000);
    high.Coef3 = 20;
    // Cells start at 1000 to 1023, all infected under n = 5000. The first cell becomes the mean of
    // its block plus 20, so between 1020 and 1043.
    for (size_t i = 0; i < high.Grid.size(); ++i) high.Grid[i] = static_cast<uint16_t>(1000 + i % 24);
    ExpectSameRun(high, 2, kNoChange, "states growing past the table");
}
