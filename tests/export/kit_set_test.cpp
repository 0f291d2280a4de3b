// A kit is written as a set: a failure on any sheet leaves the old kit whole, a kill leaves the old
// set or the new one, and sheets an older kit of the name left are cleared only when they are ours.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "base/atomic_file.h"
#include "export/kit_writer.h"
#include "polyhedra/kit.h"
#include "polyhedra/solids.h"
#include "tests/support/private_tmpfs.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using vorinth::testing::ReadBytes;
using vorinth::testing::RunOnPrivateTmpfs;
using vorinth::testing::Say;
using vorinth::testing::TempDir;
using vorinth::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

using Snapshot = std::map<std::string, std::string>;  // name -> bytes; a folder shows as "<folder>"

Snapshot Take(const fs::path& folder) {
    Snapshot s;
    for (const auto& e : fs::directory_iterator(folder))
        s[e.path().filename().string()] = e.is_directory() ? "<folder>" : ReadBytes(e.path());
    return s;
}

std::string Names(const Snapshot& s) {
    std::string names;
    for (const auto& [name, bytes] : s) names += (names.empty() ? "" : " ") + name;
    return names;
}

// A kit with its guide page, as the program writes it.
struct GuidedKit {
    Kit Sheets;
    KitGuidePage Guide;
    KitWriteResult Write(const fs::path& file, KitFormat format, int32_t dpi,
                         const KitFileOptions& options = {}) const {
        return WriteKitFiles(Sheets, file, format, dpi, nullptr, options, &Guide);
    }
};

GuidedKit KitOf(int32_t side, const char* key) {
    const SheetSettings st{side, side, side, 5, 60};
    const auto plan = PlanPolyhedra(side, side, side);
    const Polyhedron* solid = FindSolid(plan, key);
    if (!solid) throw std::runtime_error(std::string("no ") + key);
    const Kit kit = BuildKit(*solid, st, PageOf({120, 120}, 5));
    return {kit, BuildKitGuidePage(kit, *solid)};
}

// Two kits under one name that tell apart in every sheet and in their guides: the older of more sheets
// than the newer.
struct TwoKits {
    GuidedKit Old = KitOf(48, "icosahedron");
    GuidedKit New = KitOf(44, "octahedron");
    Snapshot OldFiles, NewFiles;
    TwoKits() {
        TempDir a, b;
        Old.Write(a / "kit.svg", KitFormat::Svg, 300);
        New.Write(b / "kit.svg", KitFormat::Svg, 300);
        OldFiles = Take(a.path());
        NewFiles = Take(b.path());
    }
};

const TwoKits& Kits() {
    static const TwoKits kits;
    return kits;
}

TEST(KitSet, TheFixtureKitsDifferInEverySheetAndInCount) {
    const TwoKits& k = Kits();
    ASSERT_GE(k.NewFiles.size(), 2u);
    ASSERT_GT(k.OldFiles.size(), k.NewFiles.size()) << Names(k.OldFiles) << " / " << Names(k.NewFiles);
    EXPECT_TRUE(k.NewFiles.count("kit-guide.svg")) << Names(k.NewFiles);
    for (const auto& [name, bytes] : k.NewFiles) EXPECT_NE(k.OldFiles.at(name), bytes) << name;
}

// A scene: the old kit written into `folder`, then changed by `spoil`; the new kit then written over it.
struct Scene {
    const char* Name;
    std::function<void(const fs::path& folder)> Spoil;
    const char* Blamed;  // the file the error names
    const char* Reason;
};

// Each scene runs in a child without root's rights: where this test has root, in a mount namespace
// of its own on a small tmpfs, as nobody. The child says what it saw, one "key=value" a line.
std::string RunScene(const Scene& scene, const fs::path& folder, bool smallDisk) {
    return RunOnPrivateTmpfs(folder, smallDisk ? "size=256k,mode=0755" : "mode=0755", [&](const Say& say) {
        say("root=" + std::string(::geteuid() == 0 ? "yes" : "no"));
        Kits().Old.Write(folder / "kit.svg", KitFormat::Svg, 300);
        scene.Spoil(folder);
        const Snapshot before = Take(folder);
        try {
            Kits().New.Write(folder / "kit.svg", KitFormat::Svg, 300);
            say("error=none");
        } catch (const FileWriteError& e) {
            say("error=" + e.File().filename().string() + ": " + e.Reason());
        }
        const Snapshot after = Take(folder);
        say(std::string("old=") + (after == before ? "intact" : "changed"));
        say("entries=" + Names(after));
    });
}

// Fills the disk but for `room` bytes, with a file of another name.
void FillDisk(const fs::path& folder, uint64_t room) {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) throw std::runtime_error("statvfs");
    const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    WriteBytes(folder / "filler", std::string(free > room ? free - room : 0, 'x'));
}

TEST(KitSet, AFailureOnAnySheetLeavesTheOldKitWholeAndNoTemporaryFile) {
    const size_t sheet = Kits().NewFiles.at("kit-2.svg").size();
    const Scene scenes[] = {
        {"read-only second sheet", [](const fs::path& f) { ::chmod((f / "kit-2.svg").c_str(), 0444); }, "kit-2.svg",
         "the file is read-only"},
        {"a folder in place of the last sheet",
         [](const fs::path& f) {
             const std::string last = "kit-" + std::to_string(Kits().New.Sheets.Sheets.size()) + ".svg";
             fs::remove(f / last);
             fs::create_directory(f / last);
         },
         nullptr, "Is a directory"},
        {"a folder in place of the guide",
         [](const fs::path& f) {
             fs::remove(f / "kit-guide.svg");
             fs::create_directory(f / "kit-guide.svg");
         },
         "kit-guide.svg", "Is a directory"},
        {"a disk with room for one sheet", [sheet](const fs::path& f) { FillDisk(f, sheet + sheet / 2); }, nullptr,
         "No space left on device"},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.Name);
        const bool disk = std::string(scene.Reason) == "No space left on device";
        if (disk && ::geteuid() != 0) {
            ADD_FAILURE() << "a full disk needs root to mount a small tmpfs in a private mount namespace";
            continue;
        }
        TempDir dir;
        const std::string report = RunScene(scene, dir.path(), disk);
        EXPECT_NE(report.find("root=no\n"), std::string::npos) << report;
        EXPECT_NE(report.find("old=intact\n"), std::string::npos) << report;
        const size_t at = report.find("error=");
        ASSERT_NE(at, std::string::npos) << report;
        const std::string error = report.substr(at + 6, report.find('\n', at) - at - 6);
        if (scene.Blamed) EXPECT_EQ(error, std::string(scene.Blamed) + ": " + scene.Reason);
        else EXPECT_TRUE(error.ends_with(std::string(": ") + scene.Reason)) << error;
        // Nothing beside the old kit and what the scene put there: no temporary, no new sheet.
        std::set<std::string> expected;
        for (const auto& [name, bytes] : Kits().OldFiles) expected.insert(name);
        if (disk) expected.insert("filler");
        std::string names;
        for (const auto& n : expected) names += (names.empty() ? "" : " ") + n;
        EXPECT_NE(report.find("entries=" + names + "\n"), std::string::npos) << report;
    }
}

// Killed at any moment, as by kill -9 or a power cut: every sheet there is a whole sheet of the old
// kit or of the new one, and the set is one kit unless the kill fell among the final renames; the
// next write repairs the folder and clears the leftovers.
TEST(KitSet, AKillAtAnyPointLeavesOneKitAndTheNextWriteRepairsIt) {
    // PNG sheets, each drawn before it is written, so that a write sheet by sheet would spread its
    // renames over most of the time.
    constexpr int32_t kDpi = 100;
    Snapshot oldFiles, newFiles;
    {
        TempDir a, b;
        Kits().Old.Write(a / "kit.png", KitFormat::Png, kDpi);
        Kits().New.Write(b / "kit.png", KitFormat::Png, kDpi);
        oldFiles = Take(a.path());
        newFiles = Take(b.path());
    }
    const auto writeNew = [&](const fs::path& folder) { Kits().New.Write(folder / "kit.png", KitFormat::Png, kDpi); };
    // How long a write in a child takes here, from the fork to its end, so that the kills fall all over it.
    const auto childWrite = [&](const fs::path& folder) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            writeNew(folder);
            ::_exit(0);
        }
        return pid;
    };
    std::vector<int64_t> times;
    for (int i = 0; i < 3; ++i) {
        TempDir timing;
        const auto start = std::chrono::steady_clock::now();
        ::waitpid(childWrite(timing.path()), nullptr, 0);
        times.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int64_t> when(0, times[1]);

    constexpr int kRounds = 40;
    int oldSets = 0, newSets = 0, mixed = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        Kits().Old.Write(dir / "kit.png", KitFormat::Png, kDpi);
        const pid_t pid = childWrite(dir.path());
        ::usleep(static_cast<useconds_t>(when(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        Snapshot left = Take(dir.path());
        std::erase_if(left, [](const auto& e) { return IsAtomicWriteTemporary(e.first); });
        bool allOld = left == oldFiles, allNew = left == newFiles;
        if (!allOld && !allNew) {
            // Only whole sheets of either kit, with a name each had.
            for (const auto& [name, bytes] : left) {
                const auto o = oldFiles.find(name);
                const auto n = newFiles.find(name);
                EXPECT_TRUE((o != oldFiles.end() && o->second == bytes) || (n != newFiles.end() && n->second == bytes))
                    << name << " is neither kit's sheet";
            }
            // The old kit's extra sheets go only after the new set is whole.
            for (const auto& [name, bytes] : newFiles) EXPECT_TRUE(left.count(name)) << name;
            const bool newSet = std::all_of(newFiles.begin(), newFiles.end(),
                                            [&](const auto& e) { return left.at(e.first) == e.second; });
            allNew = newSet;  // the new set whole, the old kit's extra sheets not yet cleared
            if (!newSet) ++mixed;
        }
        oldSets += allOld;
        newSets += allNew;

        writeNew(dir.path());
        EXPECT_EQ(Take(dir.path()), newFiles) << Names(Take(dir.path()));
    }
    std::printf("a write takes %lld us; kills: %d old sets, %d new sets, %d mixed\n", static_cast<long long>(times[1]),
                oldSets, newSets, mixed);
    // A kill lands among the renames only in a sliver of the write; sheet by sheet it mixed half the time.
    EXPECT_LE(mixed, kRounds / 10);
    EXPECT_GT(oldSets, 0);
    EXPECT_GT(newSets, 0);
}

// Sheets of an older kit of the name go when they carry the marker; a file of such a name the
// user made stays and is reported, and a file of another name is never looked at. The guide is
// rewritten with the kit, and an older kit's guide goes when the new one has none.
TEST(KitSet, StaleSheetsOfOursGoOthersStayNamed) {
    struct Case {
        const char* Name;
        const GuidedKit& Before;
        const GuidedKit& After;
        bool CutOnly;
    };
    const GuidedKit single = KitOf(30, "tetrahedron");
    ASSERT_EQ(single.Sheets.Sheets.size(), 1u);
    const Case cases[] = {{"fewer sheets", Kits().Old, Kits().New, false},
                          {"one sheet after many", Kits().Old, single, false},
                          {"a cut file after a printed kit", Kits().Old, Kits().New, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        c.Before.Write(dir / "kit.svg", KitFormat::Svg, 300);
        ASSERT_TRUE(IsKitSheet(dir / "kit-guide.svg"));
        const std::string mine = "<svg>my own drawing</svg>";
        const size_t beyond = c.Before.Sheets.Sheets.size() + 3;
        WriteBytes(dir / ("kit-" + std::to_string(beyond) + ".svg"), mine);
        WriteBytes(dir / "kit-notes.svg", mine);
        WriteBytes(dir / "kit-07.svg", mine);

        KitFileOptions options;
        options.CutFile.CutOnly = c.CutOnly;
        const KitWriteResult r = c.After.Write(dir / "kit.svg", KitFormat::Svg, 300, options);
        const auto files = KitFiles(dir / "kit.svg", KitFormat::Svg, c.After.Sheets.Sheets.size());
        EXPECT_EQ(r.Files, files);
        std::vector<fs::path> removed;
        for (const fs::path& f : KitFiles(dir / "kit.svg", KitFormat::Svg, c.Before.Sheets.Sheets.size()))
            if (std::find(files.begin(), files.end(), f) == files.end()) removed.push_back(f);
        if (c.CutOnly) {
            EXPECT_FALSE(r.Guide.has_value());
            removed.push_back(dir / "kit-guide.svg");
            std::sort(removed.begin(), removed.end(), [](const fs::path& a, const fs::path& b) {
                const std::string x = a.filename().string(), y = b.filename().string();
                return x.size() != y.size() ? x.size() < y.size() : x < y;
            });
        } else {
            EXPECT_EQ(r.Guide, dir / "kit-guide.svg");
        }
        EXPECT_EQ(r.Removed, removed);
        EXPECT_EQ(r.LeftAlone, std::vector<fs::path>{dir / ("kit-" + std::to_string(beyond) + ".svg")});

        std::set<std::string> expected{"kit-notes.svg", "kit-07.svg", "kit-" + std::to_string(beyond) + ".svg"};
        if (!c.CutOnly) expected.insert("kit-guide.svg");
        for (const auto& f : files) {
            expected.insert(f.filename().string());
            EXPECT_TRUE(IsKitSheet(f)) << f;
        }
        Snapshot now = Take(dir.path());
        std::set<std::string> names;
        for (const auto& [name, bytes] : now) names.insert(name);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(now.at("kit-" + std::to_string(beyond) + ".svg"), mine);
        if (!c.CutOnly) {
            EXPECT_EQ(now.at("kit-guide.svg"), GuideSvg(c.After.Guide));
        }
    }
}

// Every format carries the marker near its start, where the next write looks for it.
TEST(KitSet, EveryFormatCarriesTheMarker) {
    const GuidedKit& kit = Kits().New;
    TempDir dir;
    for (const char* name : {"a.svg", "a.png", "a.pdf", "a.dxf"}) {
        SCOPED_TRACE(name);
        const KitWriteResult r = kit.Write(dir / name, *KitFormatOf(name), 50);
        for (const auto& f : r.Files) EXPECT_TRUE(IsKitSheet(f)) << f;
        EXPECT_EQ(r.Guide.has_value(), std::string(name) == "a.svg" || std::string(name) == "a.png");
        if (r.Guide) {
            EXPECT_TRUE(IsKitSheet(*r.Guide)) << *r.Guide;
        }
    }
    WriteBytes(dir / "b.svg", "<svg/>");
    EXPECT_FALSE(IsKitSheet(dir / "b.svg"));
    EXPECT_FALSE(IsKitSheet(dir / "missing.svg"));
}

}  // namespace
