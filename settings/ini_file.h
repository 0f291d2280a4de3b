#pragma once
// The settings file: an INI-style text file that both windows read and write one key
// at a time. Our own reader and writer, because the file must keep everything the user
// put in it (comments, unknown keys, their order) and match names without regard to case.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorinth {

// Raised when a key cannot be stored; the message names the file.
class SettingsWriteError : public std::runtime_error {
public:
    explicit SettingsWriteError(const std::filesystem::path& file);
};

class TIniFile {
public:
    explicit TIniFile(std::filesystem::path file);

    const std::filesystem::path& FileName() const { return file_; }

    // The key's value, or def when the file, section or key is missing or the text is
    // not a 32-bit integer.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

    // Stores value as decimal text. The file is replaced as a whole or not at all.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // The key's text with surrounding blanks trimmed, or def; a value stored with WriteString
    // reads back as it was unless it begins or ends with blanks.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Refuses (SettingsWriteError) a value with a line break, which would end the line early.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    std::filesystem::path file_;
};

// Decimal ("-12", "+7"), "0x"/"0X" hexadecimal or "$" hexadecimal, the latter two taken
// as the 32-bit pattern (so "0xFFFFFFFF" is -1). Surrounding blanks are ignored;
// anything else, including an out-of-range number, gives nothing.
std::optional<int32_t> ParseIniInteger(std::string_view text);

// The value text of section/key in the file contents `text` (blanks trimmed), or
// nothing when the key is not there. The first matching line wins.
std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key);

// `text` with section/key set to `value`: an existing line is replaced, otherwise the
// key is appended to its section, or a new section to the file. Every other byte stays.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace vorinth
