// xdriver.h -- a small X11 driver for end-to-end tests: runs a private Xvfb (optionally with
// openbox), starts programs on it, feeds real input through XTest and reads the
// screen back.
//
// Xlib.h is deliberately not included here: its macros (Bool, None, Status, ...)
// break googletest's ::testing::Bool() when included before gtest.h. Files that
// need Xlib themselves should include <gtest/gtest.h> first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Same declarations as <X11/Xlib.h>, so both may be included in either order.
typedef struct _XDisplay Display;  // NOLINT(bugprone-reserved-identifier): Xlib's own name
typedef unsigned long Window;

namespace xdriver {

// An Xvfb server on a free display number, optionally with openbox managing it.
// `depth` is the bits of colour a pixel: 24, or 16 (5-6-5, as some VNC and remote desktops run).
// Throws std::runtime_error if the server or window manager does not come up.
class XServer {
public:
    XServer(int width, int height, bool with_window_manager, int depth = 24);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    std::string display_name() const { return name_; }  // e.g. ":57"
    Display* display() { return dpy_; }                 // the driver's own connection
    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    pid_t server_pid() const { return xvfb_; }  // for CPU measures of the X server
    // Stops the window manager, as a busy machine keeps it from answering, and lets it go on.
    void pause_window_manager(bool paused);
    // Ends the server and its window manager, as when the player's X session ends. The driver's
    // own connection is closed first; display() is null from then on.
    void shutdown();

    // The root window as 0xRRGGBB values, row-major, width() * height(). At 16 bits each channel
    // is widened to 8 bits with widen_channel.
    std::vector<uint32_t> screenshot();

private:
    int width_, height_, depth_;
    std::string name_;
    std::string wm_dir_;  // holds openbox's start-up marker file
    Display* dpy_ = nullptr;
    pid_t xvfb_ = -1;
    pid_t wm_ = -1;
};

// A child process started with fork/exec. DISPLAY is set to `display`, or
// removed from the environment when `display` is empty. stdin is /dev/null;
// stdout and stderr are inherited so the program's messages land in the test log.
class Process {
public:
    Process(const std::string& path, const std::string& workdir, const std::string& display,
            const std::vector<std::string>& args = {},
            const std::vector<std::pair<std::string, std::string>>& env = {});
    ~Process();  // SIGKILL and reap if still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `timeout` for the exit. On exit returns true and sets exit_code
    // to the exit status, or to -signal when the process was killed by a signal.
    bool wait_exit(std::chrono::milliseconds timeout, int& exit_code);
    void signal(int sig);

private:
    bool reap(bool block);
    pid_t pid_ = -1;
    std::optional<int> exit_code_;  // set once reaped
};

// The window (searched through the whole tree, so reparenting window managers
// are fine) whose WM_NAME or _NET_WM_NAME equals `title`; 0 when there is none.
Window find_window(Display* dpy, const std::string& title);
// Waits until such a window exists and is viewable; 0 on timeout.
Window wait_window(Display* dpy, const std::string& title, std::chrono::milliseconds timeout);

// The window's inner area in root coordinates.
struct Rect {
    int x, y, w, h;
};
Rect window_rect(Display* dpy, Window w);

// A point in root coordinates.
struct Point {
    int x, y;
};

// The middle of the close box in the window manager's frame around `w`, found on the screen: the
// rightmost place in the frame's title bar (its height the top of _NET_FRAME_EXTENTS) where
// openbox's close glyph stands, a cross of 6 x 6 pixels in one colour; nullopt while there is none.
std::optional<Point> find_close_box(XServer& server, Window w);

// Real input through XTest; each call is synced with the server before returning.
// Keysym names as in XStringToKeysym: "Return", "Escape", "plus", "Up", "a", ...
// Shift is held automatically for keysyms on the shifted level of their key.
void key(Display* dpy, const std::string& keysym_name);
// Presses all keys in order and releases them in reverse, e.g. {"Alt_L", "Return"}.
void key_combo(Display* dpy, const std::vector<std::string>& keysym_names);
void move_pointer(Display* dpy, int x, int y);  // root coordinates
void button(Display* dpy, int button, bool press);
// Whether another client holds the pointer grabbed: a window manager while a button is down on its
// frame, or a program keeping the pointer to itself. Asked by trying a grab, let go at once.
bool pointer_grabbed(Display* dpy);
// What programs and the window manager do with the root window's children, as seen from a
// connection of its own that watches the root window from its construction on. Each question reads
// the events that came since the last one.
class RootWatch {
public:
    explicit RootWatch(XServer& server);
    ~RootWatch();
    RootWatch(const RootWatch&) = delete;
    RootWatch& operator=(const RootWatch&) = delete;
    // Waits for a request that adds `state` (e.g. "_NET_WM_STATE_FULLSCREEN") to the window.
    bool wait_for_added(Window w, const std::string& state, std::chrono::milliseconds timeout);
    // The window's size when the window manager took it into a frame of its own, the size the
    // window first appeared at; nothing if that has not happened (or was read before).
    std::optional<std::pair<int, int>> size_when_taken_in(Window w);

private:
    Display* dpy_;
};

// Whether the window manager has handled all that reached it before this call, within the timeout.
// It answers a request for a window's frame extents in turn, after every event queued before it: a
// click it holds until it has focused the window under it, for one.
bool window_manager_caught_up(Display* dpy, std::chrono::milliseconds timeout);
// Sends WM_DELETE_WINDOW, as a window manager does for the close box.
void request_close(Display* dpy, Window w);

// The time a process has spent on a CPU so far, all its threads, in seconds, from /proc.
double cpu_seconds(pid_t pid);

// How often threads of a process have gone to sleep so far (their voluntary context switches),
// from /proc; -1 when that can't be read. The main thread is the one whose id is the process's.
long long main_thread_sleeps(pid_t pid);
long long other_threads_sleeps(pid_t pid);  // every other thread's, added up

// A channel of `bits` bits widened to 8, the top value becoming 255 (21 of 5 bits gives 172).
uint32_t widen_channel(uint32_t value, int bits);

// Polls `cond` every 20 ms until it holds or `timeout` passes; returns the last result.
bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds timeout);

// Writes an 8-bit RGB PNG from 0xRRGGBB pixels. Returns false on I/O error.
bool write_png(const std::string& path, const std::vector<uint32_t>& rgb, int width, int height);

}  // namespace xdriver
