/*
 * Writes the contents to a hidden temporary file, then puts it in place with one rename, so `file`
 * keeps its old contents until then. Errors end in Fail, which throws; once the temporary file
 * exists it is removed first.
 */
#include "export/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace vorinth {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, int error) {
    throw ExportWriteError(file, std::strerror(error));
}

mode_t NewFileMode() {
    // The umask can be read only by setting it, so it is put back at once; 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    if (file.empty() || file.filename().empty()) Fail(file, EISDIR);
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // Same folder as the target, because rename cannot cross file systems.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) Fail(file, errno);
    const std::string temp(name.data());
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        Fail(file, error);
    };
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon(errno);
        }
        // write may take only part of the bytes, so the loop goes on with the rest.
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fchmod(fd, NewFileMode()) != 0) abandon(errno);
    if (::fsync(fd) != 0) abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        Fail(file, error);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        Fail(file, error);
    }
}

}  // namespace vorinth
