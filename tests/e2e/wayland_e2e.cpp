// wayland_e2e.cpp -- the real program under a real Wayland compositor (Weston, headless).
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "e2e_common.h"

namespace {

// Weston on its headless backend, in a runtime folder of its own. It has no input devices, so it
// offers no seat.
class Weston {
public:
    Weston() : runtime_(new_temp_folder()) {
        chmod(runtime_.c_str(), 0700);  // Wayland wants its runtime folder private
        server_ = std::make_unique<xdriver::Process>(
            "/usr/bin/weston", runtime_, "",
            std::vector<std::string>{"--backend=headless-backend.so", "--socket=wl-test", "--idle-time=0",
                                     "--log=" + runtime_ + "/weston.log"},
            std::vector<std::pair<std::string, std::string>>{{"XDG_RUNTIME_DIR", runtime_}});
    }
    ~Weston() {
        server_.reset();
        std::filesystem::remove_all(runtime_);
    }
    // Whether the compositor's socket is there to connect to.
    bool wait_ready() {
        return xdriver::wait_until([&] { return std::filesystem::exists(runtime_ + "/wl-test.lock"); }, kPatience) &&
               xdriver::wait_until([&] { return std::filesystem::exists(runtime_ + "/wl-test"); }, kPatience);
    }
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
        write_file(folder + "/keys", "+\x1b");
        const std::string script = std::string(
                                       "unset DISPLAY SDL_VIDEODRIVER; export XDG_RUNTIME_DIR=\"$1\" "
                                       "WAYLAND_DISPLAY=wl-test") +
                                   (*c.driver ? std::string(" SDL_VIDEODRIVER=") + c.driver : "") +
                                   "; export LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\""
                                   "; exec \"$0\" < keys > /dev/null 2> errors";
        {
            xdriver::Process game("/bin/sh", folder, "", {"-c", script, game_program(), weston.runtime()},
                                  seed_environment());
            int code = -1;
            ASSERT_TRUE(game.wait_exit(kPatience, code)) << c.what;
            EXPECT_EQ(code, 0) << c.what << ": the game crashed or failed";
        }
        EXPECT_EQ(read_file(folder + "/errors"), "morvaltrek: keine Anzeige zu öffnen, das Spiel läuft im Terminal\n")
            << c.what;
        std::filesystem::remove_all(folder);
    }
}
