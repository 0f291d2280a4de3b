/*
 * Tries the three rotations of the side lengths on the present page and, if one is given, on the
 * turned page, and keeps the arrangement with the highest count from CountSheetFaces.
 */
#include "sheet/orientation.h"

#include <algorithm>
#include <array>

#include "sheet/triangle.h"

namespace vorinth {

SheetSettings RotatedSides(const SheetSettings& settings, int turns) {
    std::array<int32_t, 3> s{settings.SideA, settings.SideB, settings.SideC};
    // Adding 3 brings negative turns into 0..2, so -1 acts as 2.
    std::rotate(s.begin(), s.begin() + ((turns % 3) + 3) % 3, s.end());
    SheetSettings out = settings;
    out.SideA = s[0];
    out.SideB = s[1];
    out.SideC = s[2];
    return out;
}

OrientationChoice BestOrientation(const DeviceScale& scale, PagePixels now, const PagePixels* other,
                                  const SheetSettings& settings) {
    OrientationChoice best;
    // Starting below zero lets the unchanged arrangement, tried first, be chosen even when no face
    // fits.
    best.Faces = -1;
    for (const bool turned : {false, true}) {
        if (turned && !other) continue;
        const PagePixels page = turned ? *other : now;
        for (int turns = 0; turns < 3; ++turns) {
            const SheetSettings st = RotatedSides(settings, turns);
            const int32_t faces =
                CountSheetFaces(scale, page.Width, page.Height, st, ComputeTriangle(st.SideA, st.SideB, st.SideC));
            if (faces > best.Faces) best = OrientationChoice{turns, turned, faces};
        }
    }
    return best;
}

}  // namespace vorinth
