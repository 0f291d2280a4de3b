#include "settings/ini_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <limits>

#include "platform/text.h"

namespace vorinth {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char l = AsciiLower(c);
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return -1;
}

std::optional<int32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

std::optional<int32_t> ParseDecimal(std::string_view t) {
    const bool negative = t.front() == '-';
    if (t.front() == '-' || t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    constexpr int64_t kLimit = int64_t{1} << 31;  // magnitude of INT32_MIN
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > kLimit) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

// One physical line: [begin, end) is its text without CR/LF, next is where the following
// line starts.
struct Line {
    size_t begin;
    size_t end;
    size_t next;
};

Line LineAt(std::string_view text, size_t pos) {
    const size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return {pos, text.size(), text.size()};
    // A CR counts as line end only before LF; a lone CR at the very end is text, or a
    // write that appends after it would change how this line reads.
    const size_t end = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
    return {pos, end, nl + 1};
}

std::optional<std::string_view> SectionName(std::string_view content) {
    std::string_view t = Trim(content);
    if (t.empty() || t.front() != '[') return std::nullopt;
    t.remove_prefix(1);
    return Trim(t.substr(0, t.find(']')));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> SplitKey(std::string_view content) {
    const size_t eq = content.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(content.substr(0, eq)), Trim(content.substr(eq + 1))};
}

struct Match {
    std::optional<Line> keyLine;
    std::string_view value;
    // Just past the last non-blank line of the first matching section: where a new key goes.
    std::optional<size_t> sectionEnd;
};

Match Scan(std::string_view text, std::string_view section, std::string_view key) {
    Match m;
    bool inSection = false;
    bool inFirstSection = false;
    for (size_t pos = 0; pos < text.size();) {
        const Line line = LineAt(text, pos);
        pos = line.next;
        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        if (const auto name = SectionName(content)) {
            inSection = SameName(*name, section);
            inFirstSection = inSection && !m.sectionEnd;
            if (inFirstSection) m.sectionEnd = line.next;
            continue;
        }
        if (!inSection) continue;
        if (inFirstSection && !Trim(content).empty()) m.sectionEnd = line.next;
        const auto kv = SplitKey(content);
        if (kv && SameName(kv->key, key)) {
            m.keyLine = line;
            m.value = kv->value;
            return m;
        }
    }
    return m;
}

std::string_view LineEnding(std::string_view text) {
    const size_t nl = text.find('\n');
    if (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') return "\r\n";
    return "\n";
}

bool NeedsLineEnd(std::string_view text, size_t at) { return at > 0 && text[at - 1] != '\n'; }

// The file's bytes, empty when it does not exist; nothing when it exists but cannot be
// read. Only regular files are read, so a FIFO or a device can never block us.
std::optional<std::string> LoadFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::string();
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string data;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                result = std::move(data);
                break;
            }
            data.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A fresh file beside `target`, opened for writing; -1 when none can be made.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target;
        temp.replace_filename("." + target.filename().string() + "." + std::to_string(::getpid()) +
                              "." + std::to_string(counter++) + ".tmp");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void SyncFolder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the data is safe already; this only hastens the rename to disk
    ::fsync(fd);
    ::close(fd);
}

// Writes a temporary file beside the target and renames it over the original, so a crash
// or a full disk leaves either the old or the new file, never a mixture.
bool ReplaceFile(const std::filesystem::path& file, std::string_view data) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(file, ec);  // through symlinks
    if (ec) target = file;
    std::filesystem::path temp;
    const int fd = CreateTemporary(target, temp);
    if (fd < 0) return false;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(target);
    return true;
}

}  // namespace

SettingsWriteError::SettingsWriteError(const std::filesystem::path& file)
    : std::runtime_error(file.string() + " に書き込めません") {}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
    const std::string_view t = Trim(text);
    if (t.empty()) return std::nullopt;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return ParseHex(t.substr(2));
    if (t[0] == '$') return ParseHex(t.substr(1));
    return ParseDecimal(t);
}

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
    const Match m = Scan(text, section, key);
    if (!m.keyLine) return std::nullopt;
    return m.value;
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    const std::string_view eol = LineEnding(text);
    std::string line;
    line.append(key).append("=").append(value);
    const Match m = Scan(text, section, key);
    std::string out;
    out.reserve(text.size() + line.size() + section.size() + 8);
    if (m.keyLine) {
        out.append(text.substr(0, m.keyLine->begin)).append(line).append(text.substr(m.keyLine->end));
    } else if (m.sectionEnd) {
        const size_t at = *m.sectionEnd;
        out.append(text.substr(0, at));
        if (NeedsLineEnd(text, at)) out.append(eol);
        out.append(line).append(eol).append(text.substr(at));
    } else {
        out.append(text);
        if (NeedsLineEnd(text, text.size())) out.append(eol);
        out.append("[").append(section).append("]").append(eol).append(line).append(eol);
    }
    return out;
}

TIniFile::TIniFile(std::filesystem::path file) : file_(std::move(file)) {}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const auto text = LoadFile(file_);
    if (!text) return def;
    const auto value = FindIniValue(*text, section, key);
    if (!value) return def;
    return ParseIniInteger(*value).value_or(def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    // A file we cannot read must not be replaced by one that lacks its contents.
    const auto text = LoadFile(file_);
    if (!text) throw SettingsWriteError(file_);
    if (!ReplaceFile(file_, SetIniValue(*text, section, key, std::to_string(value)))) {
        throw SettingsWriteError(file_);
    }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const auto text = LoadFile(file_);
    if (!text) return std::string(def);
    const auto value = FindIniValue(*text, section, key);
    return std::string(value ? *value : def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const auto text = LoadFile(file_);
    if (!text || value.find_first_of("\r\n") != std::string_view::npos) throw SettingsWriteError(file_);
    if (!ReplaceFile(file_, SetIniValue(*text, section, key, value))) throw SettingsWriteError(file_);
}

}  // namespace vorinth
