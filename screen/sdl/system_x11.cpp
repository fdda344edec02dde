// system_x11.cpp -- the SDL backend's questions on Linux, put to the kernel and the X server.
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>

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

// What the display's thread waits on: the X server's connection, and a counter the game writes to.
Display* wait_display = nullptr;
int wake_fd = -1;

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

bool start_event_wait(SDL_Window* window) {
    unsigned long id = 0;
    if (!x11_window(window, wait_display, id)) return false;
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wake_fd >= 0;
}

void wait_for_events(int timeout_ms) {
    // Events that came in with a reply (the wait after each picture reads them) are off the socket
    // already and would not wake the poll.
    if (XEventsQueued(wait_display, QueuedAfterFlush) > 0) return;
    pollfd fds[2] = {{ConnectionNumber(wait_display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) > 0 && (fds[1].revents & POLLIN)) {
        uint64_t count = 0;
        (void)!read(wake_fd, &count, sizeof count);
    }
}

void wake_event_wait() {
    const uint64_t one = 1;
    (void)!write(wake_fd, &one, sizeof one);
}

void stop_event_wait() {
    if (wake_fd >= 0) close(wake_fd);
    wake_fd = -1;
    wait_display = nullptr;
}

}  // namespace screen
