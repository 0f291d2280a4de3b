/*
 * Makes a test program fail when a test skips without a listed reason. RunAllTests reads the
 * allow-list, puts SkipJudgingPrinter in the place of GoogleTest's default printer and runs the
 * tests. The printer hands events on to the one it replaced, but judges each skipped test itself
 * and remembers whether one was not listed. RunAllTests reads that flag after the run, since
 * GoogleTest does not count a skip as a failure.
 */
#include "tests/support/skip_policy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace vorinth::testing {

namespace {

using ::testing::TestEventListener;
using ::testing::TestInfo;
using ::testing::UnitTest;

// Lines "FULL.NAME  why it may skip"; blank lines and lines starting with '#' say nothing.
// False when the file cannot be read or a line gives no reason.
bool ReadAllowList(const char* file, std::map<std::string, std::string>& allowed) {
    std::ifstream in(file);
    if (!in) {
        std::printf("cannot read the list of allowed skips %s\n", file);
        return false;
    }
    constexpr const char* kBlanks = " \t";
    for (std::string line; std::getline(in, line);) {
        const size_t nameBegin = line.find_first_not_of(kBlanks);
        if (nameBegin == std::string::npos || line[nameBegin] == '#') continue;
        const size_t nameEnd = line.find_first_of(kBlanks, nameBegin);
        // For "A.B  no disk" the name ends at 3 and the reason starts at 5. A name alone, or one
        // followed by blanks only, leaves npos here and makes the whole list invalid.
        const size_t reason = nameEnd == std::string::npos ? nameEnd : line.find_first_not_of(kBlanks, nameEnd);
        if (reason == std::string::npos) {
            std::printf("%s: no reason given for %s\n", file, line.c_str());
            return false;
        }
        // A name listed twice keeps its last reason.
        allowed[line.substr(nameBegin, nameEnd - nameBegin)] = line.substr(reason);
    }
    return true;
}

// The text of the first skip in a test's results, empty when there is none.
std::string SkipMessage(const ::testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).skipped()) return result.GetTestPartResult(i).message();
    return {};
}

// GoogleTest's own printer, except where a test skipped: GoogleTest's module for CMake has ctest
// count any output with gtest's skip mark as a skip, whatever the exit code, so that mark is never
// printed; a listed skip prints the mark ctest is told to look for instead, an unlisted one fails.
class SkipJudgingPrinter : public TestEventListener {
public:
    // Takes ownership of inner; list is the file's path, used only in the message about an
    // unlisted skip.
    SkipJudgingPrinter(TestEventListener* inner, std::string list, std::map<std::string, std::string> allowed)
        : inner_(inner), list_(std::move(list)), allowed_(std::move(allowed)) {}

    // Stays true once set, so with repeated iterations one unlisted skip in any of them counts.
    bool UnlistedSkip() const { return unlistedSkip_; }

    void OnTestProgramStart(const UnitTest& u) override { inner_->OnTestProgramStart(u); }
    void OnTestIterationStart(const UnitTest& u, int i) override { inner_->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const UnitTest& u) override { inner_->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const UnitTest& u) override { inner_->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const ::testing::TestSuite& s) override { inner_->OnTestSuiteStart(s); }
    // GoogleTest keeps the older TestCase callbacks beside the TestSuite ones, and a printer may
    // act on either, so both pairs are handed on.
    void OnTestCaseStart(const ::testing::TestCase& s) override { inner_->OnTestCaseStart(s); }
    void OnTestStart(const TestInfo& t) override { inner_->OnTestStart(t); }
    void OnTestDisabled(const TestInfo& t) override { inner_->OnTestDisabled(t); }
    void OnTestPartResult(const ::testing::TestPartResult& r) override { inner_->OnTestPartResult(r); }
    void OnTestEnd(const TestInfo& t) override {
        // Skipped() is false for a test that also failed, so such a test is still printed as a
        // failure.
        if (!t.result()->Skipped()) {
            inner_->OnTestEnd(t);
            return;
        }
        // The lookup is exact, without wildcards: each instance of a parameterised test needs its
        // own line in the list.
        const std::string name = std::string(t.test_suite_name()) + "." + t.name();
        const auto it = allowed_.find(name);
        if (it != allowed_.end()) {
            std::printf("[ ALLOWED SKIP ] %s: %s\n", name.c_str(), it->second.c_str());
        } else {
            std::printf("[ FAILED SKIP ] %s skipped (%s), and %s does not list it\n", name.c_str(),
                        SkipMessage(*t.result()).c_str(), list_.c_str());
            unlistedSkip_ = true;
        }
        // Into a pipe stdout is buffered, and a later crash would lose the line.
        std::fflush(stdout);
    }
    void OnTestSuiteEnd(const ::testing::TestSuite& s) override { inner_->OnTestSuiteEnd(s); }
    void OnTestCaseEnd(const ::testing::TestCase& s) override { inner_->OnTestCaseEnd(s); }
    void OnEnvironmentsTearDownStart(const UnitTest& u) override { inner_->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const UnitTest& u) override { inner_->OnEnvironmentsTearDownEnd(u); }
    void OnTestIterationEnd(const UnitTest& u, int i) override {
        // The inner summary would print the skip mark again, so it runs only when nothing skipped.
        // The replacement has no "[  PASSED  ]" line, which RunUnprivileged looks for in its run
        // as nobody, so a skip there fails the outer test.
        if (u.skipped_test_count() == 0) {
            inner_->OnTestIterationEnd(u, i);
            return;
        }
        // The summary without the skip mark: counts, and the names of what failed.
        std::printf("[==========] %d tests ran: %d passed, %d skipped, %d failed.\n", u.test_to_run_count(),
                    u.successful_test_count(), u.skipped_test_count(), u.failed_test_count());
        for (int s = 0; s < u.total_test_suite_count(); ++s)
            for (int t = 0; t < u.GetTestSuite(s)->total_test_count(); ++t) {
                const TestInfo& info = *u.GetTestSuite(s)->GetTestInfo(t);
                // The loops also meet tests that the filter left out; should_run() passes over
                // them.
                if (info.should_run() && info.result()->Failed())
                    std::printf("[  FAILED  ] %s.%s\n", info.test_suite_name(), info.name());
            }
        std::fflush(stdout);
    }
    void OnTestProgramEnd(const UnitTest& u) override { inner_->OnTestProgramEnd(u); }

private:
    std::unique_ptr<TestEventListener> inner_;
    std::string list_;
    std::map<std::string, std::string> allowed_;
    bool unlistedSkip_ = false;
};

}  // namespace

int RunAllTests() {
    const char* list = std::getenv("VORINTH_SKIPS_ALLOWED");
    if (!list) return RUN_ALL_TESTS();
    std::map<std::string, std::string> allowed;
    // A bad list fails the program before any test runs.
    if (!ReadAllowList(list, allowed)) return 1;
    ::testing::TestEventListeners& listeners = UnitTest::GetInstance()->listeners();
    // Release takes the default printer off the list and gives up its ownership. Left there, it
    // would print everything a second time, skip marks included.
    TestEventListener* inner = listeners.Release(listeners.default_result_printer());
    auto* printer = new SkipJudgingPrinter(inner, list, std::move(allowed));
    listeners.Append(printer);  // owned by GoogleTest from here on
    const int result = RUN_ALL_TESTS();
    // GoogleTest keeps its listeners until the program exits, so printer is still valid here.
    return printer->UnlistedSkip() ? 1 : result;
}

}  // namespace vorinth::testing
