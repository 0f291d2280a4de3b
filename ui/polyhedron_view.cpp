#include "ui/polyhedron_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/application.h"

namespace vorinth {

PolyhedronView::PolyhedronView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PolyhedronView"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early and beat the frame limit
    connect(&frame_, &QTimer::timeout, this, [this] {
        // A paint may have come between scheduling and now; the frame counts from that one.
        const qint64 since = sinceLastPaint_.elapsed();
        if (since < gap_) {
            frame_.start(static_cast<int>(gap_ - since));
            return;
        }
        updatePending_ = true;
        update();
    });
    sinceLastPaint_.start();
}

void PolyhedronView::SetKitOverlay(std::optional<KitOverlay> overlay) {
    renderer_.SetKitOverlay(std::move(overlay));
    ScheduleRedraw();
}

void PolyhedronView::SetSolid(const Polyhedron* solid) {
    if (solid) {
        renderer_.SetSolid(*solid);
        // Another solid starts from its own first view; the same one, resized, keeps the user's.
        if (solid->Key != key_) {
            const double zoom = pose_.Zoom;
            pose_ = SolidPose::Initial(*solid);
            pose_.Zoom = zoom;
        }
        key_ = solid->Key;
    } else {
        renderer_.ClearSolid();
        key_.clear();
    }
    ScheduleRedraw();
}

void PolyhedronView::SetTexture(const QImage& image, const std::array<QPointF, 3>& corners) {
    source_ = nullptr;
    textureStale_ = false;
    renderer_.SetTexture(image, corners);
    ScheduleRedraw();
}

void PolyhedronView::SetTextureSource(std::function<FaceTexture()> source) {
    source_ = std::move(source);
    TextureChanged();
}

void PolyhedronView::TextureChanged() {
    textureStale_ = true;
    // A pattern may grow a thousand generations a second; following it takes only a small share of
    // the time, so the generator beside it keeps its pace. Turning and zooming keep the full rate.
    ScheduleRedraw(std::max<qint64>(kFrameMs, std::llround(kPatternShare * lastPaintMs_)));
}

void PolyhedronView::ScheduleRedraw() { ScheduleRedraw(kFrameMs); }

void PolyhedronView::ScheduleRedraw(qint64 gap) {
    if (updatePending_ || (frame_.isActive() && gap >= gap_)) return;
    gap_ = gap;
    const qint64 wait = gap - sinceLastPaint_.elapsed();
    frame_.start(static_cast<int>(std::clamp<qint64>(wait, 0, gap)));
}

void PolyhedronView::paintEvent(QPaintEvent*) {
    updatePending_ = false;
    QElapsedTimer took;
    took.start();
    Guarded([&] {
        if (textureStale_ && source_) {
            textureStale_ = false;
            // No image yet (or none to be had) is no error here: the faces go plain until the next.
            FaceTexture t;
            try {
                t = source_();
            } catch (const std::exception&) {
                t = {};
            }
            renderer_.SetTexture(t);
        }
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgb(SolidRenderer::kBackground));
        lastFaces_ = renderer_.Render(p, QRectF(rect()), pose_);
        ++paints_;
        sinceLastPaint_.restart();
    });
    lastPaintMs_ = static_cast<double>(took.nsecsElapsed()) / 1e6;
}

void PolyhedronView::mousePressEvent(QMouseEvent* e) {
    dragFrom_ = e->position();
    setFocus(Qt::MouseFocusReason);
}

void PolyhedronView::keyPressEvent(QKeyEvent* e) {
    constexpr double kStep = M_PI / 24;  // 7.5 degrees a press
    bool handled = true;
    Guarded([&] {
        switch (e->key()) {
            case Qt::Key_Left: pose_.Turn(-kStep, 0); break;
            case Qt::Key_Right: pose_.Turn(kStep, 0); break;
            case Qt::Key_Up: pose_.Turn(0, -kStep); break;
            case Qt::Key_Down: pose_.Turn(0, kStep); break;
            case Qt::Key_Plus:
            case Qt::Key_Equal: pose_.Zoom = std::min(pose_.Zoom * 1.25, 8.0); break;
            case Qt::Key_Minus: pose_.Zoom = std::max(pose_.Zoom / 1.25, 0.2); break;
            default: handled = false;
        }
        if (handled) ScheduleRedraw();
    });
    if (!handled) QWidget::keyPressEvent(e);
}

void PolyhedronView::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    Guarded([&] {
        const QPointF d = e->position() - dragFrom_;
        dragFrom_ = e->position();
        // A drag across the whole view turns the solid about half a turn.
        const double perPixel = M_PI / std::max(1, std::min(width(), height()));
        pose_.Turn(d.x() * perPixel, d.y() * perPixel);
        ScheduleRedraw();
    });
}

void PolyhedronView::wheelEvent(QWheelEvent* e) {
    Guarded([&] {
        pose_.Zoom = std::clamp(pose_.Zoom * std::pow(1.0015, e->angleDelta().y()), 0.2, 8.0);
        ScheduleRedraw();
    });
    e->accept();
}

}  // namespace vorinth
