/*
 * Formats numbers and binary data as text that does not depend on the locale.
 */
#include "base/text.h"

#include <charconv>
#include <cstdint>

namespace vorinth {

std::string FileNumber(double v, int decimals) {
    char buf[400];  // the longest double in fixed notation, with room for the decimals
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, ec == std::errc() ? end : buf);
    // Without a point the zeros are significant: 100 with no decimals must not shrink to 1.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.0000001 prints as -0.000000 and is trimmed to -0.
    if (s == "-0" || s.empty()) return "0";
    return s;
}

std::string Base64(std::string_view data) {
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        // The casts stop bytes above 127 from sign-extending into their neighbours' bits.
        const uint32_t n = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
        for (int s : {18, 12, 6, 0}) out.push_back(kDigits[(n >> s) & 63]);
    }
    if (i < data.size()) {
        // Missing bytes count as zero bits: the single byte A gives QQ==, and two bytes give three
        // digits and one equals sign.
        uint32_t n = uint8_t(data[i]) << 16;
        if (i + 1 < data.size()) n |= uint8_t(data[i + 1]) << 8;
        out.push_back(kDigits[(n >> 18) & 63]);
        out.push_back(kDigits[(n >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? kDigits[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace vorinth
