#include "render/solid_renderer.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <string>

#include "render/image.h"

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

M3 AboutY(double t) { return {std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)}; }
M3 AboutX(double t) { return {1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)}; }

std::array<double, 3> Apply(const M3& r, const std::array<double, 3>& p) {
    return {r[0] * p[0] + r[1] * p[1] + r[2] * p[2], r[3] * p[0] + r[4] * p[1] + r[5] * p[2],
            r[6] * p[0] + r[7] * p[1] + r[8] * p[2]};
}

// Light from the upper left, a little in front of the viewer.
constexpr std::array<double, 3> kLight{-0.36, 0.48, 0.80};
constexpr QRgb kPaper = 0xFFE3D3B4;

// Maps the texture triangle s onto the screen triangle d.
QTransform TriangleToTriangle(const std::array<QPointF, 3>& s, const std::array<QPointF, 3>& d) {
    const double s11 = s[1].x() - s[0].x(), s12 = s[2].x() - s[0].x();
    const double s21 = s[1].y() - s[0].y(), s22 = s[2].y() - s[0].y();
    const double det = s11 * s22 - s12 * s21;
    if (det == 0) return {};
    const double i11 = s22 / det, i12 = -s12 / det, i21 = -s21 / det, i22 = s11 / det;
    const double d11 = d[1].x() - d[0].x(), d12 = d[2].x() - d[0].x();
    const double d21 = d[1].y() - d[0].y(), d22 = d[2].y() - d[0].y();
    const double m11 = d11 * i11 + d12 * i21, m12 = d11 * i12 + d12 * i22;
    const double m21 = d21 * i11 + d22 * i21, m22 = d21 * i12 + d22 * i22;
    const double tx = d[0].x() - (m11 * s[0].x() + m12 * s[0].y());
    const double ty = d[0].y() - (m21 * s[0].x() + m22 * s[0].y());
    // QTransform takes (x, y) to (m11 x + m21 y + dx, m12 x + m22 y + dy).
    return QTransform(m11, m21, m12, m22, tx, ty);
}

}  // namespace

FaceTexture MakeFaceTexture(const TTriangle& triangle, const PatternView& pattern, int32_t w) {
    FaceImageRenderer r;
    r.SetTriangle(triangle);
    r.SetFill(FaceFill::Box);  // the texture's edges sample no white
    TBitmap bmp;
    r.MakeFaceImage(pattern, bmp, w);
    return FaceTextureOf(bmp, triangle, w);
}

FaceTexture FaceTextureOf(const TBitmap& image, const TTriangle& triangle, int32_t w) {
    const auto k = FaceImageCorners(triangle, w);
    return {ImageOf(image.Pixels()).copy(), {QPointF(k[0].x, k[0].y), QPointF(k[1].x, k[1].y), QPointF(k[2].x, k[2].y)}};
}

SolidPose SolidPose::Initial() {
    SolidPose p;
    p.R = AboutX(-M_PI / 2);  // the solid's z axis points up the screen
    p.Turn(0.45, 0.35);
    return p;
}

void SolidPose::Turn(double yaw, double pitch) { R = Mul(AboutX(pitch), Mul(AboutY(yaw), R)); }

void SolidRenderer::SetSolid(const Polyhedron& solid) {
    kit_.reset();
    points_.clear();
    for (const Vec3& p : solid.Points)
        points_.push_back({static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)});
    corners_ = solid.Corners;
    normals_.clear();
    for (const auto& f : corners_) {
        const auto& a = points_[f[0]];
        const auto& b = points_[f[1]];
        const auto& c = points_[f[2]];
        const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const std::array<double, 3> v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The corners run clockwise from outside, so u x v points in.
        std::array<double, 3> n{-(u[1] * v[2] - u[2] * v[1]), -(u[2] * v[0] - u[0] * v[2]), -(u[0] * v[1] - u[1] * v[0])};
        const double len = std::hypot(n[0], n[1], n[2]);
        for (double& x : n) x /= len;
        normals_.push_back(n);
    }
    radius_ = solid.Circumradius > 0 ? static_cast<double>(solid.Circumradius) : 1.0;
}

void SolidRenderer::ClearSolid() {
    kit_.reset();
    points_.clear();
    corners_.clear();
    normals_.clear();
}

void SolidRenderer::SetTexture(const QImage& image, const std::array<QPointF, 3>& corners) {
    texture_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    // Smooth sampling at the very edge would blend in the white around the triangle: take the
    // image from a triangle a couple of pixels inside it.
    const QPointF centre = (corners[0] + corners[1] + corners[2]) / 3;
    const double inset = image.isNull() ? 1.0 : 1.0 - 4.0 / std::max(8, image.width());
    for (int i = 0; i < 3; ++i) texCorners_[i] = centre + inset * (corners[i] - centre);
}

QPointF SolidRenderer::Project(const Vec3& p, const QRectF& area, const SolidPose& pose) const {
    const auto v = Apply(pose.R, {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)});
    const double k = pose.Zoom * 0.45 * std::min(area.width(), area.height()) / radius_;
    return {area.center().x() + k * v[0], area.center().y() - k * v[1]};
}

void SolidRenderer::DrawKitEdges(QPainter& painter, size_t f, const std::array<QPointF, 3>& d) const {
    const QPointF centre = (d[0] + d[1] + d[2]) / 3;
    const QPen cut(QColor(190, 20, 20), 2.2);
    for (int i = 0; i < 3; ++i) {
        const int32_t seam = kit_->Seams[f][static_cast<size_t>(i)];
        if (seam == 0) continue;
        const QPointF a = d[static_cast<size_t>(i)], b = d[static_cast<size_t>((i + 1) % 3)];
        painter.setPen(cut);
        painter.drawLine(a, b);
        // The number inside the face beside its edge, as on the paper.
        const QPointF at = (a + b) / 2 + 0.22 * (centre - (a + b) / 2);
        const double size = std::min(14.0, 0.18 * std::hypot(b.x() - a.x(), b.y() - a.y()));
        if (size < 5) continue;
        QFont font = painter.font();
        font.setPixelSize(static_cast<int>(size));
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QRectF box(at.x() - 2 * size, at.y() - size / 2, 4 * size, size);
        painter.drawText(box, Qt::AlignCenter, QString::number(seam));
    }
}

int SolidRenderer::Render(QPainter& painter, const QRectF& area, const SolidPose& pose) const {
    if (points_.empty()) return 0;
    const double k = pose.Zoom * 0.45 * std::min(area.width(), area.height()) / radius_;
    const QPointF c = area.center();
    std::vector<QPointF> screen(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) {
        const auto v = Apply(pose.R, points_[i]);
        screen[i] = {c.x() + k * v[0], c.y() - k * v[1]};
    }
    const double lightLen = std::hypot(kLight[0], kLight[1], kLight[2]);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPen edge(QColor(60, 50, 40, 170), 1.0);
    int drawn = 0;
    // A convex solid's front faces never overlap, so they need no depth order.
    for (size_t f = 0; f < corners_.size(); ++f) {
        const auto n = Apply(pose.R, normals_[f]);
        if (n[2] <= 1e-9) continue;
        const std::array<QPointF, 3> d{screen[corners_[f][0]], screen[corners_[f][1]], screen[corners_[f][2]]};
        const QPolygonF tri({d[0], d[1], d[2]});
        const double lambert = std::max(0.0, (n[0] * kLight[0] + n[1] * kLight[1] + n[2] * kLight[2]) / lightLen);
        const double light = 0.3 + 0.7 * lambert;
        // Fills without antialiasing cost half as much; the antialiased outline hides their steps.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        if (!texture_.isNull()) {
            QBrush brush(texture_);
            brush.setTransform(TriangleToTriangle(texCorners_, d));
            painter.setBrush(brush);
            painter.drawPolygon(tri);
            painter.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(255 * (1 - light)))));
        } else {
            const QColor paper = QColor::fromRgb(kPaper);
            painter.setBrush(QColor::fromRgbF(paper.redF() * light, paper.greenF() * light, paper.blueF() * light));
        }
        painter.drawPolygon(tri);
        if (kit_ && f < kit_->PieceOf.size()) {
            // Pieces apart by hue, the golden angle keeping neighbours in the list far apart on the wheel.
            const int piece = kit_->PieceOf[f];
            painter.setBrush(QColor::fromHsv((piece * 137) % 360, 150, 235, 110));
            painter.drawPolygon(tri);
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(edge);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(tri);
        if (kit_ && f < kit_->Seams.size()) DrawKitEdges(painter, f, d);
        ++drawn;
    }
    painter.restore();
    return drawn;
}

QImage RenderSolidImage(const Polyhedron& solid, QSize size, const FaceTexture* texture, const SolidPose& pose) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(SolidRenderer::kBackground);
    SolidRenderer r;
    r.SetSolid(solid);
    if (texture) r.SetTexture(*texture);
    QPainter p(&image);
    r.Render(p, QRectF(QPointF(0, 0), QSizeF(size)), pose);
    p.end();
    return image;
}


std::string SolidPng(const Polyhedron& solid, QSize size, const FaceTexture* texture, const SolidPose& pose) {
    const QImage picture = RenderSolidImage(solid, size, texture, pose);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG")) return {};
    return std::string(png.constData(), static_cast<size_t>(png.size()));
}

}  // namespace vorinth
