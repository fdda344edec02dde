// backends.h -- what a backend provides, and the backends there are: SDL, the terminal, the
// browser's canvas, the tests'.
//
// A backend brings a display up and down, paces the game thread and feeds input into the screen
// record (state.h), following the rules of input.h. The surface, console and keys are the
// portable code's; a backend only shows them.
#pragma once

#include "screen/state.h"

namespace screen {

struct Backend {
    bool (*open)(bool full_screen);  // without the lock; true once the display shows the surface
    void (*close)();                 // without the lock; gives the display back
    void (*sleep)(int ms);           // sleeps the game thread (the tests' screen only pretends)
    void (*pace)(int ms);            // one round of a paced loop (pace_ms); the tests' screen pretends
    void (*before_poll)();           // at the start of every poll_key, or null: tests script keys here
};

// The display's thread on SDL2: full screen first when asked, else a window.
const Backend& sdl_backend();
// Text in the terminal and keys from standard input, for when no display can be had.
const Backend& terminal_backend();
// The page's canvas in a browser, paced by yielding to the browser.
const Backend& web_backend();
// sleep_ms and pace_ms against the real clock, for the backends that really sleep.
void sleep_by_clock(int ms);
void pace_by_clock(int ms);

// Opens the screen on a backend: a fresh surface, console and key queue, the mouse's position
// kept. open_screen picks SDL or the terminal on the desktop, the canvas in a browser; the tests
// pick their own.
bool open_with_backend(const Backend* backend, bool has_surface, bool full_screen);
// The backend the screen is open on, or null when it is closed.
const Backend* open_backend();

}  // namespace screen
