// Test helper: what the X server holds about a top-level window found by its title (WM_NAME), on
// the display in $DISPLAY; or a close request the way a window manager sends it (WM_DELETE_WINDOW).
//   x11_probe wait TITLE SECONDS    exit 0 once a mapped window with that title exists
//   x11_probe close TITLE           exit 0 once the close request was sent
//   x11_probe frame TITLE           prints the outer bounds "left top width height", frame included
//   x11_probe client TITLE          prints the client area "left top width height"
//   x11_probe names TITLE           prints _NET_WM_NAME, WM_NAME and WM_CLASS, one per line
//   x11_probe children TITLE        prints "depth left top width height" of every mapped window inside
//                                   it, depth first, each place within its parent (native widgets only)
// TITLE may instead be "id:N", the window with X id N (as xdotool prints it), where several share a title.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// WM_NAME in UTF-8, whatever encoding the client gave it (STRING, COMPOUND_TEXT, UTF8_STRING).
std::string WmName(Display* d, Window w) {
    XTextProperty tp{};
    std::string out;
    if (!XGetWMName(d, w, &tp)) return out;
    char** list = nullptr;
    int n = 0;
    if (Xutf8TextPropertyToTextList(d, &tp, &list, &n) >= Success && n > 0 && list) out = list[0];
    if (list) XFreeStringList(list);
    if (tp.value) XFree(tp.value);
    return out;
}

Window FindByTitle(Display* d, Window w, const std::string& title) {
    if (WmName(d, w) == title) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = FindByTitle(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

std::string Property(Display* d, Window w, const char* name, const char* type) {
    Atom actual;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, XInternAtom(d, type, False), &actual,
                           &format, &n, &after, &data) == Success &&
        data) {
        out.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return out;
}

bool FrameExtents(Display* d, Window w, long ext[4]) {
    Atom actual;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ext[0] = ext[1] = ext[2] = ext[3] = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &actual,
                           &format, &n, &after, &data) != Success ||
        !data)
        return false;
    if (n == 4)
        for (int i = 0; i < 4; ++i) ext[i] = reinterpret_cast<long*>(data)[i];
    XFree(data);
    return n == 4;
}

void PrintChildren(Display* d, Window w, int depth) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        std::printf("%d %d %d %d %d\n", depth, a.x, a.y, a.width, a.height);
        PrintChildren(d, children[i], depth + 1);
    }
    if (children) XFree(children);
}

// Windows come and go while the tree is walked (a program starting, a tooltip); a window gone
// between listing and reading is simply not the one looked for, not a reason to exit.
int IgnoreGoneWindows(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: x11_probe wait|close TITLE [SECONDS]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreGoneWindows);
    const std::string action = argv[1], title = argv[2];
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window w = 0;
    if (title.starts_with("id:")) w = std::stoul(title.substr(3));
    while (!w && !(w = FindByTitle(d, DefaultRootWindow(d), title)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!w) {
        std::fprintf(stderr, "no window titled %s\n", title.c_str());
        return 1;
    }
    if (action == "frame" || action == "client") {
        XWindowAttributes a;
        XGetWindowAttributes(d, w, &a);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        long e[4];  // left, right, top, bottom
        if (action == "frame" && !FrameExtents(d, w, e)) {
            std::fprintf(stderr, "no _NET_FRAME_EXTENTS on %s\n", title.c_str());
            return 1;
        }
        if (action == "client") e[0] = e[1] = e[2] = e[3] = 0;
        std::printf("%ld %ld %ld %ld\n", x - e[0], y - e[2], a.width + e[0] + e[1], a.height + e[2] + e[3]);
    }
    if (action == "names") {
        std::string cls = Property(d, w, "WM_CLASS", "STRING");
        while (!cls.empty() && cls.back() == '\0') cls.pop_back();
        for (char& c : cls)
            if (c == '\0') c = ' ';
        std::printf("%s\n%s\n%s\n", Property(d, w, "_NET_WM_NAME", "UTF8_STRING").c_str(), WmName(d, w).c_str(),
                    cls.c_str());
    }
    if (action == "children") PrintChildren(d, w, 1);
    if (action == "close") {
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return 0;
}
