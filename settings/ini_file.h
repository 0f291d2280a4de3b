#pragma once
// The settings file: an INI-style text file that both windows read and write. Our own
// reader and writer, because the file must keep everything the user put in it (comments,
// unknown keys, their order, line endings, its encoding) and match names without regard
// to case. Where the file is concerned it behaves like the Windows profile functions:
// quoted values, only the first of duplicate sections, UTF-16 files with a byte-order mark.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

    // Stores value as decimal text. The file is replaced as a whole or not at all; a file
    // the user may not write is never replaced.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // The key's text as FindIniValue gives it, or def.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Stores value so that ReadString gives it back whole (quoted where blanks or quotes at its
    // ends would be lost), in the file's own encoding. Refuses (SettingsWriteError) a value with
    // a line break, which would end the line early.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    std::filesystem::path file_;
};

struct IniWrite {
    std::string section;
    std::string key;
    int32_t value;
};

// Collects writes and stores them with one read-modify-write of the file: the content is
// what the same WriteInteger calls in the same order would leave, but there is one rewrite
// instead of one per key, and a failure leaves the old file whole. Writes not committed
// are dropped.
class TIniUpdate {
public:
    explicit TIniUpdate(std::filesystem::path file);

    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // Throws SettingsWriteError; nothing of this update is stored then. With nothing
    // collected, the file is not touched.
    void Commit();

private:
    std::filesystem::path file_;
    std::vector<IniWrite> pending_;
};

// ---- the file's bytes, as the two classes above see them ----

// The value of section/key in a settings file's bytes, in whatever encoding the file has.
std::optional<int32_t> ReadIniInteger(std::string_view bytes, std::string_view section,
                                      std::string_view key);

// The file's bytes after the writes, in order; in the file's own encoding.
std::string UpdateIniFile(std::string_view bytes, std::span<const IniWrite> writes);

// ---- the same on 8-bit text, once the encoding is dealt with ----

// Decimal ("-12", "+7"), "0x"/"0X" hexadecimal or "$" hexadecimal, the latter two taken
// as the 32-bit pattern (so "0xFFFFFFFF" is -1). Surrounding blanks are ignored;
// anything else, including an out-of-range number, gives nothing.
std::optional<int32_t> ParseIniInteger(std::string_view text);

// The value text of section/key in the file contents `text` (blanks trimmed, then one pair
// of matching double or single quotes taken off), or nothing when the key is not there.
// Only the first section of the name counts, and in it the first matching line.
std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key);

// `text` with section/key set to `value`: an existing line is replaced, otherwise the
// key is appended to the first section of the name, or a new section to the file. Every
// other byte stays.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace vorinth
