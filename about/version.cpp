/*
 * Finds a named section of an ELF file on disk and turns one such section, the version record,
 * into name/value pairs that can be queried by path. A lookup reads the file header, then the
 * whole section table, then the section names, with each read checked against the file size.
 * Constructing a TVersion chains lookup and parsing, then takes the translation key from the
 * parsed entries; later queries build their paths from that key. Failures travel up as empty
 * optionals and end as an object with no entries.
 */
#include "about/version.h"

#include <cstdio>
#include <fstream>

#include "base/text.h"

namespace vorinth {

namespace {

constexpr std::string_view kSectionName = ".vorinth_version";
// The length is spelled out to keep the NUL: 17 characters plus 1. Without it the leftover NUL
// would parse as an empty name and end the record at once.
constexpr std::string_view kMagic = std::string_view("VORINTH-VERSION-1\0", 18);
constexpr uint64_t kMaxRecord = 64 * 1024;   // a real record is a few hundred bytes
constexpr uint32_t kNoBits = 8;              // SHT_NOBITS: a section with no bytes in the file
constexpr uint16_t kExtendedIndex = 0xFFFF;  // SHN_XINDEX

// Bounded reads from a regular file; any read outside it fails instead of throwing.
class FileBytes {
public:
    explicit FileBytes(const std::filesystem::path& file) {
        std::error_code ec;
        // Opening a pipe could block, so anything but a regular file is turned away first; in_
        // then stays closed, which makes Read fail.
        if (!std::filesystem::is_regular_file(file, ec)) return;
        size_ = std::filesystem::file_size(file, ec);
        if (ec) return;
        in_.open(file, std::ios::binary);
    }

    bool Read(uint64_t offset, uint64_t length, std::string& out) {
        // Comparing with size_ - offset avoids the sum offset + length, which could wrap. With
        // size 100, offset 90 and length 20, 20 > 10 fails.
        if (!in_.is_open() || offset > size_ || length > size_ - offset) return false;
        out.assign(static_cast<size_t>(length), '\0');
        // A short read leaves failbit set, which would make every later read fail too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(out.data(), static_cast<std::streamsize>(length));
        return static_cast<uint64_t>(in_.gcount()) == length;
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

// Field positions of the two ELF classes.
struct Layout {
    // shoff to shstrndx are positions in the file header, name to link positions within one
    // section table entry. wordWidth is the width of an entry's offset and size.
    uint64_t headerSize, shoff, shoffWidth, shentsize, shnum, shstrndx;
    uint64_t entryMin, name, type, offset, size, link, wordWidth;
};
constexpr Layout kElf32 = {52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 0, 4, 16, 20, 24, 4};
constexpr Layout kElf64 = {64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 0, 4, 24, 32, 40, 8};

// Gathers the bytes from the most significant down: little-endian 34 12 is read as 0x12, then
// 0x34, giving 0x1234. The caller must ensure that at + width lies within bytes.
uint64_t Field(std::string_view bytes, uint64_t at, uint64_t width, bool little) {
    uint64_t v = 0;
    for (uint64_t i = 0; i < width; ++i) {
        const auto b = static_cast<uint8_t>(bytes[at + (little ? width - 1 - i : i)]);
        v = (v << 8) | b;
    }
    return v;
}

struct Section {
    uint64_t name, type, offset, size, link;
};

class ElfReader {
public:
    explicit ElfReader(const std::filesystem::path& file) : bytes_(file) {}

    std::optional<std::string> SectionContents(std::string_view wanted) {
        if (!ReadHeader() || !ReadSectionTable()) return std::nullopt;
        // Checked only now because ReadSectionTable may have replaced both numbers.
        if (shstrndx_ >= count_) return std::nullopt;
        const Section names = At(shstrndx_);
        std::string strtab;
        if (names.type == kNoBits || !bytes_.Read(names.offset, names.size, strtab)) return std::nullopt;
        // Entry 0 is reserved in ELF and describes no real section.
        for (uint64_t i = 1; i < count_; ++i) {
            const Section s = At(i);
            // An unsuitable section of the right name is passed over and the search goes on; one
            // whose bytes cannot be read ends it.
            if (NameAt(strtab, s.name) != wanted || s.type == kNoBits || s.size > kMaxRecord) continue;
            std::string contents;
            if (bytes_.Read(s.offset, s.size, contents)) return contents;
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    bool ReadHeader() {
        std::string ident;
        // The literal is split because E is a hexadecimal digit and would otherwise be taken into
        // the \x escape.
        if (!bytes_.Read(0, 6, ident) || ident.compare(0, 4,
                                                       "\x7f"
                                                       "ELF") != 0)
            return false;
        if (ident[4] != 1 && ident[4] != 2) return false;
        if (ident[5] != 1 && ident[5] != 2) return false;
        layout_ = ident[4] == 1 ? &kElf32 : &kElf64;
        little_ = ident[5] == 1;
        std::string h;
        if (!bytes_.Read(0, layout_->headerSize, h)) return false;
        shoff_ = Field(h, layout_->shoff, layout_->shoffWidth, little_);
        entrySize_ = Field(h, layout_->shentsize, 2, little_);
        count_ = Field(h, layout_->shnum, 2, little_);
        shstrndx_ = Field(h, layout_->shstrndx, 2, little_);
        // The minimum entry size keeps the field reads of At inside an entry, and makes entrySize_
        // a valid divisor later.
        return shoff_ != 0 && entrySize_ >= layout_->entryMin;
    }

    // More than 0xFF00 sections: the real count and name-table index sit in entry 0.
    bool ReadSectionTable() {
        if (count_ == 0 || shstrndx_ == kExtendedIndex) {
            if (!bytes_.Read(shoff_, entrySize_, table_)) return false;
            // Both values must be taken from entry 0 before the full read below overwrites table_.
            const Section first = At(0);
            if (count_ == 0) count_ = first.size;
            if (shstrndx_ == kExtendedIndex) shstrndx_ = first.link;
        }
        // A wrapped product could pass the bounds check with a table too short for count_ entries,
        // and At would then index past its end.
        if (count_ == 0 || count_ > UINT64_MAX / entrySize_) return false;
        return bytes_.Read(shoff_, count_ * entrySize_, table_);
    }

    // Needs i below the number of entries loaded in table_. Entries are entrySize_ apart, which
    // may exceed the layout's minimum.
    Section At(uint64_t i) const {
        const uint64_t base = i * entrySize_;
        const uint64_t w = layout_->wordWidth;
        return {Field(table_, base + layout_->name, 4, little_), Field(table_, base + layout_->type, 4, little_),
                Field(table_, base + layout_->offset, w, little_), Field(table_, base + layout_->size, w, little_),
                Field(table_, base + layout_->link, 4, little_)};
    }

    static std::string_view NameAt(std::string_view strtab, uint64_t at) {
        if (at >= strtab.size()) return {};
        const std::string_view rest = strtab.substr(static_cast<size_t>(at));
        const size_t end = rest.find('\0');
        if (end == std::string_view::npos) return {};  // unterminated: no name at all
        return rest.substr(0, end);
    }

    FileBytes bytes_;
    const Layout* layout_ = nullptr;
    bool little_ = true;
    uint64_t shoff_ = 0, entrySize_ = 0, count_ = 0, shstrndx_ = 0;
    std::string table_;
};

// Takes "0411" through 0, 4, 65 to 1041. Longer input would keep only its low 16 bits, and empty
// input gives 0, so callers pass exactly four characters.
std::optional<uint16_t> Hex16(std::string_view s) {
    uint16_t v = 0;
    for (char c : s) {
        const char l = AsciiLower(c);
        int d;
        if (l >= '0' && l <= '9') d = l - '0';
        else if (l >= 'a' && l <= 'f') d = l - 'a' + 10;
        else return std::nullopt;
        v = static_cast<uint16_t>(v * 16 + d);
    }
    return v;
}

// Takes the next NUL-terminated string off `rest`; nothing when the NUL is missing.
std::optional<std::string_view> NextString(std::string_view& rest) {
    const size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view s = rest.substr(0, end);
    // Steps over the NUL as well, so the next call starts on a fresh string.
    rest.remove_prefix(end + 1);
    return s;
}

}  // namespace

std::optional<std::string> ReadElfSection(const std::filesystem::path& file, std::string_view name) {
    return ElfReader(file).SectionContents(name);
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseVersionRecord(std::string_view record) {
    // substr clamps to a short record, so the comparison simply fails, and the substr below cannot
    // start past the end.
    if (record.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    std::string_view rest = record.substr(kMagic.size());
    std::vector<std::pair<std::string, std::string>> entries;
    // A record that ends right after a value, without the end mark, is accepted too.
    while (!rest.empty()) {
        const auto name = NextString(rest);
        if (!name) return std::nullopt;
        if (name->empty()) break;  // the end mark; section padding may follow
        const auto value = NextString(rest);
        if (!value) return std::nullopt;
        entries.emplace_back(*name, *value);
    }
    return entries;
}

TVersion::TVersion(const std::filesystem::path& file) {
    const auto section = ReadElfSection(file, kSectionName);
    if (!section) return;
    auto entries = ParseVersionRecord(*section);
    if (!entries) return;
    // Must come before ReadTranslation, which searches entries_.
    entries_ = std::move(*entries);
    hasInfo_ = ReadTranslation();
    if (!hasInfo_) entries_.clear();
}

// The first translation: language then code page, four hexadecimal digits each.
bool TVersion::ReadTranslation() {
    const auto table = Query("\\VarFileInfo\\Translation");
    if (!table || table->size() < 8) return false;
    // Further translations may follow after a space; they are ignored.
    if (table->size() > 8 && (*table)[8] != ' ') return false;
    const auto language = Hex16(table->substr(0, 4));
    const auto codePage = Hex16(table->substr(4, 4));
    if (!language || !codePage) return false;
    language_ = *language;
    codePage_ = *codePage;
    char key[9];
    // Rebuilding the key from the numbers normalises its case: "041103a4" becomes "041103A4".
    // Eight digits and the NUL fill the nine bytes.
    std::snprintf(key, sizeof key, "%04X%04X", language_, codePage_);
    translationKey_ = key;
    return true;
}

// The view points into entries_ and is valid only while they are unchanged. With duplicate names
// the first wins.
std::optional<std::string_view> TVersion::Query(std::string_view path) const {
    for (const auto& [name, value] : entries_) {
        if (SameName(name, path)) return value;
    }
    return std::nullopt;
}

std::string TVersion::GetValue(std::string_view name) const {
    if (!hasInfo_) return {};
    // For ProductName under key 041103A4 this builds \StringFileInfo\041103A4\ProductName.
    std::string path = "\\StringFileInfo\\" + translationKey_ + "\\";
    path.append(name);
    const auto value = Query(path);
    if (!value) return {};
    return std::string(*value);
}

}  // namespace vorinth
