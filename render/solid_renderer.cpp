#include "render/solid_renderer.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "export/png_writer.h"
#include "render/image.h"

namespace vorinth {
namespace {

constexpr QRgb kPaper = 0xFF000000 | kSolidPaperRgb;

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
    return {ImageOf(image.Pixels()).copy(),
            {QPointF(k[0].x, k[0].y), QPointF(k[1].x, k[1].y), QPointF(k[2].x, k[2].y)}};
}

void SolidRenderer::SetSolid(const Polyhedron& solid) {
    kit_.reset();
    shape_ = SolidShape(solid);
}

void SolidRenderer::ClearSolid() {
    kit_.reset();
    shape_ = SolidShape();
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
    const auto v = pose.Apply({static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)});
    const double k = pose.Zoom * 0.45 * std::min(area.width(), area.height()) / shape_.Radius();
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
    if (shape_.Empty()) return 0;
    const auto& points = shape_.Points();
    const auto& corners = shape_.Corners();
    const double k = pose.Zoom * 0.45 * std::min(area.width(), area.height()) / shape_.Radius();
    const QPointF c = area.center();
    std::vector<QPointF> screen(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const auto v = pose.Apply(points[i]);
        screen[i] = {c.x() + k * v[0], c.y() - k * v[1]};
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    std::vector<bool> front(corners.size(), false);
    int drawn = 0;
    // A convex solid's front faces never overlap, so they need no depth order.
    for (size_t f = 0; f < corners.size(); ++f) {
        const auto n = pose.Apply(shape_.Normals()[f]);
        if (n[2] <= 1e-9) continue;
        front[f] = true;
        const std::array<QPointF, 3> d{screen[corners[f][0]], screen[corners[f][1]], screen[corners[f][2]]};
        const QPolygonF tri({d[0], d[1], d[2]});
        const double lambert = SolidShape::Lambert(n);
        // Fills without antialiasing cost half as much; the antialiased edges on top hide their steps.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        if (!texture_.isNull()) {
            QBrush brush(texture_);
            brush.setTransform(TriangleToTriangle(texCorners_, d));
            painter.setBrush(brush);
            painter.drawPolygon(tri);
            // A pattern keeps most of its own brightness: the faces differ by a quarter at most,
            // enough to read the form, and the edges on top mark where they meet.
            // Faces squarely in the light are lifted a little toward white, so the difference
            // between faces shows without darkening the pattern much.
            const double light = kPatternLightFloor + (1 - kPatternLightFloor) * lambert;
            const double lift = std::max(0.0, lambert - 0.8) / 0.2;
            painter.setBrush(lift > 0 ? QColor(255, 255, 255, static_cast<int>(std::lround(70 * lift)))
                                      : QColor(0, 0, 0, static_cast<int>(std::lround(255 * (1 - light)))));
        } else {
            const auto light = static_cast<float>(PaperLight(lambert));
            const QColor paper = QColor::fromRgb(kPaper);
            painter.setBrush(QColor::fromRgbF(static_cast<float>(paper.redF() * light),
                                              static_cast<float>(paper.greenF() * light),
                                              static_cast<float>(paper.blueF() * light)));
        }
        painter.drawPolygon(tri);
        if (kit_ && f < kit_->PieceOf.size()) {
            painter.setBrush(
                QColor::fromHsv(PieceHue(kit_->PieceOf[f]), kPieceTintSaturation, kPieceTintValue, kPieceTintAlpha));
            painter.drawPolygon(tri);
        }
        ++drawn;
    }
    // Every edge of a front face, once: a pale halo under a dark line reads on any pattern.
    const bool patterned = !texture_.isNull();
    std::vector<QLineF> lines;
    for (const SolidShape::Edge& e : shape_.Edges())
        if (front[e.Left] || front[e.Right]) lines.emplace_back(screen[e.From], screen[e.To]);
    const QPen halo(QColor(255, 255, 255, 150), 3, Qt::SolidLine, Qt::FlatCap);
    const QPen line(patterned ? QColor(25, 20, 15, 235) : QColor(60, 50, 40, 170), 1.0, Qt::SolidLine, Qt::FlatCap);
    // The halo needs no antialiasing under the line, and costs a fraction without.
    if (patterned) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(halo);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    painter.setPen(line);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    // A kit's cuts and folds over the edges.
    if (kit_)
        for (size_t f = 0; f < corners.size() && f < kit_->Seams.size(); ++f)
            if (front[f])
                DrawKitEdges(painter, f, {screen[corners[f][0]], screen[corners[f][1]], screen[corners[f][2]]});
    painter.restore();
    return drawn;
}

QImage RenderSolidImage(const Polyhedron& solid, QSize size, const FaceTexture* texture) {
    return RenderSolidImage(solid, size, texture, SolidPose::Initial(solid));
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

std::string SolidPng(const Polyhedron& solid, QSize size, const FaceTexture* texture) {
    return SolidPng(solid, size, texture, SolidPose::Initial(solid));
}

std::string SolidPng(const Polyhedron& solid, QSize size, const FaceTexture* texture, const SolidPose& pose) {
    const QImage picture = RenderSolidImage(solid, size, texture, pose);
    if (picture.isNull()) return {};
    // Through the one PNG writer every other picture takes; the background is opaque, so no alpha
    // is lost.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    PixelBuffer pixels(bgr.width(), bgr.height());
    for (int32_t y = 0; y < bgr.height(); ++y) std::copy_n(bgr.constScanLine(y), pixels.Stride(), pixels.Row(y));
    return EncodePng(pixels, 0);
}

}  // namespace vorinth
