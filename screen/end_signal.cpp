// end_signal.cpp -- ending the program when the system asks, from the game thread (see end_signal.h).
//
// How the system asks is the platform's: end_signal_posix.cpp (signals) and end_signal_windows.cpp
// (the console's Ctrl+C and close), one file per platform.
#include "screen/end_signal.h"

#include <cstdlib>

namespace screen {

std::atomic<bool> g_end_requested{false};

void end_if_requested() {
    // The game thread ends the program itself, so that the exit action can stop the display's
    // thread and give the display back; exit code 0 as for Escape on the title screen.
    if (g_end_requested.load(std::memory_order_relaxed)) std::exit(0);
}

}  // namespace screen
