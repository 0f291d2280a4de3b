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
    return {ImageOf(image.Pixels()).copy(),
            {QPointF(k[0].x, k[0].y), QPointF(k[1].x, k[1].y), QPointF(k[2].x, k[2].y)}};
}

SolidPose SolidPose::Initial() {
    SolidPose p;
    p.R = AboutX(-M_PI / 2);  // the solid's z axis points up the screen
    p.Turn(0.45, 0.35);
    return p;
}

void SolidPose::Turn(double yaw, double pitch) { R = Mul(AboutX(pitch), Mul(AboutY(yaw), R)); }

SolidPose SolidPose::Initial(const Polyhedron& solid) {
    SolidRenderer r;
    r.SetSolid(solid);
    const SolidPose standard = Initial();
    SolidPose best = standard;
    double bestScore = -1e9;
    // Upright, turned in steps of 5 degrees and tilted 15 to 40 degrees toward the viewer. A face
    // seen square counts; one seen edge on, as a sliver, or an edge seen end on, costs much more.
    for (int tilt = 15; tilt <= 40; tilt += 5)
        for (int turn = 0; turn < 360; turn += 5) {
            SolidPose pose;
            pose.R = AboutX(-M_PI / 2);
            pose.Turn(turn * M_PI / 180, tilt * M_PI / 180);
            const std::vector<double> facing = r.Facing(pose);
            double score = 0;
            int square = 0;
            for (double z : facing) {
                if (z > 0.2) ++square;
                if (std::abs(z) < 0.03) score -= 4;
            }
            score += std::min(square, 6);
            score -= 4 * r.EdgesEndOn(pose);
            if (square < 3) score -= 10;
            // Of equals, the one nearest the usual view.
            score -= 0.01 * (std::abs(turn - 26) + std::abs(tilt - 20)) / 10;
            if (score > bestScore) bestScore = score, best = pose;
        }
    best.Zoom = standard.Zoom;
    return best;
}

void SolidRenderer::SetSolid(const Polyhedron& solid) {
    kit_.reset();
    points_.clear();
    edges_.clear();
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
        // The corners run clockwise from outside, so u x v points in; on a mirrored face, out.
        const double sign = !solid.Mirrored.empty() && solid.Mirrored[normals_.size()] ? 1 : -1;
        std::array<double, 3> n{sign * (u[1] * v[2] - u[2] * v[1]), sign * (u[2] * v[0] - u[0] * v[2]),
                                sign * (u[0] * v[1] - u[1] * v[0])};
        const double len = std::hypot(n[0], n[1], n[2]);
        for (double& x : n) x /= len;
        normals_.push_back(n);
    }
    std::map<std::pair<int32_t, int32_t>, size_t> open;
    for (size_t f = 0; f < corners_.size(); ++f)
        for (int i = 0; i < 3; ++i) {
            const int32_t u = corners_[f][i], v = corners_[f][(i + 1) % 3];
            const std::pair<int32_t, int32_t> key{std::min(u, v), std::max(u, v)};
            if (const auto e = open.find(key); e != open.end()) {
                edges_.push_back({key.first, key.second, e->second, f});
                open.erase(e);
            } else {
                open.emplace(key, f);
            }
        }
    radius_ = solid.Circumradius > 0 ? static_cast<double>(solid.Circumradius) : 1.0;
}

void SolidRenderer::ClearSolid() {
    kit_.reset();
    points_.clear();
    corners_.clear();
    normals_.clear();
    edges_.clear();
}

std::vector<double> SolidRenderer::Facing(const SolidPose& pose) const {
    std::vector<double> z;
    for (const auto& n : normals_) z.push_back(Apply(pose.R, n)[2]);
    return z;
}

int SolidRenderer::EdgesEndOn(const SolidPose& pose) const {
    int n = 0;
    for (const Edge& e : edges_) {
        const auto p = Apply(pose.R, points_[e.From]), q = Apply(pose.R, points_[e.To]);
        const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        n += std::abs(dz) > 0.97 * std::hypot(dx, dy, dz);
    }
    return n;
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
    std::vector<bool> front(corners_.size(), false);
    int drawn = 0;
    // A convex solid's front faces never overlap, so they need no depth order.
    for (size_t f = 0; f < corners_.size(); ++f) {
        const auto n = Apply(pose.R, normals_[f]);
        if (n[2] <= 1e-9) continue;
        front[f] = true;
        const std::array<QPointF, 3> d{screen[corners_[f][0]], screen[corners_[f][1]], screen[corners_[f][2]]};
        const QPolygonF tri({d[0], d[1], d[2]});
        const double lambert = std::max(0.0, (n[0] * kLight[0] + n[1] * kLight[1] + n[2] * kLight[2]) / lightLen);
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
            const float light = 0.3f + 0.7f * static_cast<float>(lambert);
            const QColor paper = QColor::fromRgb(kPaper);
            painter.setBrush(QColor::fromRgbF(static_cast<float>(paper.redF() * light),
                                              static_cast<float>(paper.greenF() * light),
                                              static_cast<float>(paper.blueF() * light)));
        }
        painter.drawPolygon(tri);
        if (kit_ && f < kit_->PieceOf.size()) {
            // Pieces apart by hue, the golden angle keeping neighbours in the list far apart on the wheel.
            const int piece = kit_->PieceOf[f];
            painter.setBrush(QColor::fromHsv((piece * 137) % 360, 150, 235, 110));
            painter.drawPolygon(tri);
        }
        ++drawn;
    }
    // Every edge of a front face, once: a pale halo under a dark line reads on any pattern.
    const bool patterned = !texture_.isNull();
    std::vector<QLineF> lines;
    for (const Edge& e : edges_)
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
        for (size_t f = 0; f < corners_.size() && f < kit_->Seams.size(); ++f)
            if (front[f])
                DrawKitEdges(painter, f, {screen[corners_[f][0]], screen[corners_[f][1]], screen[corners_[f][2]]});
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
