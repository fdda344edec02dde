// system_x11.cpp -- the SDL backend's questions on Linux, put to the kernel and the X server.
#include <SDL_syswm.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "screen/sdl/system.h"
#include "screen/sdl/x11_query.h"

namespace screen {

namespace {

// The X server's connection and the window's id, when the window is on X11.
bool x11_window(SDL_Window* window, Display*& display, unsigned long& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

}  // namespace

bool choose_video_driver() {
    auto set = [](const char* name) {
        const char* value = SDL_getenv(name);
        return value && *value;
    };
    // The player's own choice stands.
    if (set("SDL_VIDEODRIVER")) return true;
    // A Wayland session names its display; SDL then finds it, or X11 beside it.
    if (set("WAYLAND_DISPLAY")) return true;
    if (!set("DISPLAY")) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
}

void use_fine_timer() {
    // The kernel's default timer slack of 50 us would add to every one of the game thread's
    // sleeps; the slack belongs to the thread that calls this.
    prctl(PR_SET_TIMERSLACK, 1UL);
}

std::string program_name() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name = length > 0 ? std::string(path, static_cast<size_t>(length)) : "morvaltrek";
    name = name.substr(name.find_last_of('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// On X11 SDL reports the size it asked for at once, whether or not a window manager granted it,
// so the X server is asked itself.
bool real_window_size(SDL_Window* window, int& width, int& height) {
    Display* display = nullptr;
    unsigned long id = 0;
    return x11_window(window, display, id) && window_size_from_server(display, id, width, height);
}

bool right_alt_is_altgr(SDL_Window* window) {
    Display* display = nullptr;
    unsigned long id = 0;
    return right_alt_is_altgr(x11_window(window, display, id) ? display : nullptr);
}

}  // namespace screen
