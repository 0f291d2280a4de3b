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
#include <utility>
#include <vector>

#include "base/atomic_file.h"

namespace vorinth {

// A key that cannot be stored raises FileWriteError, as any file of the program does: a window
// shows its JapaneseMessage() ("... に書き込めません: 読み取り専用です").

// A settings file's contents as read once, answered by the rules of FindIniValue, so that a
// window's load costs one read and one pass over the file however many keys it asks for.
class IniSnapshot {
public:
    IniSnapshot() = default;
    // The file's bytes, in whatever encoding the file has.
    explicit IniSnapshot(std::string_view bytes);

    // As FindIniValue on the decoded text: unquoted, or nothing when the key is not there.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

private:
    struct Section {
        size_t NameBegin, NameSize;  // in text_
        size_t BodyBegin, BodyEnd;   // the lines up to the next header
    };
    std::string text_;
    std::vector<Section> sections_;  // in file order, so the first of a name is found first
};

class TIniFile {
public:
    // The file is read at the first question and then answered from memory; its own writes are
    // seen by later reads, another program's are not.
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
    // ends would be lost), in the file's own encoding. Refuses (FileWriteError) a value with
    // a line break, which would end the line early.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The text of section/key as the file had it when read, for a window's baseline.
    std::optional<std::string> RawValue(std::string_view section, std::string_view key) const;

private:
    const IniSnapshot& Snapshot() const;
    std::filesystem::path file_;
    mutable std::optional<IniSnapshot> snapshot_;
};

struct IniWrite {
    std::string section;
    std::string key;
    int32_t value;
};

// What a window holds of one of its keys: the file's text of it when the window last read or
// wrote it, and the window's value then. A key whose value the window still has but whose text in
// the file has changed since was changed by another program, which then keeps it.
struct IniBaselineEntry {
    std::string section;
    std::string key;
    std::optional<std::string> fileText;
    int32_t value;
};
using IniBaseline = std::vector<IniBaselineEntry>;

// The baseline of a window that read `loaded` and now holds `values` (the writes its save makes).
IniBaseline TakeIniBaseline(const TIniFile& loaded, std::span<const IniWrite> values);

// Collects writes and stores them with one read-modify-write of the file: the content is
// what the same WriteInteger calls in the same order would leave, but there is one rewrite
// instead of one per key, and a failure leaves the old file whole. Writes not committed
// are dropped.
class TIniUpdate {
public:
    explicit TIniUpdate(std::filesystem::path file);

    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // Throws FileWriteError; nothing of this update is stored then. With nothing
    // collected, the file is not touched.
    void Commit();

    // As Commit, except for the keys another program changed in the file since the window's
    // baseline and the window did not: those keep the file's value. The file is read again and
    // written under an advisory lock, so two programs saving at once do not lose each other's
    // changes. The baseline moves on to what this save wrote.
    void CommitKeepingOthers(IniBaseline& baseline);

    std::span<const IniWrite> Pending() const { return pending_; }

private:
    std::filesystem::path file_;
    std::vector<IniWrite> pending_;
};

// ---- the file's bytes, as the two classes above see them ----

// The value of section/key in a settings file's bytes, in whatever encoding the file has.
std::optional<int32_t> ReadIniInteger(std::string_view bytes, std::string_view section, std::string_view key);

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
std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section, std::string_view key);

// `text` with section/key set to `value`: an existing line is replaced, otherwise the
// key is appended to the first section of the name, or a new section to the file. Every
// other byte stays.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

}  // namespace vorinth
