#include "base/atomic_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tests/support/private_tmpfs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace vorinth {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunOnPrivateTmpfs;
using testing::Say;
using testing::TempDir;
using testing::WriteBytes;

struct Stat {
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

Stat LStat(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return {};
    return {true, st.st_mode, st.st_ino, st.st_uid, st.st_gid};
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::string Error(const fs::path& file, std::string_view contents) {
    try {
        WriteFileAtomically(file, contents);
        return {};
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.File(), file);
        EXPECT_EQ(std::string(e.what()), "cannot write " + file.string() + ": " + e.Reason());
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        return e.Reason();
    }
}

const std::string kOld = "the old contents, which must survive a refused or failed write\n";
const std::string kNew = "new\n";

struct Case {
    const char* name;
    // Makes the scene in `dir` and returns the path handed to the writer.
    std::function<fs::path(const TempDir& dir)> setup;
    const char* refused;  // the reason, or nullptr when the write must succeed
    // Further checks after the write; the folder's entries are checked by the table itself.
    std::function<void(const TempDir& dir, const fs::path& file)> check;
    std::set<std::string> entries;  // what the folder holds afterwards
    mode_t umask = 022;             // the user's, while the row runs
};

mode_t Mode(const fs::path& p) { return LStat(p).mode & 07777; }

const Case kCases[] = {
    {"new file gets the umask's mode",
     [](const TempDir& d) { return d / "a.svg"; },
     nullptr,
     [](const TempDir&, const fs::path& f) { EXPECT_EQ(Mode(f), 0644u); },
     {"a.svg"}},
    {"new file under a private umask is private",
     [](const TempDir& d) { return d / "a.svg"; },
     nullptr,
     [](const TempDir&, const fs::path& f) { EXPECT_EQ(Mode(f), 0600u); },
     {"a.svg"},
     077},
    {"new file under a group's umask is the group's to write",
     [](const TempDir& d) { return d / "a.svg"; },
     nullptr,
     [](const TempDir&, const fs::path& f) { EXPECT_EQ(Mode(f), 0664u); },
     {"a.svg"},
     002},
    {"read-only file is refused and kept",
     [](const TempDir& d) {
         WriteBytes(d / "a.svg", kOld);
         ::chmod((d / "a.svg").c_str(), 0444);
         return d / "a.svg";
     },
     "the file is read-only",
     [](const TempDir&, const fs::path& f) {
         EXPECT_EQ(ReadBytes(f), kOld);
         EXPECT_EQ(Mode(f), 0444u);
     },
     {"a.svg"}},
    {"private file stays private",
     [](const TempDir& d) {
         WriteBytes(d / "a.svg", kOld);
         ::chmod((d / "a.svg").c_str(), 0600);
         return d / "a.svg";
     },
     nullptr,
     [](const TempDir&, const fs::path& f) { EXPECT_EQ(Mode(f), 0600u); },
     {"a.svg"}},
    {"set-group-id and group write stay",
     [](const TempDir& d) {
         WriteBytes(d / "a.svg", kOld);
         ::chmod((d / "a.svg").c_str(), 02775);
         return d / "a.svg";
     },
     nullptr,
     [](const TempDir&, const fs::path& f) { EXPECT_EQ(Mode(f), 02775u); },
     {"a.svg"}},
    {"live symlink is written through and kept",
     [](const TempDir& d) {
         WriteBytes(d / "real.svg", kOld);
         ::chmod((d / "real.svg").c_str(), 0640);
         fs::create_symlink(d / "real.svg", d / "link.svg");
         return d / "link.svg";
     },
     nullptr,
     [](const TempDir& d, const fs::path& f) {
         EXPECT_TRUE(fs::is_symlink(f));
         EXPECT_EQ(ReadBytes(d / "real.svg"), kNew);
         EXPECT_EQ(Mode(d / "real.svg"), 0640u);
     },
     {"link.svg", "real.svg"}},
    {"relative symlink into another folder, through a chain",
     [](const TempDir& d) {
         fs::create_directories(d / "out" / "in");
         WriteBytes(d / "out" / "real.svg", kOld);
         fs::create_symlink("../real.svg", d / "out" / "in" / "hop.svg");
         fs::create_symlink("out/in/hop.svg", d / "link.svg");
         return d / "link.svg";
     },
     nullptr,
     [](const TempDir& d, const fs::path& f) {
         EXPECT_TRUE(fs::is_symlink(f));
         EXPECT_TRUE(fs::is_symlink(d / "out" / "in" / "hop.svg"));
         EXPECT_EQ(ReadBytes(d / "out" / "real.svg"), kNew);
         EXPECT_EQ(Entries(d / "out"), (std::set<std::string>{"in", "real.svg"}));
     },
     {"link.svg", "out"}},
    {"dangling symlink creates its target",
     [](const TempDir& d) {
         fs::create_symlink("made.svg", d / "link.svg");
         return d / "link.svg";
     },
     nullptr,
     [](const TempDir& d, const fs::path& f) {
         EXPECT_TRUE(fs::is_symlink(f));
         EXPECT_EQ(ReadBytes(d / "made.svg"), kNew);
     },
     {"link.svg", "made.svg"}},
    {"symlink loop is refused",
     [](const TempDir& d) {
         fs::create_symlink("b.svg", d / "a.svg");
         fs::create_symlink("a.svg", d / "b.svg");
         return d / "a.svg";
     },
     "Too many levels of symbolic links",
     nullptr,
     {"a.svg", "b.svg"}},
    {"FIFO is refused without waiting for a reader",
     [](const TempDir& d) {
         ::mkfifo((d / "a.svg").c_str(), 0644);
         return d / "a.svg";
     },
     "not a regular file",
     [](const TempDir&, const fs::path& f) { EXPECT_TRUE(S_ISFIFO(LStat(f).mode)); },
     {"a.svg"}},
    {"symlink to a device is refused",
     [](const TempDir& d) {
         fs::create_symlink("/dev/null", d / "a.svg");
         return d / "a.svg";
     },
     "not a regular file",
     nullptr,
     {"a.svg"}},
    {"directory is refused",
     [](const TempDir& d) {
         fs::create_directory(d / "a.svg");
         return d / "a.svg";
     },
     "Is a directory",
     [](const TempDir&, const fs::path& f) { EXPECT_TRUE(fs::is_empty(f)); },
     {"a.svg"}},
    {"a name of the system's longest length",
     [](const TempDir& d) {
         const std::string name = std::string(NAME_MAX - 4, 'n') + ".svg";
         WriteBytes(d / name, kOld);
         return d / name;
     },
     nullptr,
     nullptr,
     {std::string(NAME_MAX - 4, 'n') + ".svg"}},
    {"a name one byte too long",
     [](const TempDir& d) { return d / (std::string(NAME_MAX - 3, 'n') + ".svg"); },
     "File name too long",
     nullptr,
     {}},
    {"missing folder", [](const TempDir& d) { return d / "none" / "a.svg"; }, "No such file or directory", nullptr, {}},
    {"read-only folder: a missing file cannot be made",
     [](const TempDir& d) {
         fs::create_directory(d / "ro");
         ::chmod((d / "ro").c_str(), 0555);
         return d / "ro" / "a.svg";
     },
     "Permission denied",
     [](const TempDir& d, const fs::path&) { EXPECT_TRUE(fs::is_empty(d / "ro")); },
     {"ro"}},
    {"read-only folder: a writable file is rewritten in place",
     [](const TempDir& d) {
         fs::create_directory(d / "ro");
         WriteBytes(d / "ro" / "a.svg", kOld);
         ::chmod((d / "ro").c_str(), 0555);
         return d / "ro" / "a.svg";
     },
     nullptr,
     [](const TempDir& d, const fs::path&) { EXPECT_EQ(Entries(d / "ro"), std::set<std::string>{"a.svg"}); },
     {"ro"}},
    {"hard link is split: the other name keeps the old contents",
     [](const TempDir& d) {
         WriteBytes(d / "a.svg", kOld);
         fs::create_hard_link(d / "a.svg", d / "b.svg");
         return d / "a.svg";
     },
     nullptr,
     [](const TempDir& d, const fs::path&) { EXPECT_EQ(ReadBytes(d / "b.svg"), kOld); },
     {"a.svg", "b.svg"}},
};

// Permission bits bind only a user without root's rights: the whole table runs as one.
TEST(WriteFileAtomically, TableOfExistingFiles) {
    testing::RunUnprivileged([] {
        const mode_t mask = ::umask(022);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            const fs::path file = c.setup(dir);
            const Stat before = LStat(file);
            ::umask(c.umask);  // for the write alone; the scene is made under the usual one
            const std::string reason = Error(file, kNew);
            ::umask(022);
            if (c.refused) {
                EXPECT_EQ(reason, c.refused);
                const Stat after = LStat(file);
                EXPECT_EQ(after.exists, before.exists);
                EXPECT_EQ(after.inode, before.inode);
                EXPECT_EQ(after.mode, before.mode);
            } else {
                EXPECT_EQ(reason, "");
                EXPECT_EQ(ReadBytes(file), kNew);
            }
            if (c.check) c.check(dir, file);
            EXPECT_EQ(Entries(dir.path()), c.entries);
        }
        ::umask(mask);
    });
}

// Root writing someone else's file (the settings file under sudo, a shared folder) leaves it theirs.
TEST(WriteFileAtomically, RootKeepsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    TempDir dir;
    const fs::path file = dir / "a.svg";
    WriteBytes(file, kOld);
    ASSERT_EQ(::chown(file.c_str(), 65534, 100), 0);
    ASSERT_EQ(::chmod(file.c_str(), 02664), 0);
    WriteFileAtomically(file, kNew);
    const Stat st = LStat(file);
    EXPECT_EQ(ReadBytes(file), kNew);
    EXPECT_EQ(st.uid, 65534u);
    EXPECT_EQ(st.gid, 100u);
    EXPECT_EQ(st.mode & 07777, 02664u);
}

// Root could replace anything; a file nobody may write was made read-only on purpose and stays.
TEST(WriteFileAtomically, RootIsRefusedAFileNobodyMayWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can write past permission bits";
    for (const mode_t mode : {0444u, 0400u, 0555u}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const fs::path file = dir / "a.svg";
        WriteBytes(file, kOld);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        EXPECT_EQ(Error(file, kNew), "the file is read-only");
        EXPECT_EQ(ReadBytes(file), kOld);
        EXPECT_EQ(LStat(file).mode & 07777, mode);
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"a.svg"});
    }
}

// Writes beyond `bytes` fail as on a full disk; with `die`, the write is killed there instead.
void LimitFileSize(rlim_t bytes, bool die) {
    std::signal(SIGXFSZ, die ? SIG_DFL : SIG_IGN);
    rlimit small{};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
}

// Runs fn in a child process and returns its wait status.
int InChild(const std::function<void()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Another user's file that everyone may write, in a sticky folder that everyone may write (as in /tmp):
// the new file is made beside it, but the sticky bit refuses the rename over another's file, so the
// file is rewritten in place, and the new file beside it goes again.
TEST(WriteFileAtomically, OthersFileInAStickyFolderIsRewrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the file of a user other than the writer";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_NE(nobody->pw_uid, 0u);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const fs::path folder = dir / "shared", file = folder / "theirs.svg";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    WriteBytes(file, kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const Stat before = LStat(file);

    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const int status = InChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        ::_exit(Error(file, kNew).empty() ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write failed, 2: cannot become nobody";
    EXPECT_EQ(ReadBytes(file), kNew);
    const Stat after = LStat(file);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.uid, 0u);
    EXPECT_EQ(after.mode & 07777, 0666u);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"theirs.svg"});
}

TEST(WriteFileAtomically, FullDiskAndKilledWritesLeaveTheOldFile) {
    TempDir dir;
    const fs::path file = dir / "a.png";
    WriteBytes(file, kOld);
    const std::string big(1 << 20, 'x');

    const int full = InChild([&] {
        LimitFileSize(4096, false);
        ::_exit(Error(file, big) == "File too large" ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 0);
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"a.png"});

    // Killed mid-write, as by the system or a power cut: the old file stays, and the leftover
    // temporary file goes with the next write, but not one of a process still running.
    const int killed = InChild([&] {
        LimitFileSize(4096, true);
        WriteFileAtomically(file, big);
    });
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGXFSZ) << killed;
    EXPECT_EQ(ReadBytes(file), kOld);
    std::set<std::string> names = Entries(dir.path());
    ASSERT_EQ(names.size(), 2u);
    names.erase("a.png");
    const std::string leftover = *names.begin();
    EXPECT_TRUE(IsAtomicWriteTemporary(leftover)) << leftover;
    EXPECT_LE(leftover.size(), 32u);
    const std::string living = ".vorinth." + std::to_string(::getppid()) + ".abcdef.tmp";
    const std::string foreign = ".vorinth.notours.tmp";
    WriteBytes(dir / living, "x");
    WriteBytes(dir / foreign, "x");
    ASSERT_TRUE(IsAtomicWriteTemporary(living));
    ASSERT_FALSE(IsAtomicWriteTemporary(foreign));

    WriteFileAtomically(file, kNew);
    EXPECT_EQ(ReadBytes(file), kNew);
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"a.png", living, foreign}));
}

// A real full disk: a 64 KiB tmpfs mounted in a mount namespace of a child's own, so nothing of it
// is seen outside, written by nobody. Returns what the child saw there, one "key=value" a line, since
// the mount and its files end with the child.
std::string WriteOntoFullDisk(const fs::path& mountPoint, bool folderTakesNoNewEntries) {
    return RunOnPrivateTmpfs(mountPoint, "size=64k,mode=0755", [&](const Say& say) {
        const fs::path file = mountPoint / "a.png";
        WriteBytes(file, kOld);
        if (folderTakesNoNewEntries) ::chmod(mountPoint.c_str(), 0555);
        try {
            WriteFileAtomically(file, std::string(1 << 20, 'x'));
            say("error=none");
        } catch (const FileWriteError& e) {
            say(std::string("error=") + e.what());
        }
        say(std::string("old=") + (ReadBytes(file) == kOld ? "intact" : "changed"));
        std::string names;
        for (const std::string& n : Entries(mountPoint)) names += (names.empty() ? "" : " ") + n;
        say("entries=" + names);
    });
}

TEST(WriteFileAtomically, RealFullDiskLeavesTheOldFileAndNothingElse) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a 64 KiB tmpfs in a private mount namespace";
    // Beside the file, and, where the folder takes no new entries, in place with room reserved first.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "beside");
        TempDir dir;
        const fs::path file = dir / "a.png";
        EXPECT_EQ(WriteOntoFullDisk(dir.path(), inPlace),
                  "error=cannot write " + file.string() + ": No space left on device\nold=intact\nentries=a.png\n");
        // The mount was the child's alone.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

// A set whose last rename fails (something put a folder in its place after the contents were
// written) puts back the files it had already replaced, the new one among them removed again, and
// leaves no temporary; a later set writes them all.
TEST(FileSet, ARenameThatFailsPutsTheSetBack) {
    TempDir dir;
    WriteBytes(dir / "a.svg", kOld + "a");
    WriteBytes(dir / "b.svg", kOld + "b");
    {
        FileSet set;
        set.Add(dir / "a.svg", kNew);
        set.Add(dir / "b.svg", kNew);
        set.Add(dir / "c.svg", kNew);
        set.Add(dir / "d.svg", kNew);
        fs::create_directory(dir / "d.svg");
        try {
            set.Commit();
            ADD_FAILURE() << "the rename over a folder succeeded";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.File(), dir / "d.svg");
            EXPECT_EQ(e.Error(), EISDIR);
        }
    }
    EXPECT_EQ(ReadBytes(dir / "a.svg"), kOld + "a");
    EXPECT_EQ(ReadBytes(dir / "b.svg"), kOld + "b");
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"a.svg", "b.svg", "d.svg"}));

    fs::remove(dir / "d.svg");
    FileSet set;
    for (const char* name : {"a.svg", "b.svg", "c.svg"}) set.Add(dir / name, kNew + name);
    // Nothing shows before the commit.
    EXPECT_EQ(ReadBytes(dir / "a.svg"), kOld + "a");
    set.Commit();
    for (const char* name : {"a.svg", "b.svg", "c.svg"}) EXPECT_EQ(ReadBytes(dir / name), kNew + name);
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"a.svg", "b.svg", "c.svg"}));
}

// A set dropped before its commit (the caller failed on a later file) leaves the old files alone.
TEST(FileSet, NotCommittedLeavesNothing) {
    TempDir dir;
    WriteBytes(dir / "a.svg", kOld);
    {
        FileSet set;
        set.Add(dir / "a.svg", kNew);
        set.Add(dir / "b.svg", kNew);
    }
    EXPECT_EQ(ReadBytes(dir / "a.svg"), kOld);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"a.svg"});
}

}  // namespace
}  // namespace vorinth
