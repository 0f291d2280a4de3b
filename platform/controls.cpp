/*
 * Implements the widgets' event handling and hands what happens to handlers the window assigns.
 * Handlers called from a Qt event or signal run inside Guarded, so an exception goes to the
 * application's error report instead of into Qt. The paint box draws into its own pixel buffer,
 * which paintEvent then copies to the screen. The splitter changes no layout itself: a drag
 * becomes a requested size, Resolve settles it, and OnMoved applies it.
 */
#include "platform/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalBlocker>

#include "platform/application.h"

namespace vorinth {

namespace {
// Track bars have a thumb 20 pixels long across the slot, whatever the desktop style's default.
class TrackBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SliderThickness || metric == PM_SliderControlThickness) return 20;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One style serves all track bars. The QPointer turns null if the style is destroyed, so the next
// call makes a new one.
QStyle* SharedTrackBarStyle() {
    static QPointer<QStyle> style;
    if (!style) style = new TrackBarStyle;  // owned by the application once set on a widget
    return style;
}
}  // namespace

TTrackBar::TTrackBar(QWidget* parent, const QString& name, int min, int max, int position, int tag, int pageSize)
    : QSlider(Qt::Horizontal, parent), Tag(tag) {
    setObjectName(name);
    {
        QSignalBlocker quiet(this);
        setRange(min, max);
        setValue(position);
    }
    setSingleStep(1);
    setPageStep(pageSize);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setStyle(SharedTrackBarStyle());
    // Program-set positions are made under a signal blocker, so whatever arrives here is the user's.
    connect(this, &QSlider::valueChanged, this, [this](int) {
        if (OnChange) Guarded([this] { OnChange(this); });
    });
}

void TTrackBar::SetPosition(int position) {
    QSignalBlocker quiet(this);
    setValue(position);  // QSlider clamps into its range
}

TPaintBox::TPaintBox(QWidget* parent, const QString& name, TColor color)
    : QWidget(parent), color_(color), canvas_(&pixels_) {
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Drawing outside a paint schedules a repaint. Drawing done by OnPaint must not, or each paint
    // would request the next without end.
    canvas_.OnChange = [this] {
        if (!painting_) update();
    };
}

void TPaintBox::Sync() {
    if (pixels_.Width() == width() && pixels_.Height() == height()) return;
    pixels_.Resize(width(), height());
    pixels_.Fill(color_);
}

void TPaintBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Sync();
}

void TPaintBox::paintEvent(QPaintEvent*) {
    painting_ = true;
    canvas_.Brush.Color = color_;
    if (OnPaint) Guarded([this] { OnPaint(this); });
    painting_ = false;
    Sync();
    QPainter p(this);
    p.drawImage(0, 0, ImageOf(pixels_));
}

void TPaintBox::mousePressEvent(QMouseEvent* e) {
    if (!OnMouseDown) return;
    const QPoint pos = e->position().toPoint();
    const Qt::MouseButton button = e->button();
    Guarded([&] { OnMouseDown(this, button, pos.x(), pos.y()); });
}

TSplitter::TSplitter(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    setCursor(Qt::SplitHCursor);
}

bool TSplitter::Resolve(int& size) {
    bool accept = true;
    if (OnCanResize) OnCanResize(this, size, accept);
    if (!accept) return false;
    // With MinSize 30, a request for 31 stands, while 30 or less, negative sizes included, closes
    // the neighbour to 0.
    if (size <= MinSize) size = 0;
    return true;
}

void TSplitter::mousePressEvent(QMouseEvent* e) {
    pressX_ = e->globalPosition().toPoint().x();
    pressSize_ = CurrentSize ? CurrentSize() : 0;
}

void TSplitter::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    // Global coordinates are used because the bar itself moves during the drag. Moving left widens
    // the neighbour: pressed at 500 with size 185, the pointer at 480 asks for 205.
    int size = pressSize_ - (e->globalPosition().toPoint().x() - pressX_);
    Guarded([&] {
        if (Resolve(size) && OnMoved) OnMoved(size);
    });
}

QFont UiFont(int pixelSize) {
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    // A size in pixels keeps the text height independent of the screen's DPI.
    f.setPixelSize(pixelSize);
    return f;
}

}  // namespace vorinth
