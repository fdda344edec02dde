// backend.h -- what a backend provides: the contract between the portable screen and a display.
//
// A backend brings a display up and down, paces the game thread and feeds input into the screen
// record (record.h), following the rules of mouse.h. The surface, console and keys are the
// portable code's; a backend only shows them. The backends live in folders of their own: sdl/,
// terminal/, web/ and headless/.
#pragma once

namespace screen {

struct Backend {
    bool (*open)(bool full_screen);  // without the lock; true once the display shows the surface
    void (*close)();                 // without the lock; gives the display back
    void (*sleep)(int ms);           // sleeps the game thread (the tests' screen only pretends)
    void (*pace)(int ms);            // one round of a paced loop (pace_ms); the tests' screen pretends
    void (*before_poll)();           // at the start of every poll_key, or null: tests script keys here
    void (*key_wait)();              // one round of wait_key while no key has come: a short sleep, or a
                                     // test's hook that presses the key the game waits for
};

}  // namespace screen
