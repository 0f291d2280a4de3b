// Test main for window tests: one application object for the whole program.
#include <gtest/gtest.h>

#include "platform/application.h"
#include "tests/support/skip_policy.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vorinth::TApplication app(argc, argv);
    return vorinth::testing::RunAllTests();
}
