// Test helper: waits for a top-level window by title, or asks it to close the way a window
// manager does (WM_DELETE_WINDOW), on the X display in $DISPLAY.
//   x11_probe wait TITLE SECONDS    exit 0 once a mapped window with that title exists
//   x11_probe close TITLE           exit 0 once the close request was sent
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

Window FindByTitle(Display* d, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        XWindowAttributes a;
        if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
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
    const std::string action = argv[1], title = argv[2];
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window w = 0;
    while (!(w = FindByTitle(d, DefaultRootWindow(d), title)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!w) {
        std::fprintf(stderr, "no window titled %s\n", title.c_str());
        return 1;
    }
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
