// system_x11.cpp -- the SDL backend's questions on Linux, put to the kernel and the X server.
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "screen/sdl/system.h"
#include "screen/sdl/wayland_query.h"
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

// The window surface as the X server's image, with what putting it needs; made again when SDL
// makes the surface anew (a new size).
struct SurfaceImage {
    Display* display = nullptr;
    unsigned long window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    const void* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
    bool unusable = false;  // the X server can't take the surface's pixels as they are
};

SurfaceImage surface_image;

void release_image() {
    if (surface_image.image) {
        surface_image.image->data = nullptr;  // the pixels are SDL's
        XDestroyImage(surface_image.image);
    }
    surface_image.image = nullptr;
}

bool image_of(SDL_Window* window, SDL_Surface* surface) {
    SurfaceImage& s = surface_image;
    if (s.image && s.pixels == surface->pixels && s.width == surface->w && s.height == surface->h &&
        s.pitch == surface->pitch)
        return true;
    release_image();
    if (!s.gc) {
        if (!x11_window(window, s.display, s.window)) return false;
        XGCValues values{};
        values.graphics_exposures = False;
        s.gc = XCreateGC(s.display, s.window, GCGraphicsExposures, &values);
        if (!s.gc) return false;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(s.display, s.window, &attributes)) return false;
    s.image = XCreateImage(s.display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                           static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                           static_cast<unsigned>(surface->h), 32, surface->pitch);
    // SDL made the surface for the window's visual; anything else is left to SDL.
    if (!s.image || s.image->bits_per_pixel != surface->format->BitsPerPixel) {
        release_image();
        s.unusable = true;
        return false;
    }
    s.image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    s.pixels = surface->pixels, s.width = surface->w, s.height = surface->h, s.pitch = surface->pitch;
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
    // Without a plugin to draw them, no window decorations either way: SDL leaves libdecor out, and
    // standard error stays the game's.
    if (!decoration_plugin_installed()) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // The player's own choice stands, unless it is a Wayland compositor SDL would crash on.
    if (set("SDL_VIDEODRIVER"))
        return std::strcmp(SDL_getenv("SDL_VIDEODRIVER"), "wayland") != 0 || wayland_seat_usable();
    // A Wayland session names its display; SDL then finds it, or X11 beside it. A compositor
    // without a seat, or whose keyboard has no keymap, is left to X11 where there is one, else to
    // the terminal.
    if (set("WAYLAND_DISPLAY") && wayland_seat_usable()) return true;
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

// Without a window manager SDL reports a full-screen request granted, and nothing ever grants it.
// On Wayland the compositor always answers.
std::chrono::milliseconds full_screen_patience(SDL_Window* window) {
    Display* display = nullptr;
    unsigned long id = 0;
    if (x11_window(window, display, id) && !server_grants_full_screen(display)) return std::chrono::seconds(1);
    return std::chrono::seconds(10);
}

// A window manager or compositor settles the full-screen request in order with its placement of
// the new window, and SDL keeps its last answer.
void show_new_window(SDL_Window* window, bool) { SDL_ShowWindow(window); }

// X keeps nothing for a full-screen window that outlasts it.
void let_go_of_full_screen() {}

bool ask_right_alt_is_altgr(SDL_Window* window) {
    Display* display = nullptr;
    unsigned long id = 0;
    return server_right_alt_is_altgr(x11_window(window, display, id) ? display : nullptr);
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

// SDL's update on X11 waits for the X server after every picture (XSync): a second wakeup of the
// display's thread for each of its passes, a hundred a second while the line runs. The pixels are
// put from the window surface here instead, with the requests only sent on their way: the X
// server takes them in order, and the next pass's requests follow these.
bool put_window_rects(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects, int count) {
    if (surface_image.unusable || !image_of(window, surface)) return false;
    for (int i = 0; i < count; ++i)
        XPutImage(surface_image.display, surface_image.window, surface_image.gc, surface_image.image, rects[i].x,
                  rects[i].y, rects[i].x, rects[i].y, static_cast<unsigned>(rects[i].w),
                  static_cast<unsigned>(rects[i].h));
    XFlush(surface_image.display);
    return true;
}

void stop_window_rects() {
    release_image();
    if (surface_image.gc) XFreeGC(surface_image.display, surface_image.gc);
    surface_image = SurfaceImage{};
}

}  // namespace screen
