// end_signal.h -- ending the program when the system asks (a signal, a console's Ctrl+C), from the
// game thread.
#pragma once

#include <atomic>

namespace screen {

// Set from a signal handler: SIGINT, SIGTERM and SIGHUP end the program as Escape on the title does;
// on Windows Ctrl+C, Ctrl+Break and closing the console the game was started from.
extern std::atomic<bool> g_end_requested;
// Makes those requests set g_end_requested; one file per platform.
void install_end_signal_handlers();
// Ends the program (exit code 0) when a signal asked for it; called where the game thread waits.
void end_if_requested();

}  // namespace screen
