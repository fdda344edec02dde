// x11_query.cpp -- questions put to the X server itself (see x11_query.h).
#include "screen/sdl/x11_query.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace screen {

namespace {

// The key code of the right Alt key, found by its keyboard name; evdev's code when the server
// names no key.
KeyCode right_alt_key(Display* display) {
    KeyCode code = 108;
    if (XkbDescPtr keyboard = XkbGetKeyboard(display, XkbNamesMask, XkbUseCoreKbd)) {
        if (keyboard->names && keyboard->names->keys)
            for (int k = keyboard->min_key_code; k <= keyboard->max_key_code; ++k)
                if (std::strncmp(keyboard->names->keys[k].name, "RALT", XkbKeyNameLength) == 0) {
                    code = static_cast<KeyCode>(k);
                    break;
                }
        XkbFreeKeyboard(keyboard, XkbAllComponentsMask, True);
    }
    return code;
}

// The 32-bit values of a property of the window, of the given type (windows, atoms); empty where
// there is none or the window is gone (a window manager's name for itself may outlive it).
std::vector<unsigned long> property_values(Display* display, Window window, const char* name, Atom type) {
    std::vector<unsigned long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        actual == type && format == 32 && data) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);  // Xlib's 32-bit items are longs
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool server_grants_full_screen(Display* display) {
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    const std::vector<unsigned long> check = property_values(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.size() != 1) return false;
    // A name left behind by a window manager that has gone is of a window that is gone too: asking
    // it is an error, which must not end the game.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(ignore_error);
    const std::vector<unsigned long> again = property_values(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (again != check) return false;
    const Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const std::vector<unsigned long> supported = property_values(display, root, "_NET_SUPPORTED", XA_ATOM);
    return std::find(supported.begin(), supported.end(), full_screen) != supported.end();
}

bool window_size_from_server(Display* display, unsigned long window, int& width, int& height) {
    XWindowAttributes attributes;
    XSync(display, False);
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    width = attributes.width, height = attributes.height;
    return true;
}

bool server_right_alt_is_altgr(Display* display) {
    if (!display) return true;
    const KeySym sym = XkbKeycodeToKeysym(display, right_alt_key(display), 0, 0);
    return !(sym == XK_Alt_R || sym == XK_Alt_L || sym == XK_Meta_R || sym == XK_Meta_L);
}

}  // namespace screen
