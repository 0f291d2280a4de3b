#pragma once
// The planner's 3D view: the solid renderer in a widget that turns and zooms it.
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "polyhedra/solids.h"
#include "render/solid_renderer.h"

namespace vorinth {

// The view in the planner: drag to turn, wheel to zoom. Redraws are coalesced to about 30 a
// second, however often the solid, the image or the pose change.
class PolyhedronView : public QWidget {
    Q_OBJECT

public:
    explicit PolyhedronView(QWidget* parent = nullptr);

    void SetSolid(const Polyhedron* solid);  // nullptr: nothing to show
    void SetTexture(const QImage& image, const std::array<QPointF, 3>& corners);
    // Pulled only when the view is about to draw, so a pattern that grows fast costs one image per frame.
    void SetTextureSource(std::function<FaceTexture()> source);
    void TextureChanged();
    // The kit's pieces, cut edges and seam numbers over the faces; nullopt shows the plain solid.
    void SetKitOverlay(std::optional<KitOverlay> overlay);
    bool ShowsKit() const { return renderer_.HasKitOverlay(); }

    const SolidPose& Pose() const { return pose_; }
    int PaintCount() const { return paints_; }
    int LastFaceCount() const { return lastFaces_; }
    void ScheduleRedraw();

    static constexpr int kFrameMs = 33;
    // Redraws that follow the pattern take at most one part in this many of the time.
    static constexpr double kPatternShare = 40;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // Arrow keys turn by a step, + and - zoom.
    void keyPressEvent(QKeyEvent* e) override;

private:
    SolidRenderer renderer_;
    std::string key_;  // the solid shown
    SolidPose pose_ = SolidPose::Initial();
    std::function<FaceTexture()> source_;
    bool textureStale_ = false;
    bool updatePending_ = false;  // an update() whose paint has not come yet
    void ScheduleRedraw(qint64 gap);
    QTimer frame_;
    qint64 gap_ = kFrameMs;   // the gap the pending frame keeps to the last paint
    double lastPaintMs_ = 0;  // how long the last paint took
    QElapsedTimer sinceLastPaint_;
    QPointF dragFrom_;
    int paints_ = 0;
    int lastFaces_ = 0;
};

}  // namespace vorinth
