// wayland_query.h -- questions put to the Wayland compositor itself, before SDL is let near it.
#pragma once

namespace screen {

// Whether the compositor named by WAYLAND_DISPLAY can be reached and offers a seat (the keyboard
// and pointer of a session) that SDL 2.26's Wayland driver can take. That driver crashes in its
// start-up on a compositor without one (a headless one with no input devices), where a game
// without input couldn't be played anyway, and at the first modifier keys of a seat's keyboard
// that has sent no keymap.
bool wayland_seat_usable();

// Whether a plugin of libdecor is installed: on a compositor that leaves a window's title bar and
// borders to the program (Weston, GNOME's mutter), libdecor draws them through one. Without any,
// it says so on standard error at every start and draws nothing.
bool decoration_plugin_installed();

}  // namespace screen
