#include "settings/settings_location.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <string>

namespace vorinth {

namespace {

// Permission bits do not tell (root ignores them, read-only mounts override them), so
// try to create a file there. The settings writer needs exactly this: a new file beside
// the settings file that it can rename over it.
bool FolderWritable(const std::filesystem::path& folder) {
    const std::filesystem::path base = folder.empty() ? std::filesystem::path(".") : folder;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::filesystem::path probe =
            base / (".vorinth-probe-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return true;
        }
        if (errno != EEXIST) return false;  // a stale probe only means: try another name
    }
    return false;
}

std::filesystem::path ToPath(const QString& s) { return QFile::encodeName(s).toStdString(); }

}  // namespace

std::filesystem::path SettingsFilePathFor(const std::filesystem::path& exe, const std::filesystem::path& configDir) {
    std::filesystem::path file = exe;
    file.replace_extension(".ini");
    if (FolderWritable(file.parent_path())) return file;
    return configDir / file.filename();
}

std::filesystem::path SettingsFilePathOfExe(const std::filesystem::path& exe) {
    return SettingsFilePathFor(
        exe,
        // Named here, not after the application: the folder must not move when the application's
        // identity does.
        ToPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) / "vorinth");
}

std::filesystem::path SettingsFilePath() {
    const std::filesystem::path file = SettingsFilePathOfExe(ToPath(QCoreApplication::applicationFilePath()));
    // The window saves its settings; a command that only reads them makes nothing.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);  // a failure shows when writing
    return file;
}

}  // namespace vorinth
