#pragma once
// Names in settings and version records are matched the way the system matches them: ASCII
// letters without regard to case, everything else byte for byte.
#include <string>
#include <string_view>

namespace vorinth {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// A number for a file: fixed decimals without trailing zeros, "-0" as "0", and never the locale's
// decimal comma (the window runs in the user's locale).
std::string FileNumber(double v, int decimals = 6);

// Standard base64 with padding, as data: URLs carry images.
std::string Base64(std::string_view data);

}  // namespace vorinth
