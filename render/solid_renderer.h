#pragma once
// A solid drawn with QPainter alone: orthographic, back faces culled, each face flat-shaded and,
// when there is a face image, textured with it as the face lies on paper. No OpenGL, so it draws
// the same on any desktop, under Xvfb and into a QImage with no display at all.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kaleidoscope/face_image.h"
#include "polyhedra/kit.h"
#include "polyhedra/solid_view.h"
#include "polyhedra/solids.h"

class QPainter;

namespace vorinth {

// The face image and where the triangle's P0, P1, P2 lie in it, in pixels.
struct FaceTexture {
    QImage Image;
    std::array<QPointF, 3> Corners;
};

// The face image of a pattern for this triangle, w pixels wide, with its corners; for callers
// that have no generator window, such as the command line.
FaceTexture MakeFaceTexture(const TTriangle& triangle, const PatternView& pattern, int32_t w);
// A face image already drawn for the triangle, w pixels wide, with its corners.
FaceTexture FaceTextureOf(const TBitmap& image, const TTriangle& triangle, int32_t w);

class SolidRenderer {
public:
    void SetSolid(const Polyhedron& solid);
    void ClearSolid();
    bool HasSolid() const { return !shape_.Empty(); }
    // A null image draws plain faces.
    void SetTexture(const QImage& image, const std::array<QPointF, 3>& corners);
    void SetTexture(const FaceTexture& t) { SetTexture(t.Image, t.Corners); }
    bool HasTexture() const { return !texture_.isNull(); }
    // Tints, cut edges and seam numbers of a kit over the faces; nullopt shows the plain solid.
    // The numbers are text: only where fonts are at hand (a window), not on the command line.
    void SetKitOverlay(std::optional<KitOverlay> overlay) { kit_ = std::move(overlay); }
    bool HasKitOverlay() const { return kit_.has_value(); }

    // Draws over whatever `area` holds; returns how many faces it drew.
    int Render(QPainter& painter, const QRectF& area, const SolidPose& pose) const;
    // Where a point of the solid lands in `area`.
    QPointF Project(const Vec3& p, const QRectF& area, const SolidPose& pose) const;
    // How squarely each face faces the viewer: the view's z part of its outward normal.
    std::vector<double> Facing(const SolidPose& pose) const { return shape_.Facing(pose); }
    // Edges seen nearly end on, as points.
    int EdgesEndOn(const SolidPose& pose) const { return shape_.EdgesEndOn(pose); }

    // The darkest a patterned face gets, turned from the light, as a share of its own brightness.
    static constexpr double kPatternLightFloor = 0.7;

    static constexpr QRgb kBackground = 0xFFF4F1EA;

private:
    void DrawKitEdges(QPainter& painter, size_t face, const std::array<QPointF, 3>& d) const;
    SolidShape shape_;
    QImage texture_;
    std::array<QPointF, 3> texCorners_{};
    std::optional<KitOverlay> kit_;
};

// The solid alone on the background, ready to save; draws no text, so it needs no display.
// Without a pose, the solid's first pose.
QImage RenderSolidImage(const Polyhedron& solid, QSize size, const FaceTexture* texture = nullptr);
QImage RenderSolidImage(const Polyhedron& solid, QSize size, const FaceTexture* texture, const SolidPose& pose);

// The same picture as a PNG file's bytes; empty when it cannot be drawn. Without a pose, the
// solid's first pose.
std::string SolidPng(const Polyhedron& solid, QSize size, const FaceTexture* texture = nullptr);
std::string SolidPng(const Polyhedron& solid, QSize size, const FaceTexture* texture, const SolidPose& pose);

}  // namespace vorinth
