/*
 * Looks up a window by its title and sends it a close request, over an X connection opened and
 * closed within the one call. The request is a client message that the program handles in its own
 * event loop, so a true result means the window was found, not that it has gone. A caller that
 * needs it closed has to wait for that separately.
 */
#include "tests/support/XWindow.h"

#include <X11/Xlib.h>

namespace vesk::test {
namespace {

// The top-level window with this title, or 0.
Window FindWindow(Display* display, const std::string& title) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Only the root's direct children are searched, which is where top-level windows sit when no
    // window manager puts frames around them.
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                found = title == name ? children[i] : 0;
                XFree(name);
            }
        }
        XFree(children);
    }
    return found;
}

}  // namespace

bool CloseXWindow(const std::string& display, const std::string& title) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        return false;
    }
    const Window window = FindWindow(connection, title);
    if (window != 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(connection, window, False, NoEventMask, &event);
        XFlush(connection);
    }
    XCloseDisplay(connection);
    return window != 0;
}

}  // namespace vesk::test
