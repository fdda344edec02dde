// x11_query.cpp -- questions put to the X server itself (see x11_query.h).
#include "screen/sdl/x11_query.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstring>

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

}  // namespace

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
