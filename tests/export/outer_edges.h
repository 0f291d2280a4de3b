#pragma once
// The edges of a sheet's faces that no other face shares: where a sheet without flaps is cut against
// the paper.
#include <array>
#include <cmath>
#include <vector>

#include "export/sheet_geometry.h"

namespace vorinth::testing {

inline std::vector<std::array<MmPoint, 2>> OuterEdges(const SheetGeometry& sheet) {
    const auto same = [](MmPoint a, MmPoint b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-3; };
    std::vector<std::array<MmPoint, 2>> outer;
    for (size_t i = 0; i < sheet.Faces.size(); ++i)
        for (size_t e = 0; e < 3; ++e) {
            const MmPoint a = sheet.Faces[i].Corners[e], b = sheet.Faces[i].Corners[(e + 1) % 3];
            bool shared = false;
            for (size_t j = 0; j < sheet.Faces.size() && !shared; ++j)
                for (size_t g = 0; g < 3 && j != i; ++g) {
                    const MmPoint c = sheet.Faces[j].Corners[g], d = sheet.Faces[j].Corners[(g + 1) % 3];
                    shared = shared || (same(a, d) && same(b, c)) || (same(a, c) && same(b, d));
                }
            if (!shared) outer.push_back({a, b});
        }
    return outer;
}

// Calls `at(x, y)` for points 1 mm from the outer edges in 16 directions, 41 along each edge: where a
// cut that far off its line would run.
template <typename At>
void ForEachPointAMillimetreOff(const std::vector<std::array<MmPoint, 2>>& outer, At at) {
    for (const auto& [a, b] : outer)
        for (int s = 0; s <= 40; ++s)
            for (int d = 0; d < 16; ++d) {
                const double along = s / 40.0, angle = d * 3.14159265358979323846 / 8;
                at(a.x + (b.x - a.x) * along + std::cos(angle), a.y + (b.y - a.y) * along + std::sin(angle));
            }
}

}  // namespace vorinth::testing
