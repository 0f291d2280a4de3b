#include "export/png_writer.h"

#include <zlib.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace vorinth {

namespace {

void PutU32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void Chunk(std::string& out, const char type[4], const std::string& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    PutU32(out, static_cast<uint32_t>(crc32(0L, bytes, static_cast<uInt>(out.size() - start))));
}

std::string Deflate(const PixelBuffer& pixels, int level) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) throw std::runtime_error("PNG compression could not start");
    struct End {
        z_stream* z;
        ~End() { deflateEnd(z); }
    } end{&z};
    const int32_t w = pixels.Width();
    std::vector<uint8_t> row(1 + static_cast<size_t>(w) * 3);  // filter byte "none", then RGB
    std::string out;
    std::vector<uint8_t> buffer(1 << 16);
    auto pump = [&](int flush) {
        int rc;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) throw std::runtime_error("PNG compression failed");
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    for (int32_t y = 0; y < pixels.Height(); ++y) {
        const uint8_t* src = pixels.Row(y);
        uint8_t* dst = row.data() + 1;
        for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    return out;
}

}  // namespace

uint32_t PixelsPerMetre(int32_t dpi) { return static_cast<uint32_t>(std::lround(dpi / 0.0254)); }

std::string EncodePng(const PixelBuffer& pixels, int32_t dpi, int level) {
    if (pixels.Width() <= 0 || pixels.Height() <= 0) throw std::invalid_argument("PNG of an empty image");
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, static_cast<uint32_t>(pixels.Width()));
    PutU32(header, static_cast<uint32_t>(pixels.Height()));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, truecolour, deflate, no filter set, no interlace
    Chunk(png, "IHDR", header);
    if (dpi > 0) {
        std::string phys;
        PutU32(phys, PixelsPerMetre(dpi));
        PutU32(phys, PixelsPerMetre(dpi));
        phys.push_back('\x01');  // the unit is the metre
        Chunk(png, "pHYs", phys);
    }
    Chunk(png, "IDAT", Deflate(pixels, level));
    Chunk(png, "IEND", std::string());
    return png;
}

}  // namespace vorinth
