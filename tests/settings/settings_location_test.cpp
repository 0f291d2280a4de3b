#include "settings/settings_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

#include "tests/settings/temp_dir.h"
#include "tests/settings/unprivileged.h"

namespace vorinth {
namespace {

using testing::TempDir;
using testing::WriteBytes;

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

TEST(SettingsFilePathFor, FolderThatCannotHoldFilesFallsBackToConfigFolder) {
    TempDir dir;
    WriteBytes(dir / "plain", "a file, not a folder");
    const std::filesystem::path config = dir / "config" / "Vorinth";
    const std::filesystem::path exes[] = {dir / "plain" / "vorinth", dir / "missing" / "vorinth.bin"};
    for (const auto& exe : exes) {
        EXPECT_EQ(SettingsFilePathFor(exe, config), config / exe.filename().replace_extension(".ini")) << exe;
        EXPECT_TRUE(std::filesystem::is_directory(config));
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
        EXPECT_TRUE(std::filesystem::is_directory(dir / "cfg"));
        EXPECT_EQ(EntryCount(dir / "ro"), 1u);
    });
}

TEST(SettingsFilePath, IsNamedAfterTheRunningProgram) {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path beside = exe.replace_extension(".ini");
    const std::filesystem::path file = SettingsFilePath();
    // A build tree someone else owns (the tests run as another user) sends it elsewhere.
    if (::access(beside.parent_path().c_str(), W_OK) == 0) {
        EXPECT_EQ(file, beside);
    } else {
        EXPECT_EQ(file, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString() /
                            beside.filename());
    }
}

}  // namespace
}  // namespace vorinth

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
