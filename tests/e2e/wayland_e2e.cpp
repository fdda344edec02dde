// wayland_e2e.cpp -- the real program under real Wayland compositors: Weston (headless, and in an
// X server's window) and mutter (headless).
#include <X11/keysym.h>
#include <dbus/dbus.h>
#include <sys/stat.h>
#include <wayland-client.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "wayland_common.h"

namespace {

// Weston in a runtime folder of its own: on its headless backend, which has no input devices and
// so offers no seat; or as a window of an X server, which gives it that server's keyboard and
// pointer as its seat, and whose screen shows what Weston shows.
class Weston {
public:
    explicit Weston(xdriver::XServer* x = nullptr) : runtime_(new_temp_folder()) {
        chmod(runtime_.c_str(), 0700);  // Wayland wants its runtime folder private
        std::vector<std::string> args{"--socket=wl-test", "--idle-time=0", "--log=" + runtime_ + "/weston.log"};
        if (x) {
            args.insert(args.end(), {"--backend=x11-backend.so", "--width=" + std::to_string(x->width()),
                                     "--height=" + std::to_string(x->height())});
        } else {
            args.emplace_back("--backend=headless-backend.so");
        }
        server_ = std::make_unique<xdriver::Process>(
            "/usr/bin/weston", runtime_, x ? x->display_name() : "", args,
            std::vector<std::pair<std::string, std::string>>{{"XDG_RUNTIME_DIR", runtime_}});
    }
    ~Weston() {
        server_.reset();
        std::filesystem::remove_all(runtime_);
    }
    // Whether the compositor's socket is there to connect to.
    bool wait_ready() { return !wait_wayland_socket(runtime_, "wl-test").empty(); }
    const std::string& runtime() const { return runtime_; }

private:
    std::string runtime_;
    std::unique_ptr<xdriver::Process> server_;
};

// mutter, GNOME's compositor, headless with one virtual monitor of 1600 x 1200, in a D-Bus session
// of its own as on a GNOME desktop, in a runtime folder of its own. It runs as whoever runs the
// tests, root too (it allows that): a D-Bus session bus takes only its own user's clients, and the
// test is one. Its log, with its focus changes in it (MUTTER_DEBUG=focus), and the session bus's
// address are files in that folder.
class Mutter {
public:
    Mutter() : runtime_(new_temp_folder()) {
        chmod(runtime_.c_str(), 0700);
        // mutter's process id, to end it (and so its session and bus) by; the address, once whole.
        const std::string session =
            "echo $$ > mutter.pid; echo \"$DBUS_SESSION_BUS_ADDRESS\" > bus.new && mv bus.new bus; "
            "exec /usr/bin/mutter --headless --wayland --no-x11 --wayland-display=wl-test "
            "--virtual-monitor 1600x1200";
        session_ = std::make_unique<xdriver::Process>(
            "/bin/sh", runtime_, "",
            std::vector<std::string>{"-c", "exec /usr/bin/dbus-run-session -- /bin/sh -c \"$1\" 2> mutter.log", "sh",
                                     session},
            Environment{{"XDG_RUNTIME_DIR", runtime_},
                        {"HOME", runtime_},
                        {"XDG_CONFIG_HOME", runtime_},  // no settings of the player's own
                        {"MUTTER_DEBUG", "focus"}});
    }
    ~Mutter() {
        const std::string pid = read_file(runtime_ + "/mutter.pid");
        if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
        int code = -1;
        session_->wait_exit(kPatience, code);
        session_.reset();
        std::filesystem::remove_all(runtime_);
    }
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    // Whether the compositor's socket and the session bus's address are there.
    bool wait_ready() {
        return !wait_wayland_socket(runtime_, "wl-test").empty() &&
               xdriver::wait_until([&] { return std::filesystem::exists(runtime_ + "/bus"); }, kPatience);
    }
    std::string bus() const {
        std::string address = read_file(runtime_ + "/bus");
        if (!address.empty() && address.back() == '\n') address.pop_back();
        return address;
    }
    std::string socket() const { return runtime_ + "/wl-test"; }
    const std::string& runtime() const { return runtime_; }
    std::string log() const { return read_file(runtime_ + "/mutter.log"); }

private:
    std::string runtime_;
    std::unique_ptr<xdriver::Process> session_;
};

// Keys for mutter through its remote desktop over D-Bus, as a remote desktop client sends them:
// a session lives as long as the connection that made it, so this keeps one.
class RemoteKeyboard {
public:
    explicit RemoteKeyboard(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        bus_ = dbus_connection_open_private(address.c_str(), &error);
        const bool registered = bus_ && dbus_bus_register(bus_, &error);
        dbus_error_free(&error);
        // mutter takes its names on the bus a little after it opens its Wayland socket.
        const bool offered =
            registered &&
            xdriver::wait_until([&] { return dbus_bus_name_has_owner(bus_, kDesktop, nullptr) != 0; }, kPatience);
        if (!offered || !send(method("/org/gnome/Mutter/RemoteDesktop", kDesktop, "CreateSession"), &session_) ||
            !send(method(session_, kSession, "Start"))) {
            close();
            throw std::runtime_error("no remote desktop session of mutter's: " + failure_);
        }
    }
    ~RemoteKeyboard() {
        if (!session_.empty()) send(method(session_, kSession, "Stop"));
        close();
    }
    RemoteKeyboard(const RemoteKeyboard&) = delete;
    RemoteKeyboard& operator=(const RemoteKeyboard&) = delete;

    // A key pressed and let go, named by its keysym; whether mutter took both.
    bool key(uint32_t keysym) {
        for (dbus_bool_t pressed : {1u, 0u}) {
            DBusMessage* message = method(session_, kSession, "NotifyKeyboardKeysym");
            dbus_message_append_args(message, DBUS_TYPE_UINT32, &keysym, DBUS_TYPE_BOOLEAN, &pressed,
                                     DBUS_TYPE_INVALID);
            if (!send(message)) return false;
        }
        return true;
    }

private:
    static constexpr const char* kDesktop = "org.gnome.Mutter.RemoteDesktop";
    static constexpr const char* kSession = "org.gnome.Mutter.RemoteDesktop.Session";

    static DBusMessage* method(const std::string& path, const char* interface, const char* name) {
        return dbus_message_new_method_call(kDesktop, path.c_str(), interface, name);
    }
    // Sends the call and waits for its answer, whose object path goes into `path` if asked for.
    bool send(DBusMessage* message, std::string* path = nullptr) {
        if (!bus_ || !message) return false;
        DBusError error;
        dbus_error_init(&error);
        const int patience = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count());
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus_, message, patience, &error);
        dbus_message_unref(message);
        const char* object = nullptr;
        const bool answered =
            reply && (!path || dbus_message_get_args(reply, &error, DBUS_TYPE_OBJECT_PATH, &object, DBUS_TYPE_INVALID));
        if (answered && path) *path = object;
        if (!answered) failure_ = error.message ? error.message : "no answer";
        if (reply) dbus_message_unref(reply);
        dbus_error_free(&error);
        return answered;
    }
    void close() {
        if (!bus_) return;
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
        bus_ = nullptr;
    }

    DBusConnection* bus_ = nullptr;
    std::string session_;
    std::string failure_;  // what the bus said to the last call that failed
};

// Whether the compositor at `socket` has a seat with a keyboard now, as a client of its own sees it.
bool seat_has_keyboard(const std::string& socket) {
    wl_display* display = wl_display_connect(socket.c_str());
    if (!display) return false;
    struct Seat {
        wl_seat* seat = nullptr;
        uint32_t capabilities = 0;
    } found;
    static const wl_registry_listener kRegistry{
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            auto* f = static_cast<Seat*>(data);
            if (!f->seat && std::strcmp(interface, "wl_seat") == 0)
                f->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    static const wl_seat_listener kSeat{
        [](void* data, wl_seat*, uint32_t capabilities) { static_cast<Seat*>(data)->capabilities = capabilities; },
        [](void*, wl_seat*, const char*) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &found);
    wl_display_roundtrip(display);
    if (found.seat) {
        wl_seat_add_listener(found.seat, &kSeat, &found);
        wl_display_roundtrip(display);
        wl_seat_destroy(found.seat);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return (found.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}

}  // namespace

// SDL's Wayland driver crashes in its start-up on a compositor without a seat. The game asks the
// compositor first and, finding no seat, plays in the terminal and says so in its one line, also
// where the player named the Wayland driver; with an X server beside it, it would take that.
TEST(WaylandEndToEnd, ACompositorWithoutASeatLeavesTheGameToTheTerminal) {
    Weston weston;
    ASSERT_TRUE(weston.wait_ready()) << "Weston did not start";
    struct Case {
        const char* what;
        const char* driver;  // SDL_VIDEODRIVER, "" for none
    } const cases[] = {
        {"SDL choosing", ""},
        {"the player naming wayland", "wayland"},
    };
    for (const Case& c : cases) {
        const std::string folder = new_temp_folder();
        const ShellRun run = run_with_keys(
            folder, "+\x1b",
            std::string("unset DISPLAY SDL_VIDEODRIVER; export XDG_RUNTIME_DIR=\"$1\" WAYLAND_DISPLAY=wl-test") +
                (*c.driver ? std::string(" SDL_VIDEODRIVER=") + c.driver : ""),
            "", {weston.runtime()});
        ASSERT_TRUE(run.ended) << c.what;
        EXPECT_EQ(run.code, 0) << c.what << ": the game crashed or failed";
        EXPECT_EQ(run.errors, "morvaltrek: keine Anzeige zu öffnen, das Spiel läuft im Terminal\n") << c.what;
        std::filesystem::remove_all(folder);
    }
}

// On a Weston desktop in an X server's window, the game opens full screen on Weston's output of
// 1600 x 1200, so its picture stands at twice its size from the corner, and is read back from the
// X server's screen. Standard error stays empty: without a plugin to draw window decorations, the
// decoration library is not asked for any (it would complain at every start). Escape on the title,
// a key from the X server's keyboard through Weston's seat, ends the game with exit code 0.
TEST(WaylandEndToEnd, OnWestonTheTitleShowsAndEscapeEndsTheGameQuietly) {
    xdriver::XServer x(1600, 1200, false);
    Weston weston(&x);
    ASSERT_TRUE(weston.wait_ready()) << "Weston did not start";
    const Window output = xdriver::wait_window(x.display(), "Weston Compositor - screen0", kPatience);
    ASSERT_NE(output, 0ul) << "Weston's output window did not appear";
    const std::string folder = new_temp_folder();
    const std::string empty = new_temp_folder();  // a folder of decoration plugins holding none
    const std::string script =
        wayland_game_script("export XDG_RUNTIME_DIR=\"$1\" WAYLAND_DISPLAY=wl-test LIBDECOR_PLUGIN_DIR=\"$2\"");
    xdriver::Process game("/bin/sh", folder, "", {"-c", script, game_program(), weston.runtime(), empty},
                          seed_environment());
    const xdriver::Rect r = xdriver::window_rect(x.display(), output);
    const Placement picture{r.x, r.y, 2.0};
    // The title's rows are drawn one after another: both are waited for, on the same picture.
    std::string seen;
    const bool title = xdriver::wait_until(
        [&] {
            const auto shot = take_shot(x);
            seen = read_text(shot, picture, 20, 30, 16) + " / " + read_text(shot, picture, 35, 48, 9);
            return seen == "Pexa presentiert / Level : 1";
        },
        kPatience);
    ASSERT_TRUE(title) << "the title does not show on Weston's output; last read: " << seen;
    // Without a window manager the X keyboard goes where the pointer is.
    xdriver::move_pointer(x.display(), r.x + r.w / 2, r.y + r.h / 2);
    xdriver::key(x.display(), "Escape");
    int code = -1;
    ASSERT_TRUE(game.wait_exit(kPatience, code)) << "Escape on the title did not end the game";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(folder + "/errors"), "");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(empty);
}

// On a GNOME desktop's compositor, mutter headless: the game opens, mutter shows its window and
// gives it the keyboard, Escape on the title ends the game with exit code 0, standard error stays
// empty, and mutter has nothing to say against the window's geometry. The title is not read back:
// mutter shows its screen to others only as a screen cast over PipeWire, which is not here. That
// mutter focuses a window only once the window has shown a picture, and that the game takes
// Escape, stand for it. Keys come through mutter's remote desktop, whose keyboard mutter makes at
// the first key sent, and that key is lost, as no client has the keyboard yet. So a Shift comes
// first, and the game starts once the seat has the keyboard. The game has mutter's session bus, as
// on a GNOME desktop.
TEST(WaylandEndToEnd, OnMutterTheWindowShowsAndEscapeEndsTheGameQuietly) {
    if (under_wine()) GTEST_SKIP() << "the Windows program has no Wayland";
    Mutter mutter;
    ASSERT_TRUE(mutter.wait_ready()) << "mutter did not start";
    RemoteKeyboard keyboard(mutter.bus());
    ASSERT_TRUE(keyboard.key(XK_Shift_L) &&
                xdriver::wait_until([&] { return seat_has_keyboard(mutter.socket()); }, kPatience))
        << "mutter's seat has no keyboard";
    const std::string folder = new_temp_folder();
    const std::string script =
        wayland_game_script("export XDG_RUNTIME_DIR=\"$1\" WAYLAND_DISPLAY=wl-test DBUS_SESSION_BUS_ADDRESS=\"$2\"");
    xdriver::Process game("/bin/sh", folder, "", {"-c", script, game_program(), mutter.runtime(), mutter.bus()},
                          seed_environment());
    std::vector<std::string> seen;
    const bool focused =
        xdriver::wait_until([&] { return mutter.log().find("* Focus --> W") != std::string::npos; }, kPatience);
    seen.push_back(focused ? "the window shown and focused" : "no window focused");
    if (focused) {
        seen.push_back(keyboard.key(XK_Escape) ? "Escape" : "Escape refused");
        int code = -1;
        seen.push_back(game.wait_exit(kPatience, code)
                           ? "exit " + std::to_string(code) + ", errors: \"" + read_file(folder + "/errors") + "\""
                           : "still running");
    }
    const bool geometry_warned = mutter.log().find("Invalid window geometry") != std::string::npos;
    seen.push_back(geometry_warned ? "mutter warned of the window's geometry" : "the window's geometry accepted");
    EXPECT_EQ(seen, (std::vector<std::string>{"the window shown and focused", "Escape", "exit 0, errors: \"\"",
                                              "the window's geometry accepted"}));
    std::filesystem::remove_all(folder);
}
