// xdriver.cpp -- the end-to-end tests' X11 driver (see xdriver.h).
#include "xdriver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace xdriver {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
// How long an X server or a window manager may take to come up: each wait ends as soon as it is
// up (or gone), so only a machine busy with other work ever waits long.
constexpr milliseconds kStartPatience{60000};

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("xdriver: " + what); }

// Our environment with DISPLAY replaced (or dropped when empty) and `extra` applied.
std::vector<std::string> make_env(const std::string& display,
                                  const std::vector<std::pair<std::string, std::string>>& extra) {
    auto overridden = [&](const std::string& entry) {
        if (entry.rfind("DISPLAY=", 0) == 0) return true;
        for (const auto& [k, v] : extra)
            if (entry.rfind(k + "=", 0) == 0) return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    for (const auto& [k, v] : extra) env.push_back(std::string(k).append("=").append(v));
    return env;
}

std::string find_in_path(const std::string& name) {
    std::istringstream dirs(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (std::string path = dir.append("/").append(name); access(path.c_str(), X_OK) == 0) return path;
    fail(name + " not found in PATH");
}

// fork + execve. Everything is prepared before fork() because test programs are
// multi-threaded and the child may only make async-signal-safe calls. A CLOEXEC
// pipe carries errno back if chdir/exec fails, so a bad path throws here instead
// of showing up later as a mysterious exit code 127.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& workdir,
            bool quiet, int inherit_fd = -1) {
    std::vector<char*> av, ev;
    for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) ev.push_back(const_cast<char*>(e.c_str()));
    av.push_back(nullptr);
    ev.push_back(nullptr);

    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];
    if (devnull < 0 || pipe2(report, O_CLOEXEC) != 0) fail("cannot open /dev/null or pipe");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(devnull, 0);
        if (quiet) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        if (inherit_fd >= 0) fcntl(inherit_fd, F_SETFD, 0);
        if (workdir.empty() || chdir(workdir.c_str()) == 0) execve(av[0], av.data(), ev.data());
        int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    close(devnull);
    close(report[1]);
    int err = 0;
    ssize_t n;
    do n = read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (pid < 0) fail("fork failed");
    if (n > 0) {
        waitpid(pid, nullptr, 0);
        fail("cannot start " + argv[0] + " in '" + workdir + "': " + strerror(err));
    }
    return pid;
}

// The exit code (or -signal) once `pid` has ended and been reaped; nullopt while it runs.
std::optional<int> reap(pid_t pid, bool block) {
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return std::nullopt;
    if (r < 0) return -1;  // not our child any more; nothing more to learn
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// True once the helper process has ended; forgets its pid so it is never signalled again.
bool gone(pid_t& pid) {
    if (pid > 0 && reap(pid, false)) pid = -1;
    return pid <= 0;
}

// Asks politely first: Xvfb removes its lock file and socket on SIGTERM, which
// keeps /tmp clean for the next display number search.
void stop(pid_t& pid) {
    if (gone(pid)) return;
    kill(pid, SIGTERM);
    if (!wait_until([&] { return gone(pid); }, milliseconds(5000))) {
        kill(pid, SIGKILL);
        reap(pid, true);
        pid = -1;
    }
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Windows can vanish between listing and inspecting them; the default handler
// would abort the test on the resulting BadWindow.
struct QuietErrors {
    Display* dpy;
    XErrorHandler old;
    explicit QuietErrors(Display* d) : dpy(d) {
        XSync(dpy, False);
        old = XSetErrorHandler(ignore_errors);
    }
    ~QuietErrors() {
        XSync(dpy, False);
        XSetErrorHandler(old);
    }
};

std::string property_text(Display* dpy, Window w, Atom prop) {
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(dpy, w, prop, 0, 1024, False, AnyPropertyType, &type, &format, &count, &rest, &data) ==
            Success &&
        data && format == 8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return text;
}

Window search(Display* dpy, Window w, const std::string& title, Atom wm_name, Atom net_wm_name) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        Window c = children[i];
        if (property_text(dpy, c, net_wm_name) == title || property_text(dpy, c, wm_name) == title) found = c;
        else found = search(dpy, c, title, wm_name, net_wm_name);
    }
    if (children) XFree(children);
    return found;
}

KeyCode keycode(Display* dpy, const std::string& name, bool* needs_shift) {
    KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol) fail("unknown keysym '" + name + "'");
    KeyCode kc = XKeysymToKeycode(dpy, sym);
    if (kc == 0) fail("keysym '" + name + "' is not on the keyboard map");
    if (needs_shift)
        *needs_shift = XkbKeycodeToKeysym(dpy, kc, 0, 0) != sym && XkbKeycodeToKeysym(dpy, kc, 0, 1) == sym;
    return kc;
}

void fake_key(Display* dpy, KeyCode kc, bool press) {
    XTestFakeKeyEvent(dpy, kc, press ? True : False, CurrentTime);
    XSync(dpy, False);
}

// 8-bit channel value from a pixel and the visual's mask for that channel.
uint32_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = __builtin_ctzl(mask);
    int bits = __builtin_popcountl(mask);
    return widen_channel(static_cast<uint32_t>((pixel & mask) >> shift), bits);
}

}  // namespace

uint32_t widen_channel(uint32_t value, int bits) {
    return bits >= 8 ? value >> (bits - 8) : value * 255 / ((1u << bits) - 1);
}

bool wait_until(const std::function<bool()>& cond, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    bool ok = cond();
    while (!ok && Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
        ok = cond();
    }
    return ok;
}

// ---------------------------------------------------------------- XServer

XServer::XServer(int width, int height, bool with_window_manager, int depth)
    : width_(width), height_(height), depth_(depth) {
    try {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe failed");
        std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        // -noreset: otherwise Xvfb resets its state (screen saver settings included)
        // whenever the last client disconnects.
        xvfb_ = spawn({find_in_path("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0", geometry, "-noreset",
                       "-nolisten", "tcp"},
                      make_env("", {}), "", true, fds[1]);
        close(fds[1]);

        // Xvfb writes the display number and a newline once it accepts connections.
        std::string number;
        const auto deadline = Clock::now() + kStartPatience;
        while (number.empty() || number.back() != '\n') {
            auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            pollfd p{fds[0], POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) == 0) break;
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            number += c;
        }
        close(fds[0]);
        if (number.empty() || number.back() != '\n') fail("Xvfb did not report a display number");
        name_ = ":" + number.substr(0, number.size() - 1);

        wait_until([&] { return (dpy_ = XOpenDisplay(name_.c_str())) || gone(xvfb_); }, kStartPatience);
        if (!dpy_) fail("cannot connect to Xvfb on " + name_);
        int event_base, error_base, major, minor;
        if (!XTestQueryExtension(dpy_, &event_base, &error_base, &major, &minor)) fail("Xvfb has no XTEST extension");

        if (with_window_manager) {
            // _NET_SUPPORTING_WM_CHECK appears before openbox enters its event loop,
            // and a window mapped in that gap can stay unmanaged (never shown). The
            // --startup command runs only after openbox has finished starting, so
            // it touches a marker file that we wait for.
            char dir[] = "/tmp/xdriver-XXXXXX";
            if (!mkdtemp(dir)) fail("mkdtemp failed");
            wm_dir_ = dir;
            std::string marker = wm_dir_ + "/ready";
            wm_ = spawn({find_in_path("openbox"), "--sm-disable", "--startup", "touch " + marker}, make_env(name_, {}),
                        "", true);
            bool up = wait_until([&] { return access(marker.c_str(), F_OK) == 0 || gone(wm_); }, kStartPatience);
            if (!up || access(marker.c_str(), F_OK) != 0) fail("openbox did not start on " + name_);
        }
    } catch (...) {
        shutdown();
        throw;
    }
}

XServer::~XServer() { shutdown(); }

void XServer::pause_window_manager(bool paused) {
    if (wm_ > 0) kill(wm_, paused ? SIGSTOP : SIGCONT);
}

void XServer::shutdown() {
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
    pause_window_manager(false);  // a stopped window manager would not hear the end
    stop(wm_);
    stop(xvfb_);
    if (!wm_dir_.empty()) {
        unlink((wm_dir_ + "/ready").c_str());
        rmdir(wm_dir_.c_str());
    }
}

std::vector<uint32_t> XServer::screenshot() {
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), 0, 0, width_, height_, AllPlanes, ZPixmap);
    if (!img) fail("XGetImage failed");
    std::vector<uint32_t> out(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            out[static_cast<size_t>(y) * width_ + x] =
                channel(p, img->red_mask) << 16 | channel(p, img->green_mask) << 8 | channel(p, img->blue_mask);
        }
    XDestroyImage(img);
    return out;
}

// ---------------------------------------------------------------- Process

Process::Process(const std::string& path, const std::string& workdir, const std::string& display,
                 const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn(argv, make_env(display, env), workdir, false);
}

Process::~Process() {
    if (!reap(false)) {
        kill(pid_, SIGKILL);
        reap(true);
    }
}

bool Process::reap(bool block) {
    if (!exit_code_) exit_code_ = xdriver::reap(pid_, block);
    return exit_code_.has_value();
}

bool Process::running() { return !reap(false); }

bool Process::wait_exit(milliseconds timeout, int& exit_code) {
    if (!wait_until([&] { return reap(false); }, timeout)) return false;
    exit_code = *exit_code_;
    return true;
}

void Process::signal(int sig) {
    if (!reap(false)) kill(pid_, sig);
}

// ---------------------------------------------------------------- windows

Window find_window(Display* dpy, const std::string& title) {
    QuietErrors quiet(dpy);
    return search(dpy, DefaultRootWindow(dpy), title, XInternAtom(dpy, "WM_NAME", False),
                  XInternAtom(dpy, "_NET_WM_NAME", False));
}

Window wait_window(Display* dpy, const std::string& title, milliseconds timeout) {
    Window found = 0;
    wait_until(
        [&] {
            Window w = find_window(dpy, title);
            if (!w) return false;
            QuietErrors quiet(dpy);
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return false;
            found = w;
            return true;
        },
        timeout);
    return found;
}

Rect window_rect(Display* dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) fail("XGetWindowAttributes failed");
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

namespace {

// The frame a reparenting window manager put around `w`: its ancestor just below the root.
Window top_level(Display* dpy, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
}

// The window manager's _NET_FRAME_EXTENTS of `w`: left, right, top, bottom; none when it has not
// set them.
std::optional<std::array<long, 4>> frame_extents(Display* dpy, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::array<long, 4>> extents;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        extents = std::array<long, 4>{values[0], values[1], values[2], values[3]};
    }
    if (data) XFree(data);
    return extents;
}

// The height of the frame's top edge above `w` (its title bar); 0 when the window manager has not
// set its extents.
int frame_top(Display* dpy, Window w) {
    const auto extents = frame_extents(dpy, w);
    return extents ? static_cast<int>((*extents)[2]) : 0;
}

// Openbox's close glyph, drawn in the button's image colour; the gaps show the button behind it.
constexpr const char* kCloseGlyph[] = {"XX..XX", "XXXXXX", ".XXXX.", ".XXXX.", "XXXXXX", "XX..XX"};
constexpr int kGlyphSize = 6;

bool close_glyph_at(const std::vector<uint32_t>& screen, int width, int left, int top) {
    const uint32_t ink = screen[static_cast<size_t>(top) * width + left];
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x) {
            const bool inked = screen[static_cast<size_t>(top + y) * width + left + x] == ink;
            if (inked != (kCloseGlyph[y][x] == 'X')) return false;
        }
    return true;
}

}  // namespace

std::optional<Point> find_close_box(XServer& server, Window w) {
    Display* dpy = server.display();
    QuietErrors quiet(dpy);
    const Window frame = top_level(dpy, w);
    const int top = frame_top(dpy, w);
    XWindowAttributes a{};
    if (!frame || top <= 0 || !XGetWindowAttributes(dpy, frame, &a)) return std::nullopt;
    const std::vector<uint32_t> screen = server.screenshot();
    // The title bar, within the screen.
    const int left = std::max(a.x, 0), right = std::min(a.x + a.width, server.width());
    const int upper = std::max(a.y, 0), lower = std::min(a.y + top, server.height());
    for (int x = right - kGlyphSize; x >= left; --x)
        for (int y = upper; y + kGlyphSize <= lower; ++y)
            if (close_glyph_at(screen, server.width(), x, y)) return Point{x + kGlyphSize / 2, y + kGlyphSize / 2};
    return std::nullopt;
}

// ---------------------------------------------------------------- input

// Keys are pressed exactly as named: a combo wanting Shift lists "Shift_L" itself.
void key_combo(Display* dpy, const std::vector<std::string>& keysym_names) {
    std::vector<KeyCode> codes;
    codes.reserve(keysym_names.size());
    for (const auto& name : keysym_names) codes.push_back(keycode(dpy, name, nullptr));
    for (KeyCode kc : codes) fake_key(dpy, kc, true);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) fake_key(dpy, *it, false);
}

void key(Display* dpy, const std::string& keysym_name) {
    bool shift = false;
    keycode(dpy, keysym_name, &shift);
    if (shift) key_combo(dpy, {"Shift_L", keysym_name});
    else key_combo(dpy, {keysym_name});
}

void move_pointer(Display* dpy, int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);  // -1: the pointer's current screen
    XSync(dpy, False);
}

void button(Display* dpy, int button, bool press) {
    XTestFakeButtonEvent(dpy, static_cast<unsigned int>(button), press ? True : False, CurrentTime);
    XSync(dpy, False);
}

bool pointer_grabbed(Display* dpy) {
    const int result =
        XGrabPointer(dpy, DefaultRootWindow(dpy), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
    XSync(dpy, False);
    return result == AlreadyGrabbed;
}

RootWatch::RootWatch(XServer& server) : dpy_(XOpenDisplay(server.display_name().c_str())) {
    if (!dpy_) fail("cannot open a second connection to " + server.display_name());
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
}

RootWatch::~RootWatch() { XCloseDisplay(dpy_); }

bool RootWatch::wait_for_added(Window w, const std::string& state, milliseconds timeout) {
    const Atom wm_state = XInternAtom(dpy_, "_NET_WM_STATE", False);
    const auto wanted = static_cast<long>(XInternAtom(dpy_, state.c_str(), False));
    bool seen = false;
    wait_until(
        [&] {
            while (!seen && XPending(dpy_) > 0) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                seen = ev.type == ClientMessage && ev.xclient.window == w && ev.xclient.message_type == wm_state &&
                       ev.xclient.data.l[0] == 1 /* add */ &&
                       (ev.xclient.data.l[1] == wanted || ev.xclient.data.l[2] == wanted);
            }
            return seen;
        },
        timeout);
    return seen;
}

std::optional<std::pair<int, int>> RootWatch::size_when_taken_in(Window w) {
    XSync(dpy_, False);
    std::optional<std::pair<int, int>> size, taken_in;
    while (!taken_in && XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == CreateNotify && ev.xcreatewindow.window == w) {
            size = {ev.xcreatewindow.width, ev.xcreatewindow.height};
        } else if (ev.type == ConfigureNotify && ev.xconfigure.window == w) {
            size = {ev.xconfigure.width, ev.xconfigure.height};
        } else if (ev.type == ReparentNotify && ev.xreparent.window == w) {
            taken_in = size;
        }
    }
    return taken_in;
}

bool window_manager_caught_up(Display* dpy, milliseconds timeout) {
    const Window root = DefaultRootWindow(dpy);
    const Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);  // never mapped
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = probe;
    ev.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
    ev.xclient.format = 32;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSync(dpy, False);
    const bool answered = wait_until([&] { return frame_extents(dpy, probe).has_value(); }, timeout);
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    return answered;
}

void request_close(Display* dpy, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
}

// ---------------------------------------------------------------- PNG

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<uint32_t>(::crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

bool write_png(const std::string& path, const std::vector<uint32_t>& rgb, int width, int height) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height) return false;

    // Scanlines with filter type 0 (none).
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint32_t p = rgb[static_cast<size_t>(y) * width + x];
            raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    }

    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(packed_size);
    if (compress2(z.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    z.resize(packed_size);

    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, no filter set, no interlace

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});

    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    f.close();
    return static_cast<bool>(f);
}

namespace {

// The voluntary context switches of one thread; -1 when its status can't be read.
long long thread_sleeps(const std::filesystem::path& task) {
    std::ifstream status(task / "status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atoll(line.c_str() + 24);
    return -1;
}

}  // namespace

long long main_thread_sleeps(pid_t pid) {
    const std::string self = std::to_string(pid);
    return thread_sleeps(std::filesystem::path("/proc") / self / "task" / self);
}

long long other_threads_sleeps(pid_t pid) {
    const std::string self = std::to_string(pid);
    std::error_code error;
    long long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + self + "/task", error))
        if (task.path().filename() != self) total += std::max(thread_sleeps(task.path()), 0LL);
    return error ? -1 : total;
}

double cpu_seconds(pid_t pid) {
    // The time on a CPU of every thread, to the nanosecond (schedstat): the tick counts of
    // /proc/<pid>/stat come in hundredths of a second, as coarse as the cost of a light program.
    double nanoseconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        double on_cpu = 0;
        if (in >> on_cpu) nanoseconds += on_cpu;
    }
    return nanoseconds / 1e9;
}

}  // namespace xdriver
