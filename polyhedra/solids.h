#pragma once
// Closed convex solids whose faces are all printed copies of one triangle, printed side out. A
// copy is turned, never mirrored, except on the solids whose symmetry carries any face onto any
// other by reflections too (di-n-gonal bipyramids and scalenohedra, the hexakis tetrahedron, the
// disdyakis solids): with a scalene triangle half their faces are mirror images, which a kit can
// print and the designed sheet cannot.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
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

// A dihedral angle and the length of the triangle's side along whose edges it lies.
struct DihedralAngle {
    int32_t EdgeMm = 0;
    Extended Deg = 0;
};

// A family with one solid for each n (the n-gonal bipyramids, ...): a table may fold its members
// into one row.
struct SolidFamily {
    std::string Key;   // the members' keys without their "-N", e.g. "bipyramid"
    std::string Name;  // Japanese, e.g. "双角錐"
    int32_t N = 0;     // this member's n
};

struct Polyhedron {
    std::string Key;   // ASCII name for the command line, e.g. "icosahedron", "bipyramid-7"
    std::string Name;  // Japanese name for the window, UTF-8
    int32_t Faces = 0, Edges = 0, Vertices = 0;
    std::vector<Extended> DihedralDeg;     // the distinct dihedral angles, ascending
    std::vector<DihedralAngle> Dihedrals;  // the distinct angles with their edges, by edge, then angle
    // How many faces meet at a vertex, and at how many vertices that many meet; ascending.
    std::vector<std::pair<int32_t, int32_t>> FacesAtVertex;
    // mm, standing on the most stable face: the one nearest the centre of mass of the paper shell.
    Extended Height = 0;
    // mm from the centre to the farthest vertex; the circumsphere's radius when there is one.
    Extended Circumradius = 0;
    bool HasCircumsphere = false;
    // Set where the proportions are a Catalan solid's within half a millimetre: the largest change
    // any side of the triangle would need to make that solid exactly, in mm. Every solid is built
    // for the exact sides; this only says how near it comes to the Catalan one.
    std::optional<Extended> CatalanOff;
    // Some dihedral angle below kFlatBelowDeg or above kFlatAboveDeg: it folds, but hardly holds a shape.
    bool Flat = false;
    std::optional<SolidFamily> Family;

    // The solid itself, centred at the origin, in mm. Corners[f][i] is the point where the
    // triangle's vertex Pi sits, so P0 -> P1 -> P2 runs clockwise seen from outside, as on the
    // printed page.
    std::vector<Vec3> Points;
    std::vector<std::array<int32_t, 3>> Corners;
    // Empty when no face is mirrored; else parallel to Corners, true where the face is the printed
    // triangle's mirror image: its P0 -> P1 -> P2 then runs counter-clockwise seen from outside.
    std::vector<bool> Mirrored;

    bool NeedsMirroredFaces() const;
    // Every dihedral angle within kSturdyMinDeg..kSturdyMaxDeg: a solid worth suggesting. One
    // with mirrored faces is built from a kit.
    bool Sturdy() const;
};

constexpr Extended kFlatBelowDeg = 20, kFlatAboveDeg = 175;
constexpr Extended kSturdyMinDeg = 20, kSturdyMaxDeg = 165;

struct PlanOptions {
    bool IncludeFlat = false;
    int32_t* FlatLeftOut = nullptr;  // if set, told how many flat solids the plan leaves out
};

// The solids this triangle builds, fewest faces first; by default only those that are not flat.
// Throws std::invalid_argument for sides that are not positive or make no triangle.
std::vector<Polyhedron> PlanPolyhedra(int32_t a, int32_t b, int32_t c);
std::vector<Polyhedron> PlanPolyhedra(int32_t a, int32_t b, int32_t c, const PlanOptions& options);

// The solid of that key in a plan, or nullptr.
const Polyhedron* FindSolid(const std::vector<Polyhedron>& plan, const std::string& key);

// The first sturdy solid of the triangle (fewest faces), or nullopt; cheaper than a whole plan.
std::optional<Polyhedron> FirstSturdySolid(int32_t a, int32_t b, int32_t c);

struct NearestTriangle {
    TriangleSides Sides;
    std::string Key, Name;  // the sturdy solid it builds
};

// The triangle with sides in [minSide, maxSide] nearest to (a, b, c) that builds a sturdy solid:
// fewest millimetres changed in all, then the smallest single change, then the shortest A, B and C in
// that order. Sides keep their places.
// nullopt only when nothing in the range does.
std::optional<NearestTriangle> NearestSturdyTriangle(int32_t a, int32_t b, int32_t c, int32_t minSide = 10,
                                                     int32_t maxSide = 200);

// A row of the plan as a table shows it by default: one solid, or a family with many members
// folded into one row at the place of its first member.
struct PlanRow {
    std::vector<size_t> Members;        // indices into the plan, in plan order; one for a single solid
    std::optional<SolidFamily> Family;  // set when folded; N is unused
    int32_t FirstN = 0, LastN = 0;      // the members' n, when folded
    // The member the folded row stands for (the one farthest from flat), else the solid itself.
    size_t Representative = 0;
};

// Families with at least this many members in a plan fold; fewer stay one row each.
constexpr size_t kFoldFamilyFrom = 5;

// The plan's rows with each family of kFoldFamilyFrom or more members folded into one.
std::vector<PlanRow> FoldPlan(const std::vector<Polyhedron>& plan);

// The lowest and highest of a count over a family's members.
struct CountRange {
    int32_t Lo = INT32_MAX, Hi = INT32_MIN;
    void Add(int32_t v) {
        Lo = std::min(Lo, v);
        Hi = std::max(Hi, v);
    }
};

// A folded row's figures as ranges over its members, for every table that shows a family on one line.
struct FamilyRanges {
    CountRange Faces, Edges, Vertices, Sheets;
    bool SheetsKnown = true;  // false when some member has no sheet count (no face fits a sheet)
    int32_t Flat = 0;         // members that are flat
    std::map<int32_t, std::pair<Extended, Extended>> Angles;  // by edge (mm): lowest and highest angle
};
FamilyRanges SummarizeFamily(const std::vector<Polyhedron>& plan, const PlanRow& row, int32_t facesPerSheet);

// The row's name for the command line: the solid's key, or the family's as "bipyramid-7..62".
std::string PlanRowKey(const std::vector<Polyhedron>& plan, const PlanRow& row);

// How far the solid's dihedral angles stay from flat, in degrees: the smaller of the lowest
// angle's distance above kFlatBelowDeg and the highest's below kFlatAboveDeg.
Extended MarginFromFlat(const Polyhedron& p);

// Whole sheets to print for `faces` faces; nullopt when a sheet holds no face.
std::optional<int32_t> SheetsNeeded(int32_t faces, int32_t facesPerSheet);

// Exact leg-to-base ratios of the isosceles Catalan solids, by key, and the open range of the
// ratio over which pyramids on the faces of the same regular solid stay convex.
struct CatalanRatio {
    const char* Key;
    Extended LegOverBase;
    Extended MinLegOverBase, MaxLegOverBase;
};
std::vector<CatalanRatio> CatalanRatios();

// The face of a scalene Catalan solid, sides ascending, the longest 1. The solids of its family
// close over a wide range of sides around these proportions.
struct ScaleneCatalan {
    const char* Key;
    int32_t Faces;
    std::array<Extended, 3> Sides;
};
std::vector<ScaleneCatalan> ScaleneCatalans();

// Where P0, P1, P2 lie in a face image of width w made for this triangle (pixels, y down).
std::array<TSglPoint, 3> FaceImageCorners(const TTriangle& triangle, int32_t w);

}  // namespace vorinth
