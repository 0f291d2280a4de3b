#pragma once
// Plain value types shared by every part of the program.
#include <array>
#include <cstdint>

namespace vorinth {

// A point in single precision: millimetres on the sheet, pixels in images.
struct TSglPoint {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const TSglPoint&, const TSglPoint&) = default;
};

// Vertices P0, P1, P2; edge i runs from vertex i to vertex (i + 1) mod 3.
using TTriangle = std::array<TSglPoint, 3>;

// Device rectangle; Right and Bottom are exclusive for fills and copies.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return TRect{l, t, r, b}; }

// Windows colour layout: red in bits 0..7, green 8..15, blue 16..23.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clInvalid = -1;  // what a pixel read outside the surface gives

constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<TColor>(r | (g << 8) | (static_cast<uint32_t>(b) << 16));
}

}  // namespace vorinth
