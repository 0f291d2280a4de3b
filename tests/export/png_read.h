#pragma once
// Reading PNG files back with libpng, the decoder viewers use, not our own writer's code.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorinth::testing {

struct DecodedPng {
    uint32_t Width = 0, Height = 0;
    bool HasPhys = false;
    uint32_t PpmX = 0, PpmY = 0;
    int PhysUnit = -1;
    std::vector<uint8_t> Rgb;  // 3 bytes a pixel, rows from the top
    const uint8_t* At(uint32_t x, uint32_t y) const { return Rgb.data() + (static_cast<size_t>(y) * Width + x) * 3; }
    // 0 white .. 255 black, the mean of the three channels.
    int Darkness(uint32_t x, uint32_t y) const {
        const uint8_t* p = At(x, y);
        return 255 - (p[0] + p[1] + p[2]) / 3;
    }
};

inline DecodedPng ReadPng(const std::filesystem::path& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + file.string());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    DecodedPng out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        throw std::runtime_error("libpng rejected " + file.string());
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Whatever the file holds (grey, alpha, 16 bits), read it as 8-bit RGB over white.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_color_16 white{0, 255, 255, 255, 255};
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    png_read_update_info(png, info);
    out.Width = png_get_image_width(png, info);
    out.Height = png_get_image_height(png, info);
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &rx, &ry, &unit)) {
        out.HasPhys = true;
        out.PpmX = rx;
        out.PpmY = ry;
        out.PhysUnit = unit;
    }
    out.Rgb.resize(static_cast<size_t>(out.Width) * out.Height * 3);
    std::vector<png_bytep> rows(out.Height);
    for (uint32_t y = 0; y < out.Height; ++y) rows[y] = out.Rgb.data() + static_cast<size_t>(y) * out.Width * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// Each PNG embedded in an SVG as a data URI, decoded from its base64.
inline std::vector<std::string> EmbeddedPngs(const std::string& svg) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string marker = "data:image/png;base64,";
    std::vector<std::string> pngs;
    for (size_t at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
        std::string bytes;
        uint32_t buffer = 0;
        int bits = 0;
        for (size_t i = at + marker.size(); i < svg.size(); ++i) {
            const size_t d = digits.find(svg[i]);
            if (d == std::string::npos) break;  // '=' padding or the closing quote
            buffer = buffer << 6 | static_cast<uint32_t>(d);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<char>(buffer >> bits & 0xFF));
            }
        }
        pngs.push_back(std::move(bytes));
    }
    return pngs;
}

}  // namespace vorinth::testing
