#pragma once
// Writing a file whole or not at all: a reader never sees half of it, and a failure leaves nothing.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorinth {

// The message names the file and says why, e.g. "cannot write /x/a.svg: Permission denied".
class ExportWriteError : public std::runtime_error {
public:
    ExportWriteError(const std::filesystem::path& file, std::string reason)
        : std::runtime_error("cannot write " + file.string() + ": " + reason),
          file_(file),
          reason_(std::move(reason)) {}
    const std::filesystem::path& File() const { return file_; }
    const std::string& Reason() const { return reason_; }

private:
    std::filesystem::path file_;
    std::string reason_;
};

// Writes into a new file beside `file`, flushes it to disk and renames it over `file`. The new file
// gets the permissions an ordinary new file would (0666 less the umask).
void WriteFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace vorinth
