#pragma once
// A solid as the 3D view shows it, without a toolkit: how it is turned, which faces face the viewer,
// where its points land and how much light each face catches. The window's renderer and the kit's
// guide page both draw from this.
#include <array>
#include <cstdint>
#include <vector>

#include "polyhedra/solids.h"

namespace vorinth {

// How the solid is turned (a rotation, row-major, model to view) and how far it is zoomed.
// View axes: x right, y up, z toward the viewer.
struct SolidPose {
    std::array<double, 9> R{1, 0, 0, 0, 1, 0, 0, 0, 1};
    double Zoom = 1.0;

    // The pose a solid first shows: its z axis up, turned and tilted a little toward the viewer.
    static SolidPose Initial();
    // The first pose for this solid: z axis up, turned and tilted so that several faces face the
    // viewer squarely and none is seen edge on.
    static SolidPose Initial(const Polyhedron& solid);
    // Turns about the view's vertical axis by yaw and its horizontal axis by pitch (radians),
    // so that dragging right or down carries the front of the solid right or down.
    void Turn(double yaw, double pitch);
    // In view coordinates.
    std::array<double, 3> Apply(const std::array<double, 3>& p) const;
};

// A kit's pieces apart by hue on the solid, in degrees: the golden angle keeps neighbours in the list
// far apart on the wheel. The tint is that hue at this saturation and value, laid over the face at this
// opacity (each of 255).
constexpr int32_t PieceHue(int32_t piece) { return (piece * 137) % 360; }
constexpr int32_t kPieceTintSaturation = 150, kPieceTintValue = 235, kPieceTintAlpha = 110;

// A plain face's paper, 0xRRGGBB, and the share of it a face shows for the light it catches.
constexpr uint32_t kSolidPaperRgb = 0xE3D3B4;
constexpr double PaperLight(double lambert) { return 0.3 + 0.7 * lambert; }

// The solid's points, faces, outward normals and edges in plain doubles.
class SolidShape {
public:
    SolidShape() = default;
    explicit SolidShape(const Polyhedron& solid);

    bool Empty() const { return points_.empty(); }
    const std::vector<std::array<double, 3>>& Points() const { return points_; }
    const std::vector<std::array<int32_t, 3>>& Corners() const { return corners_; }
    const std::vector<std::array<double, 3>>& Normals() const { return normals_; }  // outward, unit
    struct Edge {
        int32_t From, To;
        size_t Left, Right;  // the two faces
    };
    const std::vector<Edge>& Edges() const { return edges_; }
    double Radius() const { return radius_; }

    // How squarely each face faces the viewer: the view's z part of its outward normal.
    std::vector<double> Facing(const SolidPose& pose) const;
    // Edges seen nearly end on, as points.
    int EdgesEndOn(const SolidPose& pose) const;
    // How much of the light a face catches (0..1) from its outward normal in view coordinates.
    static double Lambert(const std::array<double, 3>& viewNormal);

    // The faces that face the viewer, with their corners in view units: x right, y up, the solid's
    // circumradius 0.45 / Zoom from the middle, as the 3D view frames it in a unit square.
    struct FrontFace {
        size_t Face = 0;
        std::array<std::array<double, 2>, 3> Corners{};
        double Light = 0;  // Lambert
    };
    std::vector<FrontFace> FrontFaces(const SolidPose& pose) const;

private:
    std::vector<std::array<double, 3>> points_;
    std::vector<std::array<int32_t, 3>> corners_;
    std::vector<std::array<double, 3>> normals_;
    std::vector<Edge> edges_;
    double radius_ = 1.0;
};

}  // namespace vorinth
