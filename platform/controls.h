#pragma once
// Controls with the behaviour the windows rely on: quiet program-set track-bar positions,
// paint boxes that show a raster canvas, a splitter, and lookup of controls by name.
#include <QFont>
#include <QImage>
#include <QSlider>
#include <QString>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "base/canvas.h"
#include "render/image.h"

namespace vorinth {

class TTrackBar : public QSlider {
    Q_OBJECT
public:
    TTrackBar(QWidget* parent, const QString& name, int min, int max, int position, int tag, int pageSize = 2);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    int Position() const { return value(); }
    // Clamped into Min..Max; runs no change handler.
    void SetPosition(int position);
    int Tag = 0;
    bool Enabled() const { return isEnabled(); }

    // Follows the user's moves only.
    std::function<void(TTrackBar* sender)> OnChange;
};

// Shows its canvas. The pixels are kept between repaints; a change of size clears them to the box's
// colour, so a resized box shows background until the next drawing.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    TPaintBox(QWidget* parent, const QString& name, TColor color);

    TCanvas& Canvas() {
        Sync();
        return canvas_;
    }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    TColor Color() const { return color_; }
    void Invalidate() { update(); }
    const PixelBuffer& Pixels() {
        Sync();
        return pixels_;
    }

    // Drawn onto the canvas before the canvas is shown, when set.
    std::function<void(TPaintBox* sender)> OnPaint;
    std::function<void(TPaintBox* sender, Qt::MouseButton button, int x, int y)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // A hidden widget gets its resize events only when shown; the pixels follow the size at once.
    void Sync();
    TColor color_;
    PixelBuffer pixels_;
    TCanvas canvas_;
    bool painting_ = false;
};

// A vertical bar that resizes the neighbour on its right by dragging.
class TSplitter : public QWidget {
    Q_OBJECT
public:
    TSplitter(QWidget* parent, const QString& name);
    int MinSize = 30;
    // Asked with the size the neighbour would take; may change it.
    std::function<void(TSplitter* sender, int& newSize, bool& accept)> OnCanResize;
    // Applies an accepted size; the window lays itself out again.
    std::function<void(int newSize)> OnMoved;
    std::function<int()> CurrentSize;
    // The size the neighbour takes for a requested one: the handler's say, then closed at or below MinSize.
    bool Resolve(int& size);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    int pressX_ = 0;
    int pressSize_ = 0;
};

class ComponentNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
T* FindControl(const QWidget* window, const QString& name) {
    if (T* c = window->findChild<T*>(name)) return c;
    throw ComponentNotFound(("Component not found: " + name).toStdString());
}

// The same lookup through anything that points at the window (a pointer or a smart pointer).
template <class T, class P>
T* Ctl(const P& window, const char* name) {
    return FindControl<T>(&*window, QString::fromLatin1(name));
}

// The windows' Japanese fixed-pitch font at a character height in pixels.
QFont UiFont(int pixelSize);

}  // namespace vorinth
