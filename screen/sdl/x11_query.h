// x11_query.h -- questions put to the X server itself, where SDL's answer is not enough.
#pragma once

typedef struct _XDisplay Display;  // NOLINT(bugprone-reserved-identifier): Xlib's own name

namespace screen {

// The window's size as the X server has it. Without a window manager SDL reports a full-screen
// request as granted at once, although the window keeps its size; the server knows better.
// False when the server can't say.
bool window_size_from_server(Display* display, unsigned long window, int& width, int& height);

// Whether a window manager runs that grants full screen: it names a window of its own on the root
// (one that still answers to the name), and lists _NET_WM_STATE_FULLSCREEN among what it supports.
// Without one, a request for full screen is never answered.
bool server_grants_full_screen(Display* display);

// Whether the right Alt key of the current layout is AltGr, the key that types a layout's third
// characters ("@" on a German keyboard), or a second Alt (as on a US keyboard). SDL reports both
// as right Alt. When the server can't tell, AltGr: a lost "@" is worse than a stray "+".
bool server_right_alt_is_altgr(Display* display);

}  // namespace screen
