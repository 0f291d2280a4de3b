#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vorinth {

namespace {

constexpr std::string_view kTempPrefix = ".vorinth.";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of symlinks

[[noreturn]] void Fail(const std::filesystem::path& file, int error) {
    throw FileWriteError(file, CauseOfError(error), error);
}
[[noreturn]] void Fail(const std::filesystem::path& file, WriteCause cause, int error) {
    throw FileWriteError(file, cause, error);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// The file a write to `file` lands in: symlinks followed one by one, so a dangling link (relative or
// not) gives the path it points to, which the write then creates.
std::filesystem::path Target(const std::filesystem::path& file) {
    std::filesystem::path p = file;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
        if (n < 0) Fail(file, errno);
        if (static_cast<size_t>(n) >= buf.size()) {
            --hop;  // the link grew meanwhile: read it again
            continue;
        }
        const std::filesystem::path to(std::string(buf.data(), static_cast<size_t>(n)));
        p = to.is_absolute() ? to : FolderOf(p) / to;
    }
    Fail(file, ELOOP);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadAll(int fd) {
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return data;
        data.append(buf, static_cast<size_t>(n));
    }
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the data is safe already; this only hastens the rename to disk
    ::fsync(fd);
    ::close(fd);
}

// Leftovers of writes that were killed or lost their machine: our name, our user, and no process of
// that number any more. A process of the number that lives on keeps its file, whoever it is.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const uid_t me = ::geteuid();
    while (const dirent* e = ::readdir(dir)) {
        long pid = 0;
        if (!IsAtomicWriteTemporary(e->d_name, &pid) || pid == ::getpid()) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != me)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

int CreateTemporary(const std::filesystem::path& folder, std::string& temp) {
    temp = (folder / (std::string(kTempPrefix) + std::to_string(::getpid()) + ".XXXXXX" + std::string(kTempSuffix)))
               .string();
    return ::mkostemps(temp.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool FolderRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// For a file the user may write in a folder that refuses new entries (or, with the sticky bit, the
// rename over another user's file): the permissions allow changing the file, not replacing it. Room is
// reserved first, so a full disk fails before any old byte is overwritten; should a write fail after
// that, the old bytes go back. Returns 0 or the error.
int RewriteInPlace(const std::filesystem::path& target, std::string_view data, std::string* previous = nullptr) {
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    int error = 0;
    std::optional<std::string> old;
    // NOLINTNEXTLINE(bugprone-branch-clone): two failures, each keeping its own errno
    if (::fstat(fd, &st) != 0) error = errno;
    else if (!S_ISREG(st.st_mode)) error = EINVAL;
    else if (!(old = ReadAll(fd))) error = errno;
    const auto newSize = static_cast<off_t>(data.size());
    if (!error && newSize > st.st_size) {
        if (const int rc = ::posix_fallocate(fd, 0, newSize); rc != 0) {
            // The fallback of posix_fallocate writes its way along and may have grown the file.
            [[maybe_unused]] const int shrunk = ::ftruncate(fd, st.st_size);
            error = rc;
        }
    }
    const auto put = [fd](std::string_view bytes) {
        return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes) &&
               ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    };
    if (!error && !put(data)) {
        error = errno ? errno : EIO;
        put(*old);
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && previous) *previous = std::move(*old);
    return error;
}

// A second name for the old file, among the temporaries, so that a failed set can move it back; empty
// where the file system or its protections allow no link (the set is then replaced without one).
std::filesystem::path LinkBackup(const std::filesystem::path& target) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = std::string(kTempPrefix) + std::to_string(::getpid()) + ".";
        for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
        name += kTempSuffix;
        const std::filesystem::path backup = FolderOf(target) / name;
        if (::link(target.c_str(), backup.c_str()) == 0) return backup;
        if (errno != EEXIST) break;
    }
    return {};
}

}  // namespace

WriteCause CauseOfError(int error) {
    switch (error) {
        case EROFS: return WriteCause::ReadOnlyFileSystem;
        case EACCES:
        case EPERM: return WriteCause::NoPermission;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return WriteCause::DiskFull;
        case ENOENT: return WriteCause::NoFolder;
        case ENOTDIR: return WriteCause::NotAFolder;
        case EISDIR: return WriteCause::FolderInTheWay;
        case ENAMETOOLONG: return WriteCause::NameTooLong;
        case EIO: return WriteCause::InputOutput;
        default: return WriteCause::Other;
    }
}

namespace {
std::string EnglishReason(WriteCause cause, int error) {
    switch (cause) {
        case WriteCause::ReadOnlyFile: return "the file is read-only";
        case WriteCause::NotRegularFile: return "not a regular file";
        case WriteCause::Unreadable: return "it cannot be read";
        case WriteCause::LineBreakInValue: return "a value cannot hold a line break";
        default: break;
    }
    // The system's words where it gave any: they are what a search for the problem finds.
    return error != 0 ? std::strerror(error) : "unknown error";
}
}  // namespace

FileWriteError::FileWriteError(const std::filesystem::path& file, WriteCause cause, int error)
    : std::runtime_error("cannot write " + file.string() + ": " + EnglishReason(cause, error)),
      file_(file),
      cause_(cause),
      error_(error) {}

std::string FileWriteError::Reason() const { return EnglishReason(cause_, error_); }

std::string FileWriteError::JapaneseReason() const {
    switch (cause_) {
        case WriteCause::ReadOnlyFile: return "読み取り専用です";
        case WriteCause::ReadOnlyFileSystem: return "読み取り専用のファイルシステムです";
        case WriteCause::NoPermission: return "フォルダに書き込む権限がありません";
        case WriteCause::DiskFull: return "ディスクの空きが足りません";
        case WriteCause::NoFolder: return "フォルダがありません";
        case WriteCause::NotAFolder: return "途中にフォルダでないものがあります";
        case WriteCause::FolderInTheWay: return "同じ名前のフォルダがあります";
        case WriteCause::NotRegularFile: return "普通のファイルではありません";
        case WriteCause::NameTooLong: return "名前が長すぎます";
        case WriteCause::InputOutput: return "入出力エラーです";
        case WriteCause::Unreadable: return "読み込めません";
        case WriteCause::LineBreakInValue: return "値に改行は使えません";
        case WriteCause::Other: break;
    }
    return "システムのエラーです (" + Reason() + ")";
}

std::string FileWriteError::JapaneseMessage() const {
    return file_.string() + " に書き込めません: " + JapaneseReason();
}

bool IsAtomicWriteTemporary(std::string_view name, long* pid) {
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
    name.remove_prefix(kTempPrefix.size());
    name.remove_suffix(kTempSuffix.size());
    long number = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    const std::string_view rest(end, static_cast<size_t>(name.data() + name.size() - end));
    if (ec != std::errc() || end == name.data() || number <= 0 || rest.size() != 7 || rest[0] != '.') return false;
    if (pid) *pid = number;
    return true;
}

struct FileSet::Staged {
    std::filesystem::path File;    // as the caller named it, for messages
    std::filesystem::path Target;  // where it lands, links followed
    std::filesystem::path Temp;    // the new contents; empty when the file is rewritten in place
    std::filesystem::path Backup;  // a second name of the old file while the set is replaced
    std::string Contents;          // kept for a rewrite in place
    std::string Previous;          // the old bytes a rewrite in place put over
    bool Exists = false;
    bool InPlace = false;  // replaced by a rewrite in place, Previous holding the old bytes
    bool Replaced = false;
};

FileSet::FileSet() = default;
FileSet::~FileSet() { Discard(); }

void FileSet::Discard() noexcept {
    for (Staged& s : staged_) {
        if (!s.Temp.empty()) ::unlink(s.Temp.c_str());
        if (!s.Backup.empty()) ::unlink(s.Backup.c_str());
        s.Temp.clear();
        s.Backup.clear();
    }
}

void FileSet::Add(const std::filesystem::path& file, std::string_view contents) {
    if (file.empty() || file.filename().empty()) Fail(file, EISDIR);
    Staged s;
    s.File = file;
    s.Target = Target(file);
    const std::filesystem::path folder = FolderOf(s.Target);

    struct stat old {};
    if (::stat(s.Target.c_str(), &old) == 0) {
        s.Exists = true;
        if (S_ISDIR(old.st_mode)) Fail(file, EISDIR);
        if (!S_ISREG(old.st_mode)) Fail(file, WriteCause::NotRegularFile, EINVAL);
        // The file's own permissions decide, not the folder's: a rename would replace a file the user
        // may not write with one they own. Root may write anything, but a file nobody may write was
        // made read-only on purpose, so root is refused it too.
        if (::faccessat(AT_FDCWD, s.Target.c_str(), W_OK, AT_EACCESS) != 0) {
            const int error = errno;
            Fail(file, error == EACCES ? WriteCause::ReadOnlyFile : CauseOfError(error), error);
        }
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Fail(file, WriteCause::ReadOnlyFile, EACCES);
    } else if (errno != ENOENT) {
        Fail(file, errno);
    }

    RemoveStaleTemporaries(folder);
    std::string temp;
    const int fd = CreateTemporary(folder, temp);
    if (fd < 0) {
        const int error = errno;
        if (!s.Exists || !FolderRefused(error)) Fail(file, error);
        s.Contents = contents;
        staged_.push_back(std::move(s));
        return;
    }
    const auto abandon = [&](int error, bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        Fail(file, error);
    };
    // Root saving someone's file leaves it theirs; anyone else keeps the new file as their own, in the
    // old one's group where they belong to it.
    if (s.Exists) {
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (!WriteAll(fd, contents)) abandon(errno, true);
    // After the owner and the writing, either of which clears the set-id bits. mkstemp made it 0600; a
    // new file gets what any program's new file gets.
    if (::fchmod(fd, s.Exists ? old.st_mode & 07777 : NewFileMode()) != 0) abandon(errno, true);
    if (::fsync(fd) != 0) abandon(errno, true);
    if (::close(fd) != 0) abandon(errno, false);
    s.Temp = temp;
    // A rename the folder refuses (another user's file under the sticky bit) falls back to a rewrite.
    if (s.Exists) s.Contents = contents;
    try {
        staged_.push_back(std::move(s));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

void FileSet::Commit() {
    // Only a set needs the old files kept: a single file's failed rename leaves its old file anyway.
    if (staged_.size() > 1)
        for (Staged& s : staged_)
            if (s.Exists && !s.Temp.empty()) s.Backup = LinkBackup(s.Target);

    const auto rollBack = [&] {
        for (auto it = staged_.rbegin(); it != staged_.rend(); ++it) {
            Staged& s = *it;
            if (!s.Replaced) continue;
            if (s.InPlace) {
                RewriteInPlace(s.Target, s.Previous);
            } else if (!s.Backup.empty()) {
                if (::rename(s.Backup.c_str(), s.Target.c_str()) == 0) s.Backup.clear();
            } else if (!s.Exists) {
                ::unlink(s.Target.c_str());
            }
        }
        Discard();
    };
    for (Staged& s : staged_) {
        int error = 0;
        if (!s.Temp.empty() && ::rename(s.Temp.c_str(), s.Target.c_str()) == 0) {
            s.Temp.clear();
            s.Replaced = true;
            continue;
        }
        if (!s.Temp.empty()) {
            error = errno;
            ::unlink(s.Temp.c_str());
            s.Temp.clear();
            if (!s.Exists || !FolderRefused(error)) {
                rollBack();
                Fail(s.File, error);
            }
            // The old file stays the only name: nothing to move back.
            if (!s.Backup.empty()) ::unlink(s.Backup.c_str());
            s.Backup.clear();
        }
        error = RewriteInPlace(s.Target, s.Contents, &s.Previous);
        if (error != 0) {
            rollBack();
            Fail(s.File, error);
        }
        s.InPlace = s.Replaced = true;
    }
    std::vector<std::filesystem::path> folders;
    for (Staged& s : staged_) {
        if (!s.Backup.empty()) ::unlink(s.Backup.c_str());
        s.Backup.clear();
        const std::filesystem::path folder = FolderOf(s.Target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const auto& folder : folders) SyncFolder(folder);
    staged_.clear();
}

void WriteFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    FileSet set;
    set.Add(file, contents);
    set.Commit();
}

}  // namespace vorinth
