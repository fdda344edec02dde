// end_signal.h -- ending the program on a signal, from the game thread.
#pragma once

#include <atomic>

namespace screen {

// Set from a signal handler: SIGINT, SIGTERM and SIGHUP end the program as Escape on the title does.
extern std::atomic<bool> g_end_requested;
// Makes SIGINT, SIGTERM and SIGHUP set g_end_requested.
void install_end_signal_handlers();
// Ends the program (exit code 0) when a signal asked for it; called where the game thread waits.
void end_if_requested();

}  // namespace screen
