// open_close.cpp -- opening the screen on a backend and closing it again (see open_close.h).
#include "screen/open_close.h"

#include <cstdlib>

#include "screen/end_signal.h"
#include "screen/no_display.h"
#include "screen/record.h"
#include "screen/screen.h"
// The backends this build has, as screen/CMakeLists.txt picks their folders for the platform.
#ifdef __EMSCRIPTEN__
#include "screen/web/display.h"
#else
#include "screen/sdl/display.h"
#include "screen/terminal/display.h"
#endif

namespace screen {

namespace {

void close_at_exit() { close_screen(); }

// The backend that shows the surface, and the one the game carries on in as text where that can't
// open: the terminal, or on Windows the console the game was started from; none in a browser.
#ifdef __EMSCRIPTEN__
const Backend& display_backend() { return web_backend(); }
const Backend* text_backend() { return nullptr; }
#else
const Backend& display_backend() { return sdl_backend(); }
const Backend* text_backend() { return &terminal_backend(); }
#endif

}  // namespace

bool open_screen(int width, int height, int bits_per_pixel, bool full_screen) {
    if (width != kWidth || height != kHeight || bits_per_pixel != 8) return false;
    if (open_with_backend(&display_backend(), true, full_screen)) return true;
    const Backend* text = text_backend();
    if (!text) return false;
    say_playing_in_terminal();
    if (!open_with_backend(text, false, false)) no_screen_at_all();
    return false;
}

const Backend* current_backend() {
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
        install_end_signal_handlers();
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
