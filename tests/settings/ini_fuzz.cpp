// libFuzzer entry: any bytes as a settings file. Reads must agree with the default rule,
// a write must read back and must keep the file's other lines, and a batch of writes must
// equal the same writes one by one.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/ini_file.h"

namespace {

// One scratch file per run, removed when the fuzzer exits.
struct FuzzFile {
    FuzzFile() {
        const std::filesystem::path folder =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        path = folder / ("vorinth-fuzz-" + std::to_string(::getpid()) + ".ini");
    }
    ~FuzzFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::filesystem::path path;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile scratch;
    const std::filesystem::path& file = scratch.path;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    vorinth::TIniFile ini(file);
    const char* const sections[] = {"TMainFm", "tmainfm", "TImageMkFm"};
    const char* const keys[] = {"Left", "Color1", "SideLine1"};
    for (const char* s : sections) {
        for (const char* k : keys) {
            // A value found is independent of the default; a value not found is the default.
            const int32_t a = ini.ReadInteger(s, k, 1);
            const int32_t b = ini.ReadInteger(s, k, 2);
            const auto parsed = vorinth::ReadIniInteger(text, s, k);
            Check(parsed ? (a == *parsed && b == *parsed) : (a == 1 && b == 2));
        }
    }
    const int32_t value = static_cast<int32_t>(size * 2654435761u);
    ini.WriteInteger("TMainFm", "Left", value);
    Check(ini.ReadInteger("TMAINFM", "LEFT", value + 1) == value);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream after;
    after << in.rdbuf();
    const std::string now = after.str();
    const vorinth::IniWrite write{"TMainFm", "Left", value};
    Check(now == vorinth::UpdateIniFile(text, {&write, 1}));
    // Writing in one batch gives what writing key by key gives.
    const std::vector<vorinth::IniWrite> writes = {
        {"TMainFm", "Top", value}, {"Other", "X", 1}, {"tmainfm", "top", -value}, {"TMainFm", "Left", 7}};
    std::string stepwise = text;
    for (const auto& w : writes) stepwise = vorinth::UpdateIniFile(stepwise, {&w, 1});
    Check(stepwise == vorinth::UpdateIniFile(text, writes));
    // Files with a byte-order mark, or lines ending in a bare CR (no LF, a CR before the last byte),
    // are re-encoded as a whole; for other 8-bit text, old and new differ in one place only, where at
    // most one old line was cut out and the new key line went in.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") || text.starts_with("\xEF\xBB\xBF")) return 0;
    const size_t cr = text.find('\r');
    if (text.find('\n') == std::string::npos && cr != std::string::npos && cr + 1 < text.size()) return 0;
    Check(now == vorinth::SetIniValue(text, "TMainFm", "Left", std::to_string(value)));
    size_t prefix = 0;
    while (prefix < text.size() && prefix < now.size() && text[prefix] == now[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < text.size() - prefix && suffix < now.size() - prefix &&
           text[text.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::string removed = text.substr(prefix, text.size() - prefix - suffix);
    const std::string inserted = now.substr(prefix, now.size() - prefix - suffix);
    Check(removed.find('\n') == std::string::npos);
    Check(("\n" + now + "\n").find("\nLeft=" + std::to_string(value)) != std::string::npos);
    Check(inserted.size() <= removed.size() + 64);
    return 0;
}
