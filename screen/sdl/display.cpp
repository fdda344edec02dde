// display.cpp -- the display's thread on SDL2: the window, the presentation and the events.
//
// This thread alone calls SDL. About every 10 ms it takes the rows the game changed, turns them
// into the window surface's pixels and shows just those rows; between passes it queues keys and
// keeps the mouse state. While the game changes nothing it rests until a change or an event. The window surface path is
// used rather than a renderer: without a GPU a renderer means software OpenGL at about 2 ms a pass, the surface path a
// small fraction of that. A window surface of 32 bits with 8-bit channels takes the picture straight in. Any other
// depth (16 bits on some VNC and remote desktops) gets the picture in 32 bits first and the changed rows converted into
// its own format. The video drivers that keep no framebuffer for a window (Wayland, KMSDRM) get a renderer with a
// streaming texture instead; only when none of these shows the picture does the window fail.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "screen/sdl/display.h"

#include "screen/mouse.h"
#include "screen/pacing.h"
#include "screen/palette.h"
#include "screen/picture.h"
#include "screen/record.h"
#include "screen/sdl/keys.h"
#include "screen/sdl/system.h"
#include "screen/sdl/window_icon.h"

namespace screen {

namespace {

using Clock = PaceClock;
constexpr auto kPassInterval = std::chrono::milliseconds(10);
// After this many passes with nothing to show (a tenth of a second) the display's thread rests.
constexpr int kQuietPassesToRest = 10;
// A resting display still looks at the window system this often (ms), for SDL's own upkeep and
// should a wakeup ever be missed.
constexpr int kRestWait = 250;

struct SdlDisplay {
    bool want_full_screen = true;
    std::thread thread;
    std::mutex start_lock;
    std::condition_variable start_changed;
    int start_result = 0;  // 0 still starting, 1 up, -1 failed
    std::atomic<bool> stopping{false};
    // Whether the display's thread rests until the game or the window system wakes it; under the
    // screen lock.
    bool resting = false;

    // From here on, the display's thread only.
    SDL_Window* window = nullptr;
    bool full_screen = false;
    Picture picture;
    bool repaint_all = true;  // configure the picture anew and show every row
    // The picture in 32 bits, where it can't be drawn straight into the window surface.
    SDL_Surface* staging = nullptr;
    // Set only where the video driver gives the window no surface.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Output pixels per unit of the window's coordinates; a renderer may have more of them.
    double output_per_unit_x = 1, output_per_unit_y = 1;
    bool right_alt_is_altgr = true;
    // The modifiers held at the latest key press. A press's text follows it as an event of its
    // own, by which time the modifiers may have been let go: SDL_GetModState() would be too late.
    Uint16 press_mod = KMOD_NONE;
    Uint32 enter_pressed_at = 0;  // SDL's time of the latest press of Enter, repeats too
    std::vector<Rect> drawn_rects;
    std::vector<SDL_Rect> rects;
};

SdlDisplay sdl;

// The window's size as the display has it: the window system's own answer where SDL's may be wrong.
void real_size(int& w, int& h) {
    if (!real_window_size(sdl.window, w, h)) SDL_GetWindowSize(sdl.window, &w, &h);
}

// Waits until the window manager has given the window the size asked for.
bool wait_for_size(int width, int height, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        SDL_PumpEvents();
        int w = 0, h = 0;
        real_size(w, h);
        if (w == width && h == height) return true;
        if (Clock::now() >= deadline) return false;
        SDL_Delay(5);
    }
}

void enter_window() {
    SDL_SetWindowFullscreen(sdl.window, 0);
    SDL_SetWindowSize(sdl.window, kWidth, kHeight);
    SDL_SetWindowPosition(sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    wait_for_size(kWidth, kHeight, std::chrono::milliseconds(500));
    let_go_of_full_screen();
    sdl.full_screen = false;
    sdl.repaint_all = true;
}

// A desktop-sized full-screen window, never a mode change: a crash can't leave the desktop at
// 800 x 600. Without a window manager SDL reports success but the window keeps its size, so the
// size is checked before full screen counts as had. When it can't be had, the 800 x 600 window
// takes its place: the one fallback, so callers need none of their own.
void enter_full_screen() {
    SDL_DisplayMode desktop;
    const int index = SDL_GetWindowDisplayIndex(sdl.window);
    if (index < 0 || SDL_GetDesktopDisplayMode(index, &desktop) != 0 ||
        SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0 ||
        !wait_for_size(desktop.w, desktop.h, full_screen_patience(sdl.window))) {
        enter_window();
        return;
    }
    sdl.full_screen = true;
    sdl.repaint_all = true;
}

void switch_presentation() {
    if (sdl.full_screen) enter_window();
    else enter_full_screen();
}

// Where a pointer at (wx, wy) in the window's coordinates lies on the surface.
PointerSpot spot_of(int wx, int wy) {
    return pointer_spot(sdl.picture, static_cast<int>(std::floor(wx * sdl.output_per_unit_x)),
                        static_cast<int>(std::floor(wy * sdl.output_per_unit_y)), sdl.full_screen);
}

// Whether the pointer lies over the screen now. The window hears of the pointer only as it moves,
// and it may lie anywhere when the window appears, changes its size or is entered, so the system
// is asked where it is.
bool pointer_over_screen() {
    if (sdl.full_screen) return true;
    int px = 0, py = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&px, &py);
    SDL_GetWindowPosition(sdl.window, &wx, &wy);
    return spot_of(px - wx, py - wy).on_screen;
}

// A pointer movement. In a window, while a button is held, SDL goes on reporting the pointer
// beyond the window's edge; there, as over the black border of a larger window, it is off the
// screen and readings fail until it is back. Its last place on the screen stays.
void pointer_moved(int wx, int wy) {
    if (sdl.picture.width() <= 0) return;  // nothing shown yet
    const PointerSpot spot = spot_of(wx, wy);
    std::lock_guard guard(g_screen.lock);
    pointer_moved_locked(spot);
}

int32_t button_bit(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        case SDL_BUTTON_X1: return 8;
        case SDL_BUTTON_X2: return 16;
        default: return 0;
    }
}

void handle_window_event(const SDL_WindowEvent& e) {
    switch (e.event) {
        // The display's own flag, the display thread's alone: no lock for it.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: sdl.repaint_all = true; return;
        case SDL_WINDOWEVENT_FOCUS_GAINED: sdl.repaint_all = true; break;
        default: break;
    }
    // Asked before the lock is taken: it is a round trip to the display.
    const bool over_screen = e.event == SDL_WINDOWEVENT_ENTER && pointer_over_screen();
    std::lock_guard guard(g_screen.lock);
    switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: focus_changed_locked(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focus_changed_locked(false); break;
        // Where the pointer entered is asked anew; it may not have moved since.
        case SDL_WINDOWEVENT_ENTER: pointer_over_screen_locked(over_screen); break;
        case SDL_WINDOWEVENT_LEAVE: pointer_over_screen_locked(sdl.full_screen); break;
        case SDL_WINDOWEVENT_CLOSE: queue_key_locked(kCloseRequest); break;
        default: break;
    }
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: {  // a close request from the system; it never ends the game by itself
            std::lock_guard guard(g_screen.lock);
            queue_key_locked(kCloseRequest);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED && !sdl.full_screen) {
                enter_full_screen();
            } else {
                handle_window_event(e.window);
            }
            break;
        case SDL_KEYDOWN: {
            sdl.press_mod = e.key.keysym.mod;
            const bool display_switch = is_display_switch(e.key, sdl.enter_pressed_at);
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                sdl.enter_pressed_at = e.key.timestamp;
            if (display_switch) {
                switch_presentation();
                break;
            }
            if (const uint16_t key = key_from_press(e.key)) {
                std::lock_guard guard(g_screen.lock);
                queue_key_locked(key);
            }
            break;
        }
        case SDL_KEYMAPCHANGED: sdl.right_alt_is_altgr = ask_right_alt_is_altgr(sdl.window); break;
        case SDL_TEXTINPUT: {
            const std::vector<uint16_t> keys = keys_from_text(e.text.text, sdl.press_mod, sdl.right_alt_is_altgr);
            std::lock_guard guard(g_screen.lock);
            for (uint16_t key : keys) queue_key_locked(key);
            break;
        }
        case SDL_MOUSEMOTION: pointer_moved(e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            std::lock_guard guard(g_screen.lock);
            button_changed_locked(button_bit(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_RENDER_TARGETS_RESET: sdl.repaint_all = true; break;
        case SDL_RENDER_DEVICE_RESET:  // the renderer lost its textures: a new one, every row again
            if (sdl.texture) SDL_DestroyTexture(sdl.texture);
            sdl.texture = nullptr;
            sdl.repaint_all = true;
            break;
        case SDL_MOUSEWHEEL: {
            // One step per event, whatever its size; a horizontal wheel does not count.
            int turn = e.wheel.y > 0 ? 1 : e.wheel.y < 0 ? -1 : 0;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) turn = -turn;
            if (turn == 0) break;
            std::lock_guard guard(g_screen.lock);
            wheel_turned_locked(turn);
            break;
        }
        default: break;
    }
}

// 32-bit pixels whose channels are whole bytes, as the picture makes them: drawn into directly.
bool takes_picture_pixels(const SDL_PixelFormat* f) {
    auto byte = [](Uint32 mask) {
        return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
    };
    return f->BytesPerPixel == 4 && byte(f->Rmask) && byte(f->Gmask) && byte(f->Bmask);
}

// The picture's own 32 bits at the output's size, for the converted and the rendered paths. A new
// one starts with every row shown again.
SDL_Surface* staging_of_size(int w, int h) {
    if (sdl.staging && sdl.staging->w == w && sdl.staging->h == h) return sdl.staging;
    SDL_FreeSurface(sdl.staging);
    sdl.staging = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    sdl.repaint_all = true;
    return sdl.staging;
}

bool texture_of_size(int w, int h) {
    int tw = 0, th = 0;
    if (sdl.texture && SDL_QueryTexture(sdl.texture, nullptr, nullptr, &tw, &th) == 0 && tw == w && th == h)
        return true;
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    sdl.repaint_all = true;
    return sdl.texture != nullptr;
}

// Where this pass draws the picture: the window surface itself, or the staging pixels. Null when
// there is nowhere to draw.
SDL_Surface* canvas(SDL_Surface*& window_surface) {
    window_surface = nullptr;
    if (sdl.renderer) {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(sdl.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
        SDL_Surface* staging = staging_of_size(w, h);
        return staging && texture_of_size(w, h) ? staging : nullptr;
    }
    window_surface = SDL_GetWindowSurface(sdl.window);
    if (!window_surface) return nullptr;
    if (takes_picture_pixels(window_surface->format)) return window_surface;
    return staging_of_size(window_surface->w, window_surface->h);
}

// Puts the region just drawn into the canvas on the display: only its rectangles.
bool show_region(SDL_Surface* window_surface, SDL_Surface* drawn) {
    if (sdl.renderer) {
        for (const Rect& r : sdl.drawn_rects) {
            const SDL_Rect region{r.x, r.y, r.w, r.h};
            const Uint8* first = static_cast<Uint8*>(drawn->pixels) + r.y * drawn->pitch + r.x * 4;
            if (SDL_UpdateTexture(sdl.texture, &region, first, drawn->pitch) != 0) return false;
        }
        // The renderer's frame is undefined after it is shown, so every frame is copied whole.
        if (SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr) != 0) return false;
        SDL_RenderPresent(sdl.renderer);
        return true;
    }
    sdl.rects.clear();
    for (const Rect& r : sdl.drawn_rects) sdl.rects.push_back({r.x, r.y, r.w, r.h});
    if (drawn != window_surface)
        for (const SDL_Rect& region : sdl.rects) {
            SDL_Rect to = region;  // SDL_BlitSurface writes the clipped rectangle back
            SDL_Rect from = region;
            if (SDL_BlitSurface(drawn, &from, window_surface, &to) != 0) return false;
        }
    const int count = static_cast<int>(sdl.rects.size());
    return put_window_rects(sdl.window, window_surface, sdl.rects.data(), count) ||
           SDL_UpdateWindowSurfaceRects(sdl.window, sdl.rects.data(), count) == 0;
}

// One presentation pass. False when the picture could not be shown; the next pass then shows
// every row again.
bool present() {
    SDL_Surface* window_surface = nullptr;
    SDL_Surface* drawn = canvas(window_surface);
    if (!drawn) {
        sdl.repaint_all = true;
        return false;
    }
    // The palette never changes, so mapping it and laying out the picture need no lock: only the
    // copy of the surface's rows does.
    const bool configured = sdl.repaint_all;
    if (configured) {
        uint32_t colour_of[256];
        for (int i = 0; i < 256; ++i)
            colour_of[i] =
                SDL_MapRGB(drawn->format, (kPalette[i] >> 16) & 0xFF, (kPalette[i] >> 8) & 0xFF, kPalette[i] & 0xFF);
        sdl.picture.configure(drawn->w, drawn->h, colour_of);
    }
    {
        std::lock_guard guard(g_screen.lock);
        // Full screen without the focus copies nothing; the game keeps drawing into the surface.
        if (sdl.full_screen && !g_screen.mouse.focus) return true;
        take_changed_rows_locked(sdl.picture, configured);
    }
    if (configured) {
        sdl.repaint_all = false;
        // A renderer may count more pixels than the window has units (a high-density display).
        int ww = 0, wh = 0;
        SDL_GetWindowSize(sdl.window, &ww, &wh);
        sdl.output_per_unit_x = sdl.renderer && ww > 0 ? double(drawn->w) / ww : 1.0;
        sdl.output_per_unit_y = sdl.renderer && wh > 0 ? double(drawn->h) / wh : 1.0;
        // The window may have appeared, or changed its size, under a pointer that has not moved.
        const bool over_screen = pointer_over_screen();
        std::lock_guard guard(g_screen.lock);
        pointer_over_screen_locked(over_screen);
    }
    sdl.picture.draw(static_cast<uint32_t*>(drawn->pixels), drawn->pitch / 4, sdl.drawn_rects);
    if (sdl.drawn_rects.empty()) return true;
    if (show_region(window_surface, drawn)) return true;
    sdl.repaint_all = true;
    return false;
}

bool start_sdl() {
    // SDL would turn SIGINT and SIGTERM into quit events, which here are close requests; the
    // program's own handlers end it instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // On Windows: the display's real pixels, so that full screen is sharp rather than stretched by
    // the system at a scale of 125 or 150 % (the program's manifest says so too). Elsewhere unused.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (!choose_video_driver()) return false;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();  // a start that failed half way gives back what it took
        return false;
    }
    // With no display SDL falls back to drivers that show nothing; the terminal does better.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        SDL_Quit();
        return false;
    }
    // Made hidden, then shown as the system best shows a new window (show_new_window).
    sdl.window = SDL_CreateWindow(program_name().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                  kHeight, SDL_WINDOW_HIDDEN);
    if (!sdl.window) {
        SDL_Quit();
        return false;
    }
    set_window_icon(sdl.window);
    show_new_window(sdl.window, sdl.want_full_screen);
    if (sdl.want_full_screen) enter_full_screen();
    else enter_window();
    // Only X11 and Windows keep a framebuffer for a window. Asked for a window surface, another
    // driver would make SDL's stand-in, which the hint above turns off, and Wayland's crashes
    // then (SDL 2.26): there a renderer shows the picture, and is never asked for a surface.
    const bool own_framebuffer = driver == "x11" || driver == "windows";
    if (!(own_framebuffer && SDL_GetWindowSurface(sdl.window)) &&
        !(sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0))) {
        SDL_DestroyWindow(sdl.window);
        sdl.window = nullptr;
        SDL_Quit();
        return false;
    }
    // The title's sweep wakes once per refresh of the display it is shown on.
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(sdl.window);
    set_frame_rate(display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
    SDL_DisableScreenSaver();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StartTextInput();
    sdl.right_alt_is_altgr = ask_right_alt_is_altgr(sdl.window);
    return true;
}

void stop_sdl() {
    stop_window_rects();
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
    SDL_FreeSurface(sdl.staging);
    sdl.texture = nullptr, sdl.renderer = nullptr, sdl.staging = nullptr;
    SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    SDL_EnableScreenSaver();
    SDL_Quit();
}

void display_thread() {
    // open_screen returns once the surface is on the display, and fails when it can't be shown.
    bool up = start_sdl();
    if (up && !present()) {
        stop_sdl();
        up = false;
    }
    {
        std::lock_guard guard(sdl.start_lock);
        sdl.start_result = up ? 1 : -1;
    }
    sdl.start_changed.notify_all();
    if (!up) return;
    const bool event_wait = start_event_wait(sdl.window);
    auto next_pass = Clock::now();
    int quiet_passes = 0;  // passes in a row that found nothing to show
    while (!sdl.stopping.load()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle_event(event);
        sdl.drawn_rects.clear();
        const bool quiet = present() && sdl.drawn_rects.empty();
        quiet_passes = quiet ? quiet_passes + 1 : 0;
        // A game at rest (a prompt waiting for a key) changes nothing: then this thread sleeps
        // until the game changes the picture and pauses, or an event comes, rather than waking a
        // hundred times a second for nothing. A running game keeps the passes on their timer.
        if (event_wait && quiet_passes >= kQuietPassesToRest) {
            bool rest = false;
            {
                std::lock_guard guard(g_screen.lock);
                rest = sdl.resting = !g_screen.any_row_changed;
            }
            if (rest) wait_for_events(kRestWait);
            std::lock_guard guard(g_screen.lock);
            sdl.resting = false;
        }
        // Still no more than a pass every 10 ms, however fast events come.
        aim_next_round(next_pass, kPassInterval, Clock::now());
        std::this_thread::sleep_until(next_pass);
    }
    if (event_wait) stop_event_wait();
    stop_sdl();
}

// The game thread pauses: if it changed the picture while the display's thread rests, that thread
// is woken for a pass, so the change is shown at once.
void ask_for_pass() {
    bool wake = false;
    {
        std::lock_guard guard(g_screen.lock);
        wake = sdl.resting && g_screen.any_row_changed;
        if (wake) sdl.resting = false;
    }
    if (wake) wake_event_wait();
}

void sdl_sleep(int ms) {
    ask_for_pass();
    sleep_by_clock(ms);
}

void sdl_pace(int ms) {
    ask_for_pass();
    pace_by_clock(ms);
}

void sdl_key_wait() {
    ask_for_pass();
    key_wait_by_clock();
}

bool sdl_open(bool full_screen) {
    sdl.want_full_screen = full_screen;
    // The game thread paces the line with 10 ms sleeps: they must end on time.
    use_fine_timer();
    sdl.stopping = false;
    sdl.start_result = 0;
    sdl.repaint_all = true;
    sdl.thread = std::thread(display_thread);
    std::unique_lock lock(sdl.start_lock);
    sdl.start_changed.wait(lock, [] { return sdl.start_result != 0; });
    if (sdl.start_result > 0) return true;
    lock.unlock();
    sdl.thread.join();
    return false;
}

void sdl_close() {
    sdl.stopping = true;
    if (!sdl.thread.joinable()) return;
    // When the X server goes away, Xlib ends the program from the display's thread itself, and the
    // screen is closed at that exit: a thread can't wait for its own end, so it is let go.
    if (sdl.thread.get_id() == std::this_thread::get_id()) {
        sdl.thread.detach();
        return;
    }
    sdl.thread.join();
}

const Backend kSdlBackend{sdl_open, sdl_close, sdl_sleep, sdl_pace, nullptr, sdl_key_wait};

}  // namespace

const Backend& sdl_backend() { return kSdlBackend; }

}  // namespace screen
