#pragma once
// Reads the version record that the build stores in the executable (an ELF section) and
// hands out its texts the way a version resource would be queried.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorinth {

class TVersion {
public:
    // Reads the record of `file`; a file without one (or not an ELF file at all) has no
    // information, and every text is empty.
    explicit TVersion(const std::filesystem::path& file);

    std::string GetProductName() const { return GetValue("ProductName"); }
    std::string GetFileVersion() const { return GetValue("FileVersion"); }
    std::string GetLegalCopyright() const { return GetValue("LegalCopyright"); }

    // The entry `name` under the record's translation key; empty when absent.
    std::string GetValue(std::string_view name) const;

    bool HasInfo() const { return hasInfo_; }
    uint16_t Language() const { return language_; }
    uint16_t CodePage() const { return codePage_; }
    std::string TranslationKey() const { return translationKey_; }

private:
    bool ReadTranslation();
    std::optional<std::string_view> Query(std::string_view path) const;

    bool hasInfo_ = false;
    std::vector<std::pair<std::string, std::string>> entries_;
    uint16_t language_ = 0;
    uint16_t codePage_ = 0;
    std::string translationKey_;
};

// The contents of the section `name` of the ELF file `file`, if it has one. Every offset
// is checked against the file, so truncated or garbage files just give nothing.
std::optional<std::string> ReadElfSection(const std::filesystem::path& file, std::string_view name);

// Splits a version record into its name/value pairs; nothing when it is malformed.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseVersionRecord(std::string_view record);

}  // namespace vorinth
