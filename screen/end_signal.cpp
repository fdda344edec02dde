// end_signal.cpp -- ending the program on a signal, from the game thread (see end_signal.h).
#include "screen/end_signal.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace screen {

std::atomic<bool> g_end_requested{false};

namespace {

extern "C" void on_end_signal(int) { g_end_requested.store(true); }

}  // namespace

void install_end_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

void end_if_requested() {
    // The game thread ends the program itself, so that the exit action can stop the display's
    // thread and give the display back; exit code 0 as for Escape on the title screen.
    if (g_end_requested.load(std::memory_order_relaxed)) std::exit(0);
}

}  // namespace screen
