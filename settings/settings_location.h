#pragma once
// Where the settings file lives: beside the executable, named after it, unless that
// folder cannot be written (an installed program), then in the user's configuration folder.
#include <filesystem>

namespace vorinth {

// The settings file of the running window program, whose folder is made so that it can be saved.
// Needs the application object to exist.
std::filesystem::path SettingsFilePath();

// The same for the executable `exe`, without an application object (the command line has none),
// and without making any folder.
std::filesystem::path SettingsFilePathOfExe(const std::filesystem::path& exe);

// The executable's path with ".ini" in place of its extension (appended when it has
// none); when the executable's folder is not writable, the same file name in configDir.
std::filesystem::path SettingsFilePathFor(const std::filesystem::path& exe, const std::filesystem::path& configDir);

}  // namespace vorinth
