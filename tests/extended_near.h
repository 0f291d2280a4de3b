#pragma once
// EXPECT_NEAR for extended precision: gtest's own converts both sides and the bound to double first.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/numeric.h"

namespace vorinth::testing {

inline ::testing::AssertionResult ExtendedNear(const char* aText, const char* bText, const char* tolText, Extended a,
                                               Extended b, Extended tol) {
    const Extended diff = std::fabs(a - b);
    if (diff <= tol) return ::testing::AssertionSuccess();  // NaN on either side fails here
    std::ostringstream s;
    s.precision(21);
    s << "The difference between " << aText << " and " << bText << " is " << diff << ", which exceeds " << tolText
      << ", where\n"
      << aText << " evaluates to " << a << ",\n"
      << bText << " evaluates to " << b << ", and\n"
      << tolText << " evaluates to " << tol << ".";
    return ::testing::AssertionFailure() << s.str();
}

}  // namespace vorinth::testing

#define EXPECT_EXTENDED_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(::vorinth::testing::ExtendedNear, a, b, tol)
