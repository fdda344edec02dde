// end_signal_posix.cpp -- SIGINT, SIGTERM and SIGHUP end the program as Escape on the title does.
#include <csignal>
#include <initializer_list>

#include "screen/end_signal.h"

namespace screen {

namespace {

extern "C" void on_end_signal(int) { g_end_requested.store(true); }

}  // namespace

void install_end_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace screen
