/*
 * Places windows by their outer bounds although Qt is given client rectangles, and corrects the
 * result once the real frame is known. PlaceWindow applies the bounds with the expected frame and
 * leaves a BoundsKeeper on the widget, which polls for the real margins, applies the bounds again
 * if they differ, and then removes itself. What it finds goes into lastSeenFrame, the fallback for
 * windows whose frame cannot be learnt yet. Frame properties are read over Qt's own X connection.
 */
#include "platform/window_bounds.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

namespace vorinth {

namespace {

// Empty until the first keeper finishes. A keeper that gives up stores a frame of zeros here, so a
// value does not prove that a frame was seen.
std::optional<FrameExtents> lastSeenFrame;

// FrameExtents runs left, right, top, bottom, the order of _NET_FRAME_EXTENTS, while QMargins runs
// left, top, right, bottom.
FrameExtents FromMargins(const QMargins& m) { return {m.left(), m.right(), m.top(), m.bottom()}; }

// Waits for the server's reply. The 0 has the atom created if it does not exist yet; a failed
// request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return a;
}

// A missing property, another type or a failed request all give an empty list, so callers need
// only look at the contents.
std::vector<uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    std::vector<uint32_t> out;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1024), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        // The length is in bytes: 16 bytes are four values.
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

// EWMH lets a client ask for the frame before mapping its window, which spares the user a window
// that jumps once the frame appears.
std::optional<FrameExtents> AskWindowManager(QWidget* w) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    const std::vector<uint32_t> supported = Cardinals(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // Without this test, a window manager that does not know the request would cost the whole
    // waiting time below.
    if (std::find(supported.begin(), supported.end(), request) == supported.end()) return std::nullopt;

    // winId() creates the native window if there is none yet; the request needs one to name.
    const auto win = static_cast<xcb_window_t>(w->winId());
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = request;
    // Requests to the window manager go to the root window with these two masks, which is how it
    // gets to see them.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    // The window manager answers asynchronously; a busy one gets a moment, then the frame is learnt
    // after mapping instead.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // Reads at least once and blocks the calling thread meanwhile, for about 300 ms at worst.
    do {
        const std::vector<uint32_t> v = Cardinals(c, win, extents, XCB_ATOM_CARDINAL);
        if (v.size() == 4)
            return FrameExtents{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                                static_cast<int32_t>(v[3])};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

std::vector<IntRect> AvailableScreens() {
    std::vector<IntRect> out;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect r = s->availableGeometry();
        out.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    return out;
}

void Apply(QWidget* w, const IntRect& outer, const FrameExtents& frame) {
    const std::vector<IntRect> screens = AvailableScreens();
    const QSize min = w->minimumSize();
    // The fit is made on the outer rectangle, so the frame has to be taken off afterwards: Qt's
    // geometry is that of the client area.
    const IntRect fitted = FitOuterBounds(outer, frame, min.width(), min.height(), screens);
    const IntRect client = ClientFromOuter(fitted, frame);
    if (ProgramPlacesItsWindows()) w->setGeometry(client.X, client.Y, client.W, client.H);
    else w->resize(client.W, client.H);  // the compositor decides the place
}

constexpr const char* kKeeperName = "vorinth-bounds-keeper";

// Learns the real frame once the window manager has put it on, and applies the bounds again only
// when the expected frame was wrong (a window manager that does not answer early, a theme change).
class BoundsKeeper : public QObject {
public:
    // The widget is the parent, so a keeper still waiting goes when its window does.
    BoundsKeeper(QWidget* w, IntRect outer, FrameExtents expected)
        : QObject(w), window_(w), outer_(outer), expected_(expected) {
        setObjectName(QLatin1String(kKeeperName));
        w->installEventFilter(this);
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { Check(); });
        // A window already on screen sends no Show event to start the polling.
        if (w->isVisible()) timer_.start();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == window_ && e->type() == QEvent::Show && !timer_.isActive()) {
            // Bounds given to a hidden window do not all reach the window manager; give them again
            // as it is shown, with the best frame known by now.
            if (lastSeenFrame) expected_ = *lastSeenFrame;
            Apply(window_, outer_, expected_);
            timer_.start();
        }
        // The event is only watched; the widget still has to receive it.
        return false;
    }

private:
    void Check() {
        const bool giveUp = ++ticks_ > 100;  // two seconds: a window manager without frames
        const QMargins m = window_->windowHandle() ? window_->windowHandle()->frameMargins() : QMargins();
        // Null margins mean not framed yet, until the time is up; from then on they count as the
        // true frame, and bounds placed for a frame of another size are applied again without one.
        if (m.isNull() && !giveUp) return;
        const FrameExtents seen = FromMargins(m);
        lastSeenFrame = seen;
        if (!(seen == expected_)) Apply(window_, outer_, seen);
        window_->removeEventFilter(this);
        // This runs inside the timer's own signal, so deleting at once would destroy the timer
        // while it is still emitting.
        deleteLater();
        timer_.stop();
    }

    QWidget* window_;
    IntRect outer_;
    FrameExtents expected_;
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace

// Compares the beginning only, so that variants such as wayland-egl count too.
bool ProgramPlacesItsWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Takes the surest source first: the margins of the shown window, then the window manager's
// answer, then the last frame seen. For a hidden window on X11 this can create the native window
// and wait for the answer.
FrameExtents ExpectedFrame(QWidget* w) {
    if (w->isVisible() && w->windowHandle()) {
        const QMargins m = w->windowHandle()->frameMargins();
        if (!m.isNull()) return FromMargins(m);
    }
    if (std::optional<FrameExtents> asked = AskWindowManager(w)) return *asked;
    return lastSeenFrame.value_or(FrameExtents{});
}

std::optional<FrameExtents> FrameOnServer(const QWidget* w) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Unlike winId(), internalWinId() creates nothing and gives 0 when there is no native window.
    const auto win = static_cast<xcb_window_t>(w->internalWinId());
    if (!x11 || !x11->connection() || !win) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const std::vector<uint32_t> v = Cardinals(c, win, Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (v.size() != 4) return std::nullopt;
    return FrameExtents{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                        static_cast<int32_t>(v[3])};
}

// Relies on the frame as Qt knows it, without asking the server.
IntRect OuterBounds(const QWidget* w) {
    const QRect r = w->frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

void PlaceWindow(QWidget* w, const IntRect& outer, const FrameExtents& frame) {
    Apply(w, outer, frame);
    // A former keeper still waiting would put its own older bounds back later, so at most one may
    // remain. Deleting null does nothing.
    delete w->findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly);
    new BoundsKeeper(w, outer, frame);
}

}  // namespace vorinth
