// wayland_e2e.cpp -- the real program under a real Wayland compositor (Weston, headless).
#include <sys/stat.h>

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
