/*
 * Packs raster rows into a PNG byte string through zlib, and compresses plain blocks of bytes the
 * same way. The constructor writes the header chunks and leaves the image chunk open with a length
 * of 0, AddRows feeds rows to the compressor through Pump, and Finish fills in the length and
 * checksum. Rows must arrive from top to bottom, and Finish comes once, after the last row, since
 * it moves the file out.
 */
#include "export/png_writer.h"

#include <cmath>
#include <stdexcept>

namespace vorinth {

namespace {

void PutU32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

uint32_t Crc(const std::string& out, size_t start) {
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    return static_cast<uint32_t>(crc32(0L, bytes, static_cast<uInt>(out.size() - start)));
}

// The length counts the data alone but the checksum covers type and data, so `start` is taken
// between the two.
void Chunk(std::string& out, const char type[4], const std::string& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    PutU32(out, Crc(out, start));
}

}  // namespace

// 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811.
uint32_t PixelsPerMetre(int32_t dpi) { return static_cast<uint32_t>(std::lround(dpi / 0.0254)); }

PngStream::PngStream(int32_t width, int32_t height, int32_t dpi, int level) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("PNG of an empty image");
    if (deflateInit(&z_, level) != Z_OK) throw std::runtime_error("PNG compression could not start");
    out_.assign("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, truecolour, deflate, no filter set, no interlace
    Chunk(out_, "IHDR", header);
    if (dpi > 0) {
        std::string phys;
        PutU32(phys, PixelsPerMetre(dpi));
        PutU32(phys, PixelsPerMetre(dpi));
        phys.push_back('\x01');  // the unit is the metre
        Chunk(out_, "pHYs", phys);
    }
    // One IDAT chunk, packed straight into the file; its length is known at the end.
    idat_ = out_.size();
    PutU32(out_, 0);
    out_.append("IDAT", 4);
    row_.assign(1 + static_cast<size_t>(width) * 3, 0);  // filter byte "none", then RGB
    buffer_.resize(1 << 16);
}

PngStream::~PngStream() { deflateEnd(&z_); }

std::string Deflated(std::string_view data) {
    // compressBound is the worst case, so the result fits; compress2 then sets `size` to the bytes
    // used.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), 6) != Z_OK)
        throw std::runtime_error("PDF compression failed");
    out.resize(size);
    return out;
}

// A full output buffer may mean that more is waiting, so the loop runs until deflate leaves room
// to spare. By then the input is used up, which lets AddRows refill row_ for the next row. With
// Z_FINISH it goes on until the stream's end is written.
void PngStream::Pump(int flush) {
    int rc;
    do {
        z_.next_out = buffer_.data();
        z_.avail_out = static_cast<uInt>(buffer_.size());
        rc = deflate(&z_, flush);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("PNG compression failed");
        out_.append(reinterpret_cast<const char*>(buffer_.data()), buffer_.size() - z_.avail_out);
    } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void PngStream::AddRows(const PixelBuffer& pixels, int32_t rows) {
    if (pixels.Width() != width_ || rows < 0 || rows > pixels.Height() || added_ + rows > height_)
        throw std::invalid_argument("PNG rows do not fit the image");
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = pixels.Row(y);
        uint8_t* dst = row_.data() + 1;
        for (int32_t x = 0; x < width_; ++x, src += 3, dst += 3) {
            // The raster keeps blue first, PNG wants red first.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        z_.next_in = row_.data();
        z_.avail_in = static_cast<uInt>(row_.size());
        Pump(Z_NO_FLUSH);
    }
    added_ += rows;
}

std::string PngStream::Finish() {
    if (added_ != height_) throw std::logic_error("PNG rows missing");
    Pump(Z_FINISH);
    // The 8 bytes taken off are the length field and the type. The length goes in high byte first:
    // 70000 becomes 0, 1, 17, 112.
    const size_t data = out_.size() - idat_ - 8;
    for (int i = 0; i < 4; ++i) out_[idat_ + static_cast<size_t>(i)] = static_cast<char>(data >> (24 - 8 * i));
    PutU32(out_, Crc(out_, idat_ + 4));
    Chunk(out_, "IEND", std::string());
    return std::move(out_);
}

std::string EncodePng(const PixelBuffer& pixels, int32_t dpi, int level) {
    PngStream png(pixels.Width(), pixels.Height(), dpi, level);
    png.AddRows(pixels, pixels.Height());
    return png.Finish();
}

}  // namespace vorinth
