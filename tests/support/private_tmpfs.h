#pragma once
// Failure cases that need a real small disk and a user whom permission bits bind, while CI runs as
// root: a forked child mounts a tmpfs of its own in a mount namespace of its own, so nothing of it is
// seen outside, and drops to nobody before it writes.
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace vorinth::testing {

using Say = std::function<void(const std::string& line)>;

// Runs `body` in a child and returns what it said through `say`, one "key=value" a line, since the
// mount and its files end with the child. Where this test has root, `folder` is first covered by a
// tmpfs with these mount options ("size=64k,mode=0755") and the child becomes nobody; a set-up that
// fails says "setup=<why>" and runs nothing. Without root the body runs in `folder` as it is.
inline std::string RunOnPrivateTmpfs(const std::filesystem::path& folder, const std::string& tmpfsOptions,
                                     const std::function<void(const Say& say)>& body) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string report;
        const Say say = [&](const std::string& line) { report += line + "\n"; };
        bool ready = true;
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            ready = nobody && ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    ::mount("tmpfs", folder.c_str(), "tmpfs", 0, tmpfsOptions.c_str()) == 0 &&
                    ::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) == 0 && ::setgroups(0, nullptr) == 0 &&
                    ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) == 0 &&
                    ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) == 0;
            if (!ready) say(std::string("setup=") + (nobody ? std::strerror(errno) : "no user nobody"));
        }
        if (ready) {
            try {
                body(say);
            } catch (const std::exception& e) {
                say(std::string("unexpected=") + e.what());
            }
        }
        [[maybe_unused]] const ssize_t n = ::write(out[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return report;
}

}  // namespace vorinth::testing
