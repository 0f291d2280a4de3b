/*
 * Checks two text conversions by exact output: bytes to Base64, and numbers to plain decimals. The
 * interesting rows are the edges, such as padding, high bytes, a rounded-off negative and very
 * long numbers.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorinth;

TEST(Base64, EncodesEveryPaddingAndHighBytes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},  // bytes above 127 are not sign-extended
        {std::string("\x89PNG", 4), "iVBORw=="},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64(c.in), c.out) << c.out;
}

TEST(FileNumber, FixedDecimalsWithoutTrailingZerosOrNegativeZero) {
    const struct {
        double in;
        int decimals;
        std::string out;
    } cases[] = {
        {210.5, 6, "210.5"},
        {100, 6, "100"},
        {0.000001, 6, "0.000001"},
        {0.0000004, 6, "0"},
        {-0.0000004, 6, "0"},  // rounds to "-0.000000": no sign on a zero
        {-12.25, 6, "-12.25"},
        {1.23456789, 4, "1.2346"},
        {0x1p100, 2, "1267650600228229401496703205376"},  // a long number fits its buffer
    };
    for (const auto& c : cases) EXPECT_EQ(FileNumber(c.in, c.decimals), c.out) << c.in;
    // 1e300 has 301 digits before the point, and the two zero decimals are trimmed together with
    // the point, so the length is exactly the digits.
    EXPECT_EQ(FileNumber(1e300, 2).size(), 301u);  // the largest figures still fit
}
