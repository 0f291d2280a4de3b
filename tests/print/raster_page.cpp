/*
 * Turns print output into grey pixels, one byte each, so that tests can look at what would land on
 * the paper. RenderGhostscript runs gs, which writes a binary PGM beside the input, and hands that
 * file to ReadPgm. ReadPwgRaster needs no other program: it loads the whole stream into memory,
 * checks the header and unpacks the first page line by line. Trouble is reported by throwing
 * std::runtime_error, and no state is kept between calls.
 */
#include "tests/print/raster_page.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

// Ghostscript puts a comment line in the header.
void SkipComments(std::istream& f) {
    while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
}

GrayPage ReadPgm(const std::filesystem::path& pgm, int dpi) {
    std::ifstream f(pgm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    GrayPage page;
    f >> magic;
    SkipComments(f);
    f >> page.width;
    SkipComments(f);
    f >> page.height;
    SkipComments(f);
    f >> maxval;
    // Exactly one whitespace byte separates maxval from the pixels. Skipping whitespace in general
    // would also eat leading pixels whose value happens to be 10 or 32.
    f.get();
    // A header cut short anywhere leaves maxval at 0, so it is caught here before the size is
    // used.
    if (magic != "P5" || maxval != 255 || page.width <= 0 || page.height <= 0)
        throw std::runtime_error("unexpected PGM " + pgm.string());
    page.dpi = dpi;
    page.pixels.resize(static_cast<size_t>(page.width) * page.height);
    f.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
    if (!f) throw std::runtime_error("short PGM " + pgm.string());
    return page;
}

uint32_t BigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
}  // namespace

GrayPage RenderGhostscript(const std::filesystem::path& file, int dpi) {
    // The suffix goes after the whole name: job.ps renders to job.ps.pgm in the same folder, which
    // must be writable.
    const std::filesystem::path pgm = file.string() + ".pgm";
    const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dFirstPage=1 -dLastPage=1 -sDEVICE=pgmraw -r" +
                            std::to_string(dpi) + " -o " + ShellQuoted(pgm) + " " + ShellQuoted(file) + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + cmd);
    std::string out;
    char buf[1024];
    // Reads until gs closes its end, so that gs never stalls on a full pipe; thanks to 2>&1 the
    // text includes its error output for the exception below.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) throw std::runtime_error("failed: " + cmd + "\n" + out);
    GrayPage page = ReadPgm(pgm, dpi);
    std::filesystem::remove(pgm);
    return page;
}

// The stream: "RaS2", then per page a 1796-byte header of big-endian fields and the compressed lines.
// A line starts with a repeat count (the line is used count + 1 times); then runs of whole pixels:
// a byte c < 128 repeats the next pixel c + 1 times, c > 128 is followed by 257 - c literal pixels,
// and c == 128 leaves the rest of the line white.
PwgPage ReadPwgRaster(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    constexpr size_t kHeader = 1796;
    if (data.size() < 4 + kHeader || std::memcmp(data.data(), "RaS2", 4) != 0)
        throw std::runtime_error("not a PWG raster stream: " + file.string());
    const uint8_t* h = data.data() + 4;
    PwgPage page;
    page.xDpi = BigEndian(h + 276);
    page.yDpi = BigEndian(h + 280);
    page.pageWidthPt = BigEndian(h + 352);
    page.pageHeightPt = BigEndian(h + 356);
    const uint32_t width = BigEndian(h + 372), height = BigEndian(h + 376);
    const uint32_t bitsPerColor = BigEndian(h + 384);
    page.bitsPerPixel = BigEndian(h + 388);
    const uint32_t bytesPerLine = BigEndian(h + 392);
    const uint32_t colorSpace = BigEndian(h + 400);
    // The field is 64 bytes wide and has no NUL when the name fills it, hence the bounded length.
    page.pageSizeName.assign(reinterpret_cast<const char*>(h + 1732),
                             strnlen(reinterpret_cast<const char*>(h + 1732), 64));
    // Lines must carry no padding: 100 pixels at 24 bits are exactly 300 bytes. The decoder
    // indexes pixels by i * bpp and relies on this.
    if (bitsPerColor != 8 || (page.bitsPerPixel != 8 && page.bitsPerPixel != 24) || width == 0 || height == 0 ||
        bytesPerLine != width * page.bitsPerPixel / 8)
        throw std::runtime_error("unexpected PWG raster layout in " + file.string());
    const size_t bpp = page.bitsPerPixel / 8;
    // sGray (18) and sRGB (19) count light up from 0; black (3) counts ink, and 0 is white.
    const bool ink = colorSpace == 3;
    const uint8_t white = ink ? 0 : 255;

    page.gray.width = static_cast<int>(width);
    page.gray.height = static_cast<int>(height);
    page.gray.dpi = static_cast<int>(page.xDpi);
    page.gray.pixels.resize(static_cast<size_t>(width) * height);
    // Reused for each coded line. No bytes of the line before survive, because decoding ends only
    // when x reaches bytesPerLine.
    std::vector<uint8_t> line(bytesPerLine);
    size_t pos = 4 + kHeader;
    // Must be called before each read at pos, so that a truncated stream throws instead of being
    // read past its end.
    auto need = [&](size_t n) {
        if (pos + n > data.size()) throw std::runtime_error("PWG raster ends early: " + file.string());
    };
    for (uint32_t y = 0; y < height;) {
        need(1);
        const unsigned repeat = data[pos++] + 1u;
        size_t x = 0;  // in bytes
        while (x < bytesPerLine) {
            need(1);
            const uint8_t c = data[pos++];
            if (c == 128) {
                std::fill(line.begin() + static_cast<std::ptrdiff_t>(x), line.end(), white);
                x = bytesPerLine;
            } else if (c < 128) {
                // With c = 2 at 3 bytes a pixel, n is 9: three copies are written, but pos moves
                // on by only the 3 bytes of the one stored pixel.
                const size_t n = (c + 1u) * bpp;
                need(bpp);
                if (x + n > bytesPerLine) throw std::runtime_error("PWG run past the line end");
                for (size_t i = 0; i < n; i += bpp) std::memcpy(&line[x + i], &data[pos], bpp);
                pos += bpp;
                x += n;
            } else {
                // With c = 254 this is 257 - 254 = 3 pixels, all of them stored in the stream.
                const size_t n = (257u - c) * bpp;
                need(n);
                if (x + n > bytesPerLine) throw std::runtime_error("PWG literal past the line end");
                std::memcpy(&line[x], &data[pos], n);
                pos += n;
                x += n;
            }
        }
        // The test on y cuts off a repeat count that reaches below the last line, which would
        // otherwise write past the pixels.
        for (unsigned r = 0; r < repeat && y < height; ++r, ++y) {
            uint8_t* out = &page.gray.pixels[static_cast<size_t>(y) * width];
            for (uint32_t i = 0; i < width; ++i) {
                const uint8_t* px = &line[i * bpp];
                // A plain mean without luminance weights: pure red (255, 0, 0) gives 85.
                const unsigned v = bpp == 3 ? (px[0] + px[1] + px[2]) / 3u : px[0];
                out[i] = static_cast<uint8_t>(ink ? 255 - v : v);
            }
        }
    }
    return page;
}
