#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/atomic_file.h"
#include "base/text.h"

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
    for (size_t pos = 0; pos < text.size();) {
        const Line line = LineAt(text, pos);
        pos = line.next;
        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        if (const auto name = SectionName(content)) {
            // Later sections of the same name are someone else's business: the profile
            // functions never look past the first.
            if (inSection) break;
            inSection = SameName(*name, section);
            if (inSection) m.sectionEnd = line.next;
            continue;
        }
        if (!inSection) continue;
        if (!Trim(content).empty()) m.sectionEnd = line.next;
        const auto kv = SplitKey(content);
        if (kv && SameName(kv->key, key)) {
            m.keyLine = line;
            m.value = kv->value;
            return m;
        }
    }
    return m;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// ---- encodings ----
//
// A file that starts with a byte-order mark keeps it, and its encoding, for good. UTF-16
// becomes 8-bit text for the scanner: each code unit as UTF-8, an unpaired surrogate as
// its three-byte form as well (so the text maps back to the same units, bit for bit), and
// an odd last byte is kept aside. Every byte that means something to the scanner is
// ASCII, and UTF-8 never uses those values inside a longer sequence, so lines, sections
// and keys are found exactly where they are in the UTF-16 units.

enum class Encoding { Bytes, Utf8Bom, Utf16Le, Utf16Be };

struct Decoded {
    Encoding encoding = Encoding::Bytes;
    std::string text;
    std::string oddByte;   // a UTF-16 file's incomplete last unit
    bool crLines = false;  // the file ends its lines with a bare CR; the text has LF instead
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

Decoded DecodeUnits(std::string_view bytes) {
    Decoded d;
    if (bytes.starts_with(kUtf8Bom)) {
        d.encoding = Encoding::Utf8Bom;
        d.text = bytes.substr(kUtf8Bom.size());
        return d;
    }
    const bool le = bytes.starts_with(kUtf16LeBom);
    if (!le && !bytes.starts_with(kUtf16BeBom)) {
        d.text = bytes;
        return d;
    }
    d.encoding = le ? Encoding::Utf16Le : Encoding::Utf16Be;
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) {
        d.oddByte = bytes.substr(bytes.size() - 1);
        bytes.remove_suffix(1);
    }
    const size_t n = bytes.size() / 2;
    const auto unit = [&](size_t i) {
        const auto a = static_cast<uint8_t>(bytes[2 * i]);
        const auto b = static_cast<uint8_t>(bytes[2 * i + 1]);
        return le ? uint32_t{a} | uint32_t{b} << 8 : uint32_t{b} | uint32_t{a} << 8;
    };
    d.text.reserve(bytes.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = unit(i);
        if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(unit(i + 1))) {
            AppendUtf8(d.text, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(d.text, u);
        }
    }
    return d;
}

// Lines that end in a bare CR, as old Mac editors write them: a file with no LF at all, and a CR
// before its last byte (a CR only there stays text, see LineAt). Its CRs are LFs to the scanner and
// go back on save; with no LF in the file the exchange is exact both ways.
bool EndsLinesWithBareCr(std::string_view text) {
    const size_t cr = text.find('\r');
    return text.find('\n') == std::string_view::npos && cr != std::string_view::npos && cr + 1 < text.size();
}

Decoded Decode(std::string_view bytes) {
    Decoded d = DecodeUnits(bytes);
    if (EndsLinesWithBareCr(d.text)) {
        d.crLines = true;
        std::replace(d.text.begin(), d.text.end(), '\r', '\n');
    }
    return d;
}

std::string Encode(const Decoded& d) {
    std::string text = d.text;
    if (d.crLines) std::replace(text.begin(), text.end(), '\n', '\r');
    switch (d.encoding) {
        case Encoding::Bytes: return text;
        case Encoding::Utf8Bom: return std::string(kUtf8Bom) + text;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: break;
    }
    const bool le = d.encoding == Encoding::Utf16Le;
    std::string out(le ? kUtf16LeBom : kUtf16BeBom);
    out.reserve(2 + 2 * text.size() + d.oddByte.size());
    const auto put = [&](uint32_t u) {
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        out += le ? lo : hi;
        out += le ? hi : lo;
    };
    const std::string_view t = text;
    for (size_t i = 0; i < t.size();) {
        // The text is what Decode made plus ASCII lines, so every sequence is whole; a
        // stray byte would still map to a unit of its own rather than be lost.
        const auto b0 = static_cast<uint8_t>(t[i]);
        size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
        if (i + len > t.size()) len = 1;
        uint32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<uint8_t>(t[i + k]) & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    out += d.oddByte;
    return out;
}

std::string_view LineEnding(std::string_view text) {
    const size_t nl = text.find('\n');
    if (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') return "\r\n";
    return "\n";
}

bool NeedsLineEnd(std::string_view text, size_t at) { return at > 0 && text[at - 1] != '\n'; }

// Ends the unfinished last line before something is appended. A lone CR there is text,
// and a bare LF after it would turn it into a line end and change how that line reads.
std::string_view Separator(std::string_view text, std::string_view eol) { return text.ends_with('\r') ? "\r\n" : eol; }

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

// Why a settings file that exists could not be read before a save.
WriteCause UnreadableCause(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return WriteCause::FolderInTheWay;
    if (!std::filesystem::is_regular_file(file, ec)) return WriteCause::NotRegularFile;
    return WriteCause::Unreadable;
}

// Every program that saves this file holds this while it reads, merges and writes. The folder is
// locked, not the file, which each save replaces by another; a folder that cannot be opened is
// saved into unlocked, as before.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& file) {
        std::error_code ec;
        std::filesystem::path target = std::filesystem::canonical(file, ec);
        if (ec) target = file;
        std::filesystem::path folder = target.parent_path();
        if (folder.empty()) folder = ".";
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

IniBaselineEntry* FindEntry(IniBaseline& baseline, std::string_view section, std::string_view key) {
    for (IniBaselineEntry& e : baseline)
        if (SameName(e.section, section) && SameName(e.key, key)) return &e;
    return nullptr;
}

// Returns the bytes written.
std::string Store(const std::filesystem::path& file, std::span<const IniWrite> writes,
                  IniBaseline* baseline = nullptr) {
    const FolderLock lock(file);
    // A file we cannot read must not be replaced by one that lacks its contents.
    const auto old = LoadFile(file);
    if (!old) throw FileWriteError(file, UnreadableCause(file));
    std::vector<IniWrite> kept(writes.begin(), writes.end());
    if (baseline) {
        const IniSnapshot now(*old);
        std::erase_if(kept, [&](const IniWrite& w) {
            const IniBaselineEntry* e = FindEntry(*baseline, w.section, w.key);
            const auto text = now.Find(w.section, w.key);
            const std::optional<std::string> current = text ? std::optional<std::string>(*text) : std::nullopt;
            return e && e->value == w.value && current != e->fileText;
        });
    }
    std::string data = UpdateIniFile(*old, kept);
    // Whole or not at all, never over a file the user may not write.
    WriteFileAtomically(file, data);
    if (baseline)
        for (const IniWrite& w : kept) {
            IniBaselineEntry* e = FindEntry(*baseline, w.section, w.key);
            if (!e) e = &baseline->emplace_back(IniBaselineEntry{w.section, w.key, {}, w.value});
            e->fileText = std::to_string(w.value);
            e->value = w.value;
        }
    return data;
}

}  // namespace

std::optional<int32_t> ParseIniInteger(std::string_view text) {
    const std::string_view t = Trim(text);
    if (t.empty()) return std::nullopt;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return ParseHex(t.substr(2));
    if (t[0] == '$') return ParseHex(t.substr(1));
    return ParseDecimal(t);
}

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section, std::string_view key) {
    const Match m = Scan(text, section, key);
    if (!m.keyLine) return std::nullopt;
    return Unquote(m.value);
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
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
        if (NeedsLineEnd(text, at)) out.append(Separator(text, eol));
        out.append(line).append(eol).append(text.substr(at));
    } else {
        out.append(text);
        if (NeedsLineEnd(text, text.size())) out.append(Separator(text, eol));
        out.append("[").append(section).append("]").append(eol).append(line).append(eol);
    }
    return out;
}

std::optional<int32_t> ReadIniInteger(std::string_view bytes, std::string_view section, std::string_view key) {
    const Decoded d = Decode(bytes);
    const auto value = FindIniValue(d.text, section, key);
    if (!value) return std::nullopt;
    return ParseIniInteger(*value);
}

std::string UpdateIniFile(std::string_view bytes, std::span<const IniWrite> writes) {
    Decoded d = Decode(bytes);
    for (const IniWrite& w : writes) d.text = SetIniValue(d.text, w.section, w.key, std::to_string(w.value));
    return Encode(d);
}

IniSnapshot::IniSnapshot(std::string_view bytes) : text_(Decode(bytes).text) {
    // Only the headers are noted here; a question scans the lines of one section.
    const std::string_view text = text_;
    for (size_t pos = 0; pos < text.size();) {
        const Line line = LineAt(text, pos);
        pos = line.next;
        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        const auto name = SectionName(content);
        if (!name) continue;
        if (!sections_.empty()) sections_.back().BodyEnd = line.begin;
        // An empty name may not point into the text at all.
        const size_t at = name->empty() ? 0 : static_cast<size_t>(name->data() - text.data());
        sections_.push_back({at, name->size(), line.next, text.size()});
    }
}

std::optional<std::string_view> IniSnapshot::Find(std::string_view section, std::string_view key) const {
    const std::string_view text = text_;
    for (const Section& s : sections_) {
        if (!SameName(text.substr(s.NameBegin, s.NameSize), section)) continue;
        // Later sections of the same name do not count, as in Scan.
        for (size_t pos = s.BodyBegin; pos < s.BodyEnd;) {
            const Line line = LineAt(text, pos);
            pos = line.next;
            const auto kv = SplitKey(text.substr(line.begin, line.end - line.begin));
            if (kv && SameName(kv->key, key)) return Unquote(kv->value);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

TIniFile::TIniFile(std::filesystem::path file) : file_(std::move(file)) {}

const IniSnapshot& TIniFile::Snapshot() const {
    // An unreadable file reads as an empty one: every key takes its default.
    if (!snapshot_) snapshot_.emplace(LoadFile(file_).value_or(std::string()));
    return *snapshot_;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const auto value = Snapshot().Find(section, key);
    if (!value) return def;
    return ParseIniInteger(*value).value_or(def);
}

std::optional<std::string> TIniFile::RawValue(std::string_view section, std::string_view key) const {
    const auto value = Snapshot().Find(section, key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    const IniWrite write{std::string(section), std::string(key), value};
    snapshot_.emplace(Store(file_, {&write, 1}));
}

IniBaseline TakeIniBaseline(const TIniFile& loaded, std::span<const IniWrite> values) {
    IniBaseline baseline;
    for (const IniWrite& w : values) baseline.push_back({w.section, w.key, loaded.RawValue(w.section, w.key), w.value});
    return baseline;
}

TIniUpdate::TIniUpdate(std::filesystem::path file) : file_(std::move(file)) {}

void TIniUpdate::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    pending_.push_back({std::string(section), std::string(key), value});
}

void TIniUpdate::Commit() {
    if (pending_.empty()) return;
    Store(file_, pending_);
    pending_.clear();
}

void TIniUpdate::CommitKeepingOthers(IniBaseline& baseline) {
    if (pending_.empty()) return;
    Store(file_, pending_, &baseline);
    pending_.clear();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const auto value = Snapshot().Find(section, key);
    return std::string(value ? *value : def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos)
        throw FileWriteError(file_, WriteCause::LineBreakInValue);
    const FolderLock lock(file_);
    const auto old = LoadFile(file_);
    if (!old) throw FileWriteError(file_, UnreadableCause(file_));
    // Reading trims blanks and takes off one pair of quotes; quoting such a value brings it back whole.
    const bool blankEnds = !value.empty() && (Trim(value).size() != value.size());
    const bool quotedAlready =
        value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
    const std::string stored = blankEnds || quotedAlready ? "\"" + std::string(value) + "\"" : std::string(value);
    Decoded d = Decode(*old);
    d.text = SetIniValue(d.text, section, key, stored);
    const std::string data = Encode(d);
    WriteFileAtomically(file_, data);
    snapshot_.emplace(data);
}

}  // namespace vorinth
