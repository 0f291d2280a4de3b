/*
 * Turns a planned solid into what a viewer would see under a given rotation, with no drawing of
 * its own. A SolidShape is built once from a Polyhedron, which works out unit normals and pairs up
 * the edges; after that, the queries only read it and take the pose as an argument. SolidPose
 * holds the rotation and zoom, and choosing a first pose for a solid builds a temporary SolidShape
 * and scores many candidate poses with it. The projection is parallel: depth decides which faces
 * show and is then dropped.
 */
#include "polyhedra/solid_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace vorinth {
namespace {

using M3 = std::array<double, 9>;

M3 Mul(const M3& a, const M3& b) {
    M3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return c;
}

// A positive angle carries the front point (0, 0, 1) to (sin t, 0, cos t), so right; AboutX
// carries it to (0, -sin t, cos t), so down.
M3 AboutY(double t) { return {std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)}; }
M3 AboutX(double t) { return {1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)}; }

// Light from the upper left, a little in front of the viewer.
constexpr std::array<double, 3> kLight{-0.36, 0.48, 0.80};

}  // namespace

std::array<double, 3> SolidPose::Apply(const std::array<double, 3>& p) const {
    return {R[0] * p[0] + R[1] * p[1] + R[2] * p[2], R[3] * p[0] + R[4] * p[1] + R[5] * p[2],
            R[6] * p[0] + R[7] * p[1] + R[8] * p[2]};
}

SolidPose SolidPose::Initial() {
    SolidPose p;
    p.R = AboutX(-std::numbers::pi / 2);  // the solid's z axis points up the screen
    p.Turn(0.45, 0.35);
    return p;
}

// The new rotations multiply from the left, so they act about the view's axes however the solid is
// already turned. Swapping the factors would turn it about its own axes.
void SolidPose::Turn(double yaw, double pitch) { R = Mul(AboutX(pitch), Mul(AboutY(yaw), R)); }

SolidPose SolidPose::Initial(const Polyhedron& solid) {
    const SolidShape shape(solid);
    const SolidPose standard = Initial();
    SolidPose best = standard;
    double bestScore = -1e9;
    // Upright, turned in steps of 5 degrees and tilted 15 to 40 degrees toward the viewer. A face
    // seen square counts; one seen edge on, as a sliver, or an edge seen end on, costs much more.
    for (int tilt = 15; tilt <= 40; tilt += 5)
        for (int turn = 0; turn < 360; turn += 5) {
            SolidPose pose;
            pose.R = AboutX(-std::numbers::pi / 2);
            pose.Turn(turn * std::numbers::pi / 180, tilt * std::numbers::pi / 180);
            const std::vector<double> facing = shape.Facing(pose);
            double score = 0;
            int square = 0;
            for (double z : facing) {
                // 0.2 admits faces up to about 78 degrees away from facing the viewer; 0.03
                // catches those within about 2 degrees of edge on, from either side.
                if (z > 0.2) ++square;
                if (std::abs(z) < 0.03) score -= 4;
            }
            // Capped at six, so a solid with many faces is not judged by their number alone and
            // the penalties decide.
            score += std::min(square, 6);
            score -= 4 * shape.EdgesEndOn(pose);
            if (square < 3) score -= 10;
            // Of equals, the one nearest the usual view.
            score -= 0.01 * (std::abs(turn - 26) + std::abs(tilt - 20)) / 10;
            // The nearness term is at most 0.349 (turn 355, tilt 40), less than one square face is
            // worth, so it only separates poses that otherwise score alike.
            if (score > bestScore) bestScore = score, best = pose;
        }
    best.Zoom = standard.Zoom;
    return best;
}

SolidShape::SolidShape(const Polyhedron& solid) {
    for (const Vec3& p : solid.Points)
        points_.push_back({static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)});
    corners_ = solid.Corners;
    // Each pass pushes exactly one normal, so normals_.size() is the current face's index into
    // Mirrored; skipping a face would shift the rest. A face's corners must not lie on one line,
    // or its normal has no length to divide by.
    for (const auto& f : corners_) {
        const auto& a = points_[static_cast<size_t>(f[0])];
        const auto& b = points_[static_cast<size_t>(f[1])];
        const auto& c = points_[static_cast<size_t>(f[2])];
        const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const std::array<double, 3> v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The corners run clockwise from outside, so u x v points in; on a mirrored face, out.
        const double sign = !solid.Mirrored.empty() && solid.Mirrored[normals_.size()] ? 1 : -1;
        std::array<double, 3> n{sign * (u[1] * v[2] - u[2] * v[1]), sign * (u[2] * v[0] - u[0] * v[2]),
                                sign * (u[0] * v[1] - u[1] * v[0])};
        const double len = std::hypot(n[0], n[1], n[2]);
        for (double& x : n) x /= len;
        normals_.push_back(n);
    }
    // Edges whose second face has not turned up yet. The key is ordered, so direction does not
    // matter: faces (0, 1, 2) and (0, 2, 3) both give (0, 2), stored with Left 0 and Right 1. Left
    // is merely the face met first, and an edge with a single face is dropped.
    std::map<std::pair<int32_t, int32_t>, size_t> open;
    for (size_t f = 0; f < corners_.size(); ++f)
        for (size_t i = 0; i < 3; ++i) {
            const int32_t u = corners_[f][i], v = corners_[f][(i + 1) % 3];
            const std::pair<int32_t, int32_t> key{std::min(u, v), std::max(u, v)};
            if (const auto e = open.find(key); e != open.end()) {
                edges_.push_back({key.first, key.second, e->second, f});
                open.erase(e);
            } else {
                open.emplace(key, f);
            }
        }
    // FrontFaces divides by the radius, so it must not be zero.
    radius_ = solid.Circumradius > 0 ? static_cast<double>(solid.Circumradius) : 1.0;
}

std::vector<double> SolidShape::Facing(const SolidPose& pose) const {
    std::vector<double> z;
    for (const auto& n : normals_) z.push_back(pose.Apply(n)[2]);
    return z;
}

int SolidShape::EdgesEndOn(const SolidPose& pose) const {
    int n = 0;
    for (const Edge& e : edges_) {
        const auto p = pose.Apply(points_[static_cast<size_t>(e.From)]),
                   q = pose.Apply(points_[static_cast<size_t>(e.To)]);
        const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        // The ratio is the cosine of the angle to the line of sight, so 0.97 counts edges within
        // about 14 degrees of it.
        n += std::abs(dz) > 0.97 * std::hypot(dx, dy, dz);
    }
    return n;
}

double SolidShape::Lambert(const std::array<double, 3>& n) {
    const double lightLen = std::hypot(kLight[0], kLight[1], kLight[2]);
    // Expects a unit normal. One pointing straight at the viewer gives 0.80; faces turned away
    // from the light are held at 0.
    return std::max(0.0, (n[0] * kLight[0] + n[1] * kLight[1] + n[2] * kLight[2]) / lightLen);
}

std::vector<SolidShape::FrontFace> SolidShape::FrontFaces(const SolidPose& pose) const {
    std::vector<FrontFace> faces;
    // At zoom 1 a point at the circumradius lands at most 0.45 from the middle, which leaves a
    // margin of 0.05 in a unit square.
    const double k = pose.Zoom * 0.45 / radius_;
    for (size_t f = 0; f < corners_.size(); ++f) {
        const auto n = pose.Apply(normals_[f]);
        // A convex solid's front faces never overlap, so they need no depth order.
        if (n[2] <= 1e-9) continue;
        FrontFace face{f, {}, Lambert(n)};
        for (size_t i = 0; i < 3; ++i) {
            // Corners keep their stored order, so corner i here is still corner i of the face.
            const auto v = pose.Apply(points_[static_cast<size_t>(corners_[f][i])]);
            face.Corners[i] = {k * v[0], k * v[1]};
        }
        faces.push_back(face);
    }
    return faces;
}

}  // namespace vorinth
