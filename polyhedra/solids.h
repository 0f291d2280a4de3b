#pragma once
// Closed convex solids whose faces are all printed copies of one triangle. A copy may be turned but
// never mirrored: the printed side of every face looks outward.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "base/types.h"

namespace vorinth {

struct Vec3 {
    Extended x = 0, y = 0, z = 0;
};

// The triangle's sides as the main window names them: a from P0 to P1, b from P1 to P2, c from P2 to P0.
struct TriangleSides {
    int32_t A = 0, B = 0, C = 0;
    friend bool operator==(const TriangleSides&, const TriangleSides&) = default;
};

struct Polyhedron {
    std::string Key;   // ASCII name for the command line, e.g. "icosahedron", "bipyramid-7"
    std::string Name;  // Japanese name for the window, UTF-8
    int32_t Faces = 0, Edges = 0, Vertices = 0;
    std::vector<Extended> DihedralDeg;  // the distinct dihedral angles, ascending
    Extended Height = 0;        // mm, standing on the face that makes it lowest
    Extended Circumradius = 0;  // mm
    // Solids of fixed proportions that whole millimetres can only approximate: the largest change
    // any edge of the triangle would need to match them exactly, in mm.
    std::optional<Extended> FitError;

    // The solid itself, centred at the origin, in mm. Corner[i] is the point where the triangle's
    // vertex Pi sits, so P0 -> P1 -> P2 runs clockwise seen from outside, as on the printed page.
    std::vector<Vec3> Points;
    std::vector<std::array<int32_t, 3>> Corners;
    // Empty when no face is mirrored; else parallel to Corners, true where the face is the
    // triangle's mirror image: its P0 -> P1 -> P2 then runs counter-clockwise seen from outside.
    std::vector<bool> Mirrored;
    bool Flat = false;
};

// Every solid this triangle builds, fewest faces first. Throws std::invalid_argument for sides
// that are not positive or make no triangle.
std::vector<Polyhedron> PlanPolyhedra(int32_t a, int32_t b, int32_t c);

// The solid of that key in a plan, or nullptr.
const Polyhedron* FindSolid(const std::vector<Polyhedron>& plan, const std::string& key);

// The quick answer to "does PlanPolyhedra list anything", without building a solid.
bool ClosesSomething(int32_t a, int32_t b, int32_t c);

// The triangle with sides in [minSide, maxSide] nearest to (a, b, c) that closes something: fewest
// millimetres changed in all, then the smallest single change. Sides keep their places.
// nullopt only when no side length in the range closes anything.
std::optional<TriangleSides> NearestClosingTriangle(int32_t a, int32_t b, int32_t c, int32_t minSide = 10,
                                                    int32_t maxSide = 200);

// Whole sheets to print for `faces` faces; nullopt when a sheet holds no face.
std::optional<int32_t> SheetsNeeded(int32_t faces, int32_t facesPerSheet);

// Exact leg-to-base ratios of the isosceles Catalan solids, by key.
struct CatalanRatio {
    const char* Key;
    Extended LegOverBase;
};
std::vector<CatalanRatio> CatalanRatios();

// Where P0, P1, P2 lie in a face image of width w made for this triangle (pixels, y down).
std::array<TSglPoint, 3> FaceImageCorners(const TTriangle& triangle, int32_t w);

// The plan as a plain-text table for the terminal; facesPerSheet <= 0 leaves the sheets column empty.
std::string FormatPlanTable(int32_t a, int32_t b, int32_t c, const std::vector<Polyhedron>& plan,
                            int32_t facesPerSheet);

}  // namespace vorinth
