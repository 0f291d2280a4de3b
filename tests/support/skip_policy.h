#pragma once
// A skipped test has tested nothing. Under ctest every test program ends through RunAllTests, which
// fails the program when a test skipped that tests/skips_allowed.txt does not list with a reason.

namespace vorinth::testing {

// RUN_ALL_TESTS, then the skip check when VORINTH_SKIPS_ALLOWED names the allow-list (ctest sets it).
// A listed skip prints "[ ALLOWED SKIP ]", which ctest reports as skipped; an unlisted one fails.
int RunAllTests();

}  // namespace vorinth::testing
