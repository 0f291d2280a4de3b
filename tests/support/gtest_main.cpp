// Test main for the programs without windows.
#include <gtest/gtest.h>

#include "tests/support/skip_policy.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return vorinth::testing::RunAllTests();
}
