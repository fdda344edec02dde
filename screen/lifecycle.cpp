// lifecycle.cpp -- opening and closing the screen, and ending the program on a signal.
#include <csignal>
#include <cstdlib>

#include "screen/lifecycle.h"

#include "screen/backends.h"
#include "screen/state.h"

namespace screen {

std::atomic<bool> g_end_requested{false};

namespace {

extern "C" void on_end_signal(int) { g_end_requested.store(true); }

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

void close_at_exit() { close_screen(); }

}  // namespace

void end_if_requested() {
    // The game thread ends the program itself, so that the exit action can stop the display's
    // thread and give the display back; exit code 0 as for Escape on the title screen.
    if (g_end_requested.load(std::memory_order_relaxed)) std::exit(0);
}

const Backend* open_backend() {
    std::lock_guard guard(g_screen.lock);
    return g_screen.backend;
}

bool open_with_backend(const Backend* backend, bool has_surface, bool full_screen) {
    static bool exit_action_registered = false;
    close_screen();
    {
        std::lock_guard guard(g_screen.lock);
        g_screen.pixels.fill(COLOR_BLACK);
        g_screen.has_surface = has_surface;
        g_screen.console = Console{};
        g_screen.console.chars.fill(' ');
        g_screen.keys = KeyQueue{};
        // The position survives a reopen; wheel and buttons start afresh, the focus is ours.
        g_screen.mouse.wheel = 0, g_screen.mouse.buttons = 0;
        g_screen.mouse.focus = true, g_screen.mouse.pointer_inside = true;
        mark_all_rows_locked();
    }
    if (!backend->open(full_screen)) {
        std::lock_guard guard(g_screen.lock);
        g_screen.has_surface = false;
        return false;
    }
    {
        std::lock_guard guard(g_screen.lock);
        g_screen.backend = backend;
    }
    if (!exit_action_registered) {
        exit_action_registered = true;
        install_signal_handlers();
        std::atexit(close_at_exit);
    }
    return true;
}

void close_screen() {
    const Backend* backend;
    {
        std::lock_guard guard(g_screen.lock);
        backend = g_screen.backend;
        g_screen.backend = nullptr;
        g_screen.has_surface = false;
    }
    if (backend) backend->close();
}

}  // namespace screen
