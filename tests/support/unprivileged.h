#pragma once
// Permission tests need a user whom permission bits bind, and CI runs as root. There the
// test runs itself again, alone, as nobody (setpriv) and passes only when that run passed
// and reported a uid other than root's; a broken set-up fails instead of skipping.
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace vorinth::testing {

inline constexpr const char* kAsNobodyMark = "VORINTH_TEST_AS_NOBODY";

inline std::string UidReport(uid_t uid) { return "running as uid " + std::to_string(uid) + "\n"; }

struct ProgramRun {
    bool Started = false;
    int Status = 0;      // as waitpid gives it
    std::string Output;  // standard output and error, interleaved
    bool Succeeded() const { return Started && WIFEXITED(Status) && WEXITSTATUS(Status) == 0; }
};

// Runs args (found on PATH) with exactly the environment env and waits for it.
inline ProgramRun RunProgram(std::vector<std::string> args, std::vector<std::string> env) {
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> p;
        for (auto& s : strings) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    ProgramRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    ::posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = -1;
    run.Started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n > 0) run.Output.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(out[0]);
    if (run.Started && ::waitpid(pid, &run.Status, 0) != pid) run.Started = false;
    return run;
}

// This process's environment without the entries whose names start with one of `dropped`.
inline std::vector<std::string> EnvironmentWithout(std::initializer_list<std::string_view> dropped) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v = *e;
        bool keep = true;
        for (const std::string_view d : dropped) keep = keep && !v.starts_with(d);
        if (keep) env.emplace_back(v);
    }
    return env;
}

// The setpriv prefix that runs a program as nobody, without root's groups.
inline std::vector<std::string> AsNobody() {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0) return {};
    return {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
            "--clear-groups", "--"};
}

// A copy of this test program in `folder`, which everyone may read and enter: another user
// cannot be relied on to reach the build tree (CI may build below root's home).
inline std::filesystem::path CopyOfThisProgram(const std::filesystem::path& folder) {
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::create_directories(folder);
    std::filesystem::path copy = folder / exe.filename();
    std::filesystem::copy_file(exe, copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    for (std::filesystem::path p = folder; p != ScratchRoot() && p.has_relative_path(); p = p.parent_path())
        ::chmod(p.c_str(), 0755);
    return copy;
}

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
    std::vector<std::string> args = AsNobody();
    ASSERT_FALSE(args.empty()) << "no user nobody other than root";

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    TempDir copy;
    args.push_back(CopyOfThisProgram(copy / "bin").string());
    args.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    // The copy writes no report files of its own and must know what it is.
    std::vector<std::string> env = EnvironmentWithout({"GTEST_", kAsNobodyMark});
    env.push_back(std::string(kAsNobodyMark) + "=1");
    const ProgramRun run = RunProgram(args, env);
    ASSERT_TRUE(run.Started) << "cannot start setpriv";
    EXPECT_TRUE(run.Succeeded()) << "the run as nobody failed:\n" << run.Output;
    EXPECT_NE(run.Output.find(UidReport(uid)), std::string::npos) << "the run as nobody did not happen:\n"
                                                                  << run.Output;
    EXPECT_NE(run.Output.find("[  PASSED  ] 1 test."), std::string::npos) << run.Output;
    std::printf("ran as nobody, uid %u\n", static_cast<unsigned>(uid));
}

}  // namespace vorinth::testing
