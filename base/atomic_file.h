#pragma once
// The one way this program writes a file: whole or not at all, and the way the user left the file
// is kept. A reader never sees half of it; a failure leaves the old file as it was and nothing beside
// it. The file keeps its mode (and, written by root, its owner and group); a symlink is written
// through and stays a link; a read-only file or anything that is not a regular file is refused. Like
// any atomic replacement, the rename splits a hard link: the other names keep the old contents.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorinth {

// Why a file could not be written, as the user can act on it.
enum class WriteCause {
    Other,               // nothing more specific: the system's own words
    ReadOnlyFile,        // the file itself may not be written
    ReadOnlyFileSystem,  // the whole disk is mounted read-only
    NoPermission,        // the folder takes no new file from this user
    DiskFull,            // no space left, or over a quota or size limit
    NoFolder,            // the folder does not exist
    NotAFolder,          // something on the way is a file, not a folder
    FolderInTheWay,      // a folder has the file's name
    NotRegularFile,      // a device, pipe or socket has the file's name
    NameTooLong,
    InputOutput,       // the disk itself failed
    Unreadable,        // a file that must be read before it is rewritten cannot be
    LineBreakInValue,  // a settings value would break its line
};

// The cause a system error number stands for.
WriteCause CauseOfError(int error);

// Every failed write of the program, files and settings alike. what() is the command line's
// line, e.g. "cannot write /x/a.svg: Permission denied"; the windows show JapaneseMessage().
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const std::filesystem::path& file, WriteCause cause, int error = 0);
    const std::filesystem::path& File() const { return file_; }
    WriteCause Cause() const { return cause_; }
    int Error() const { return error_; }  // the errno behind it, 0 when there is none
    std::string Reason() const;           // English, e.g. "the file is read-only"
    std::string JapaneseReason() const;   // e.g. "読み取り専用です"
    // "<file> に書き込めません: <reason>", the one way a window says it.
    std::string JapaneseMessage() const;

private:
    std::filesystem::path file_;
    WriteCause cause_;
    int error_;
};

// Files that belong together, written as one: each goes to a temporary file beside its target, and
// only when every one is written do they replace their targets, one rename after another. A failure
// before that leaves every old file as it was; a failure among the renames puts back the ones already
// replaced. Either way no temporary file stays. A kill leaves the old set or the new one, at worst
// (inside the renames) a mix, with temporaries that the next write into the folder removes.
class FileSet {
public:
    FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;
    ~FileSet();  // a set not committed removes its temporaries

    // Checks the target and writes `contents` to its temporary. Throws FileWriteError.
    void Add(const std::filesystem::path& file, std::string_view contents);
    // Replaces the targets. Throws FileWriteError, the old files back in place.
    void Commit();

private:
    struct Staged;
    std::vector<Staged> staged_;
    void Discard() noexcept;
};

// A set of one file: writes `contents` into a new file beside the target (a short name, so any legal
// name works), flushes it to disk and renames it over the target. Where the folder takes no new entries
// but the file may be written, it is rewritten in place instead, with room reserved first and the old bytes put back on
// failure. Temporary files of earlier writes whose process is gone are removed on the way. Throws
// FileWriteError.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view contents);

// Whether `name` is one of the temporary names FileSet and WriteFileAtomically use, and the process that made it.
bool IsAtomicWriteTemporary(std::string_view name, long* pid = nullptr);

}  // namespace vorinth
