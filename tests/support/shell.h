#pragma once
// Running the real consumers of our files (rsvg-convert, pdftoppm, ezdxf, ...) from a test.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vorinth::testing {

// The command's standard output; throws when it cannot start or exits with an error.
inline std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + cmd);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (::pclose(p) != 0) throw std::runtime_error("failed: " + cmd + "\n" + out);
    return out;
}

// `p` as one word for the shell, whatever it holds.
inline std::string ShellQuoted(const std::filesystem::path& p) {
    std::string out = "'";
    for (const char ch : p.string()) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

}  // namespace vorinth::testing
