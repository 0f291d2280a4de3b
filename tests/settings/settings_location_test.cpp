#include "settings/settings_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tests/support/skip_policy.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace vorinth {
namespace {

using testing::TempDir;
using testing::WriteBytes;

constexpr const char* kReportSettingsFile = "VORINTH_REPORT_SETTINGS_FILE";

size_t EntryCount(const std::filesystem::path& folder) {
    auto it = std::filesystem::directory_iterator(folder);
    return static_cast<size_t>(std::distance(it, std::filesystem::directory_iterator{}));
}

TEST(SettingsFilePathFor, WritableFolderKeepsTheFileBesideTheExecutable) {
    TempDir dir;
    std::filesystem::create_directory(dir / "a.b");
    const std::pair<std::string, std::string> cases[] = {
        {"vorinth", "vorinth.ini"},
        {"Vorinth.exe", "Vorinth.ini"},
        {"vorinth.1.2", "vorinth.1.ini"},
        {"a.b/vorinth", "a.b/vorinth.ini"},
    };
    for (const auto& [exe, ini] : cases) {
        EXPECT_EQ(SettingsFilePathFor(dir / exe, dir / "config"), dir / ini) << exe;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "config"));
    EXPECT_EQ(EntryCount(dir.path()), 1u) << "the writability probe was left behind";
}

// Only the window, which saves, makes the configuration folder; asking where the file is makes nothing.
TEST(SettingsFilePathFor, FolderThatCannotHoldFilesFallsBackToConfigFolder) {
    TempDir dir;
    WriteBytes(dir / "plain", "a file, not a folder");
    const std::filesystem::path config = dir / "config" / "Vorinth";
    const std::filesystem::path exes[] = {dir / "plain" / "vorinth", dir / "missing" / "vorinth.bin"};
    for (const auto& exe : exes) {
        EXPECT_EQ(SettingsFilePathFor(exe, config), config / exe.filename().replace_extension(".ini")) << exe;
        EXPECT_FALSE(std::filesystem::exists(dir / "config"));
    }
}

TEST(SettingsFilePathFor, ReadOnlyFolderFallsBackToConfigFolder) {
    testing::RunUnprivileged([] {
        TempDir dir;
        std::filesystem::create_directory(dir / "ro");
        WriteBytes(dir / "ro" / "vorinth.ini", "[TMainFm]\n");  // writable, but no file can go beside it
        ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
        ASSERT_NE(::access((dir / "ro").c_str(), W_OK), 0) << "permission bits do not bind this user";
        EXPECT_EQ(SettingsFilePathFor(dir / "ro" / "vorinth", dir / "cfg"), dir / "cfg" / "vorinth.ini");
        EXPECT_FALSE(std::filesystem::exists(dir / "cfg"));
        EXPECT_EQ(EntryCount(dir / "ro"), 1u);
    });
}

// The running program's own file, as its users meet it, from a copy of this test program: in a
// folder it may write the file sits beside it; in one it may not (an installed program) the file goes
// into the user's configuration folder, which is made. Those two run as nobody where we are root.
TEST(SettingsFilePath, IsNamedAfterTheRunningProgram) {
    struct Case {
        const char* name;
        bool writableFolder;
        const char* configHome;  // XDG_CONFIG_HOME below the scratch folder, or none
        const char* expected;    // below the scratch folder
    };
    const Case cases[] = {
        {"writable folder", true, nullptr, "bin/test_settings_location.ini"},
        {"installed, configuration below home", false, nullptr, "home/.config/vorinth/test_settings_location.ini"},
        {"installed, XDG_CONFIG_HOME", false, "xdg", "xdg/vorinth/test_settings_location.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path exe = testing::CopyOfThisProgram(dir / "bin");
        ASSERT_EQ(exe.filename(), "test_settings_location");
        std::vector<std::string> args;
        if (!c.writableFolder) {
            if (::geteuid() == 0) {
                args = testing::AsNobody();
                ASSERT_FALSE(args.empty()) << "no user nobody other than root";
            } else {
                ASSERT_EQ(::chmod((dir / "bin").c_str(), 0555), 0);
            }
        }
        // The user's own folders, which that user may write.
        for (const char* own : {"home", "xdg"}) {
            std::filesystem::create_directory(dir / own);
            if (!args.empty()) {
                const passwd* nobody = ::getpwnam("nobody");
                ASSERT_EQ(::chown((dir / own).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            }
        }
        args.push_back(exe.string());
        std::vector<std::string> env =
            testing::EnvironmentWithout({"HOME=", "XDG_CONFIG_HOME=", "GTEST_", kReportSettingsFile});
        env.push_back("HOME=" + (dir / "home").string());
        if (c.configHome) env.push_back("XDG_CONFIG_HOME=" + (dir / c.configHome).string());
        env.push_back(std::string(kReportSettingsFile) + "=1");

        const testing::ProgramRun run = testing::RunProgram(args, env);
        ASSERT_TRUE(run.Succeeded()) << run.Output;
        const uid_t uid = args.size() > 1 ? ::getpwnam("nobody")->pw_uid : ::geteuid();
        EXPECT_NE(run.Output.find(testing::UidReport(uid)), std::string::npos) << run.Output;
        const std::filesystem::path expected = dir / c.expected;
        EXPECT_NE(run.Output.find("settings file: " + expected.string() + "\n"), std::string::npos) << run.Output;
        // Only the folder that holds the file is made.
        EXPECT_TRUE(std::filesystem::is_directory(expected.parent_path()));
        EXPECT_EQ(std::filesystem::exists(dir / "home" / ".config"), !c.writableFolder && !c.configHome);
        EXPECT_EQ(std::filesystem::exists(dir / "xdg" / "vorinth"), c.configHome != nullptr);
    }
}

}  // namespace
}  // namespace vorinth

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // As a program whose settings file is asked for: the tests above start copies of this one so.
    if (std::getenv(vorinth::kReportSettingsFile)) {
        std::printf("running as uid %u\nsettings file: %s\n", static_cast<unsigned>(::geteuid()),
                    vorinth::SettingsFilePath().c_str());
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return vorinth::testing::RunAllTests();
}
