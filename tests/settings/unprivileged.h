#pragma once
// Permission tests need a user whom permission bits bind, and CI runs as root. There the
// test runs itself again, alone, as nobody (setpriv) and passes only when that run passed
// and reported a uid other than root's; a broken set-up fails instead of skipping.
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace vorinth::testing {

inline constexpr const char* kAsNobodyMark = "VORINTH_TEST_AS_NOBODY";

inline std::string UidReport(uid_t uid) { return "running as uid " + std::to_string(uid) + "\n"; }

// Runs body as a user without root's rights: in this process when it has none, else in a
// copy of this test program started as nobody.
inline void RunUnprivileged(const std::function<void()>& body) {
    if (std::getenv(kAsNobodyMark)) {
        ASSERT_NE(::geteuid(), 0u) << "the run meant for nobody still has root's rights";
        std::fputs(UidReport(::geteuid()).c_str(), stdout);
        std::fflush(stdout);
        body();
        return;
    }
    if (::geteuid() != 0) {
        body();
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    ASSERT_NE(uid, 0u);

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {"setpriv",
                                     "--reuid=" + std::to_string(uid),
                                     "--regid=" + std::to_string(gid),
                                     "--clear-groups",
                                     "--",
                                     exe,
                                     filter};
    // The copy writes no report files of its own and must know what it is.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v = *e;
        if (!v.starts_with("GTEST_") && !v.starts_with(kAsNobodyMark)) env.emplace_back(v);
    }
    env.push_back(std::string(kAsNobodyMark) + "=1");
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> p;
        for (auto& s : strings) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    ::posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "setpriv", &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n > 0) output.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(out[0]);
    ASSERT_EQ(spawned, 0) << "cannot start setpriv";
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run as nobody failed:\n" << output;
    EXPECT_NE(output.find(UidReport(uid)), std::string::npos) << "the run as nobody did not happen:\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    std::printf("ran as nobody, uid %u\n", static_cast<unsigned>(uid));
}

}  // namespace vorinth::testing
