// sway_e2e.cpp -- the real game on sway, a Wayland desktop as many players have it, headless.
//
// sway runs on its headless backend with one output of 1600 x 1200 and no input devices of its
// own. Keys come through wtype and the pointer through wayvnc, both virtual devices of sway's seat
// as a real keyboard and mouse are; wayvnc is spoken to in a few lines of its protocol (RFB) from
// here. The screen is read back with grim, the compositor's own picture of its output. The game
// plays the tests' seed, so every level and score is known in advance (seeded_levels.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bot.h"
#include "title_screen.h"
#include "wayland_common.h"

namespace {

using bot::head_row;
using bot::rail_shows;
using bot::read_number;
using bot::shows;
using bot::Surface;

constexpr int kOutputWidth = 1600, kOutputHeight = 1200;

// The output at scale 1 full screen, the picture doubled from the corner; a window of 800 x 600
// floats in the middle of the output, one to one; at scale 2 the full screen again, in the
// output's own pixels.
constexpr Placement kFullScreen{0, 0, 2.0};
constexpr Placement kWindow{(kOutputWidth - 800) / 2, (kOutputHeight - 600) / 2, 1.0};

// A level ends within seconds when the line just falls, but a rail may lead it a long way round.
constexpr auto kLevelPatience = 120s;
// Room the line must still have to fall before it meets the rail when laying begins (see game_e2e).
constexpr int kLayingRoom = 200;

// A pointer image with one clear pixel, in the Xcursor file format. The compositor draws the
// pointer into the very picture the screenshot takes, where it would cover the rail's pixels; the
// game shows the desktop's arrow, so a cursor theme whose arrow is blank hides it there.
std::string blank_cursor() {
    const uint32_t words[] = {
        0x72756358, 16,         0x10000, 1,     // "Xcur", header size, version, one image
        0xfffd0002, 24,         28,             // table: an image of nominal size 24, at byte 28
        36,         0xfffd0002, 24,      1,     // the image's header: its size, type, nominal size, version
        1,          1,          0,       0, 0,  // 1 x 1, hot spot (0, 0), no delay
        0,                                      // the pixel, clear
    };
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(w >> (8 * i) & 0xFF);
    return bytes;
}

// A port on 127.0.0.1 that nothing listens on now.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(a.sin_port);
}

// A VNC viewer that only points: the RFB 3.8 handshake with no authentication, then pointer
// events, each the buttons held (bit 0 the left one) and the place in the output's pixels.
class VncPointer {
public:
    explicit VncPointer(int port) {
        const bool connected = xdriver::wait_until(
            [&] {
                fd_ = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(static_cast<uint16_t>(port));
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
                close(fd_);
                fd_ = -1;
                return false;
            },
            kPatience);
        if (!connected) throw std::runtime_error("wayvnc does not take connections");
        const timeval patience{std::chrono::duration_cast<std::chrono::seconds>(kPatience).count(), 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        if (receive(12) != "RFB 003.008\n") throw std::runtime_error("wayvnc speaks another RFB");
        send("RFB 003.008\n");
        const std::string types = receive(static_cast<unsigned char>(receive(1)[0]));
        if (types.find('\x01') == std::string::npos) throw std::runtime_error("wayvnc wants a password");
        send(std::string(1, '\x01'));  // security: none
        if (receive(4) != std::string(4, '\0')) throw std::runtime_error("wayvnc refused us");
        send(std::string(1, '\x01'));          // ClientInit: shared
        const std::string init = receive(24);  // size, pixel format, name's length
        width_ = be16(init, 0), height_ = be16(init, 2);
        receive(static_cast<size_t>(be16(init, 20)) << 16 | be16(init, 22));  // the desktop's name
    }
    ~VncPointer() {
        if (fd_ >= 0) close(fd_);
    }
    VncPointer(const VncPointer&) = delete;
    VncPointer& operator=(const VncPointer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    void point(int x, int y) {
        x_ = x, y_ = y;
        event();
    }
    void button(int number, bool press) {
        const auto bit = static_cast<uint8_t>(1 << (number - 1));
        buttons_ = press ? buttons_ | bit : buttons_ & ~bit;
        event();
    }

private:
    static int be16(const std::string& s, size_t at) {
        return static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]);
    }
    void event() {  // PointerEvent: type 5, the buttons, x and y big-endian
        const char message[6] = {5,
                                 static_cast<char>(buttons_),
                                 static_cast<char>(x_ >> 8),
                                 static_cast<char>(x_),
                                 static_cast<char>(y_ >> 8),
                                 static_cast<char>(y_)};
        send(std::string(message, sizeof message));
    }
    void send(const std::string& bytes) {
        if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("wayvnc hung up");
    }
    std::string receive(size_t count) {
        std::string bytes(count, '\0');
        for (size_t got = 0; got < count;) {
            const ssize_t n = recv(fd_, bytes.data() + got, count - got, 0);
            if (n <= 0) throw std::runtime_error("wayvnc said too little");
            got += static_cast<size_t>(n);
        }
        return bytes;
    }
    int fd_ = -1;
    int width_ = 0, height_ = 0;
    int x_ = 0, y_ = 0;
    uint8_t buttons_ = 0;
};

// A PPM picture (P6, 8 bits a channel) as grim writes it; an empty shot when it is not one.
Shot read_ppm(const std::string& bytes) {
    // The header alone is parsed as text: the pixels are megabytes, and the machine may be busy.
    std::istringstream in(bytes.substr(0, std::min<size_t>(bytes.size(), 64)));
    std::string magic;
    int width = 0, height = 0, top = 0;
    in >> magic >> width >> height >> top;
    in.get();  // the one blank before the pixels
    const auto start = static_cast<size_t>(in.tellg());
    if (!in || magic != "P6" || top != 255 || width <= 0 || height <= 0 ||
        bytes.size() < start + static_cast<size_t>(width) * height * 3)
        return {};
    Shot shot{std::vector<uint32_t>(static_cast<size_t>(width) * height), width, height, 24};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start);
    for (uint32_t& pixel : shot.rgb) pixel = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], p += 3;
    return shot;
}

// How sway lays out the game's window out of full screen. sway floats a window of one fixed size,
// as the game's is, by itself, and the desktop's rule says so too. A player who tiles every window
// has the rule the other way round: sway then gives the window a tile, here the whole output.
enum class Layout { floating, tiling };

// sway with its output, wayvnc on it, and the real game, started in that order, all as the
// player. The game comes before any key: once wtype's keyboard has come and gone, sway leaves its
// seat with wayvnc's keyboard but no keymap, which SDL's Wayland driver would crash on, and the
// game leaves Wayland; a game that had its keymap keeps it. Told not to, it leaves the game to be
// started later.
class SwayDesktop : public bot::Desk {
public:
    explicit SwayDesktop(int scale = 1, uint64_t seed = kTestSeed, bool game_now = true,
                         Layout layout = Layout::floating)
        : runtime_(new_player_folder(0700)),
          shared_(new_temp_folder()),
          folder_(new_player_folder(0700)),
          seed_(seed),
          scale_(scale) {
        // The game and the blank cursor where the player can read them: the build folder may lie
        // in a folder only its owner may enter (a clone in a private home), so the game is copied.
        chmod(shared_.c_str(), 0755);
        program_ = shared_ + "/morvaltrek";
        std::filesystem::copy_file(game_program(), program_);
        chmod(program_.c_str(), 0755);
        std::filesystem::create_directories(shared_ + "/cursors/blank/cursors");
        write_file(shared_ + "/cursors/blank/cursors/left_ptr", blank_cursor());
        for (const char* f : {"/cursors", "/cursors/blank", "/cursors/blank/cursors"})
            chmod((shared_ + f).c_str(), 0755);
        chmod((shared_ + "/cursors/blank/cursors/left_ptr").c_str(), 0644);

        // No bar, no borders, no X server; a window the game leaves full screen for floats at
        // its own size, as a game's window should, unless the player tiles it.
        write_file(runtime_ + "/config", "output HEADLESS-1 mode " + std::to_string(kOutputWidth) + "x" +
                                             std::to_string(kOutputHeight) + " scale " + std::to_string(scale) +
                                             "\n"
                                             "default_border none\n"
                                             "default_floating_border none\n"
                                             "xwayland disable\n"
                                             "for_window [app_id=\"morvaltrek\"] floating " +
                                             (layout == Layout::tiling ? "disable" : "enable") + "\n");
        // Its complaints about the missing GPU would fill the test's log: they go to a file.
        sway_ = start({"/bin/sh", "-c", "exec /usr/bin/sway -c config 2> sway.log"}, runtime_,
                      {{"WLR_BACKENDS", "headless"}, {"WLR_RENDERER", "pixman"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}});
        display_ = wait_wayland_socket(runtime_);
        if (display_.empty()) throw std::runtime_error("sway did not start");

        const int port = free_port();
        wayvnc_ = start({"/usr/bin/wayvnc", "127.0.0.1", std::to_string(port)}, runtime_, {});
        pointer_ = std::make_unique<VncPointer>(port);

        if (game_now) start_game();
    }
    ~SwayDesktop() override {
        game.reset();
        pointer_.reset();
        wayvnc_.reset();
        sway_.reset();
        for (const std::string& f : {runtime_, shared_, folder_}) std::filesystem::remove_all(f);
    }

    Shot screenshot() override {
        const std::string file = runtime_ + "/shot.ppm";
        std::filesystem::remove(file);
        if (!finish({"/usr/bin/grim", "-t", "ppm", file})) return {};
        return read_ppm(read_file(file));
    }
    // grim takes the rectangle in the output's units, which at scale 2 are two pixels each: the
    // rectangle taken is the one given, widened to whole units.
    Shot screenshot_of(int left, int top, int width, int height) override {
        const int x0 = left / scale_, y0 = top / scale_;
        const int x1 = (left + width + scale_ - 1) / scale_, y1 = (top + height + scale_ - 1) / scale_;
        const std::string file = runtime_ + "/part.ppm";
        std::filesystem::remove(file);
        const std::string geometry = std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1 - x0) +
                                     "x" + std::to_string(y1 - y0);
        if (!finish({"/usr/bin/grim", "-t", "ppm", "-g", geometry, file})) return {};
        Shot shot = read_ppm(read_file(file));
        shot.left = x0 * scale_, shot.top = y0 * scale_;
        return shot;
    }
    // The game in its working folder; `prepare` as for wayland_game_script.
    void start_game(const std::string& prepare = "") {
        game = start({"/bin/sh", "-c", wayland_game_script(prepare), program_}, folder_,
                     seed_environment(seed_, {{"HOME", folder_}}));
    }

    // Whether sway tiles the game's window, full screen or not, rather than floating it.
    bool tiled() {
        std::string socket;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_))
            if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
        int code = -1;
        return start({"/usr/bin/swaymsg", "[app_id=\"morvaltrek\" tiling] nop"}, runtime_, {{"SWAYSOCK", socket}})
                   ->wait_exit(kPatience, code) &&
               code == 0;
    }

    void key(const std::string& name) override { typed(name); }
    // Whether wtype typed the key: its keyboard joins sway's seat for it and leaves again.
    bool typed(const std::string& name) { return finish({"/usr/bin/wtype", "-k", name}); }
    void alt_key(const std::string& name) { finish({"/usr/bin/wtype", "-M", "alt", "-k", name, "-m", "alt"}); }
    void move_pointer(int x, int y) override { pointer_->point(x, y); }
    void button(int number, bool press) override { pointer_->button(number, press); }

    // What VNC says the output measures: its pixels, also at scale 2.
    std::pair<int, int> vnc_size() const { return {pointer_->width(), pointer_->height()}; }

    // Whether the text stands at the row and column, the picture placed as given. Only its cells
    // are looked at.
    bool wait_text(const Placement& p, int row, int column, const std::string& text) {
        const int left = p.left + static_cast<int>((column - 1) * 8 * p.scale),
                  top = p.top + static_cast<int>((row - 1) * 8 * p.scale);
        const int width = static_cast<int>(int(text.size()) * 8 * p.scale), height = static_cast<int>(8 * p.scale);
        return xdriver::wait_until(
            [&] {
                return read_text(screenshot_of(left, top, width, height), p, row, column, int(text.size())) == text;
            },
            kPatience);
    }

    // How the game ended: its exit code and what it wrote on standard error, or that it did not.
    std::string ending() {
        int code = -1;
        if (!game->wait_exit(kPatience, code)) return "still running";
        return "exit " + std::to_string(code) + ", errors: \"" + read_file(folder_ + "/errors") + "\"";
    }

    // The game's working folder, where its high score is kept.
    const std::string& folder() const { return folder_; }

    std::unique_ptr<xdriver::Process> game;

private:
    std::unique_ptr<xdriver::Process> start(const std::vector<std::string>& command, const std::string& workdir,
                                            Environment env) {
        env.insert(env.end(), {{"XDG_RUNTIME_DIR", runtime_},
                               {"XDG_CONFIG_HOME", runtime_},  // no settings of the player's own
                               {"XCURSOR_PATH", shared_ + "/cursors"},
                               {"XCURSOR_THEME", "blank"}});
        if (!display_.empty()) env.emplace_back("WAYLAND_DISPLAY", display_);
        if (std::none_of(env.begin(), env.end(), [](const auto& e) { return e.first == "HOME"; }))
            env.emplace_back("HOME", runtime_);
        const std::vector<std::string> line = as_wayland_player(command);
        return std::make_unique<xdriver::Process>(line.front(), workdir, "",
                                                  std::vector<std::string>(line.begin() + 1, line.end()), env);
    }
    // Runs a helper to its end; whether it ended well.
    bool finish(const std::vector<std::string>& command) {
        int code = -1;
        return start(command, runtime_, {})->wait_exit(kPatience, code) && code == 0;
    }

    std::string runtime_, shared_, folder_, program_, display_;
    uint64_t seed_;
    int scale_;
    std::unique_ptr<xdriver::Process> sway_, wayvnc_;
    std::unique_ptr<VncPointer> pointer_;
};

}  // namespace

// The title over its noise with every text read back whole, "+" and "-" moving the level a step a
// press, and Escape ending the game with exit code 0 and nothing on standard error.
TEST(SwayEndToEnd, TheTitleShowsWholeTakesPlusAndMinusAndEscapeEndsTheGameQuietly) {
    if (under_wine()) GTEST_SKIP() << "the Windows program has no Wayland";
    SwayDesktop sway;
    std::vector<std::string> seen;
    Shot shot;
    const bool title =
        xdriver::wait_until([&] { return shows_whole_title(shot = sway.screenshot(), kFullScreen); }, kPatience);
    seen.push_back(title ? "the whole title" : "no title: " + read_text(shot, kFullScreen, 20, 30, 16));
    if (title) {
        xdriver::write_png(std::string(BUILD_DIR) + "/sway_title.png", shot.rgb, shot.width, shot.height);
        // The noise sweeps over the texts too, so a single picture may show a pixel of it in a
        // letter: what counts is that the text comes.
        for (int i = 0; i < 3; ++i) sway.key("plus");
        seen.push_back(sway.wait_text(kFullScreen, 35, 48, "Level : 4") ? "Level : 4" : "no Level : 4");
        sway.key("minus");
        seen.push_back(sway.wait_text(kFullScreen, 35, 48, "Level : 3") ? "Level : 3" : "no Level : 3");
        sway.key("Escape");
        seen.push_back(sway.ending());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"the whole title", "Level : 4", "Level : 3", "exit 0, errors: \"\""}));
}

// Once wtype's keyboard has come and gone, sway's seat keeps wayvnc's keyboard but sends no
// keymap for it, and SDL's Wayland driver would crash at the first modifier keys sway sends. A
// game started then asks sway first, leaves Wayland and plays in the terminal, as without a seat:
// "+" and Escape on its standard input end it quietly but for its one line.
TEST(SwayEndToEnd, AGameStartedAfterAVirtualKeyboardLeftTheSeatPlaysInTheTerminal) {
    if (under_wine()) GTEST_SKIP() << "the Windows program has no Wayland";
    SwayDesktop sway(1, kTestSeed, false);
    std::vector<std::string> seen{sway.typed("plus") ? "typed" : "not typed"};
    write_file(sway.folder() + "/keys", "+\x1b");
    sway.start_game("exec < keys > /dev/null");
    seen.push_back(sway.ending());
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "typed", "exit 0, errors: \"morvaltrek: keine Anzeige zu öffnen, das Spiel läuft im Terminal\n\""}));
}

namespace {

// A whole game as on X (game_e2e.cpp): level 1 won with the rail worked out in advance, laid with
// the virtual pointer; level 2 lost; the high score saved; Escape at the restart prompt and a key
// end it. What was seen at each stage, the first that failed last.
std::vector<std::string> play_a_game(SwayDesktop& sway, const WinningRail& rail) {
    std::vector<std::string> seen;
    bot::Player player(sway, [] { return kFullScreen; });
    const int rail_start = rail.corners.front().second;
    const bot::Area column{400, 0, 400, rail_start};  // where the line falls, down to the rail
    auto stage = [&](bool reached, const std::string& what) {
        seen.push_back(reached ? what : "not " + what);
        return reached;
    };
    if (!stage(sway.wait_text(kFullScreen, 35, 48, "Level : 1"), "the title")) return seen;
    // The pointer rests on the rail's first corner from the level's first step on, so that laying
    // starts with the button at once, however slowly the looks at the screen come on a busy machine.
    std::vector<bot::Point> corners;
    for (const auto& [cx, cy] : rail.corners) corners.push_back({cx, cy});
    player.move_to(corners.front());
    player.key("Return");
    // Each wait looks at what it needs alone, so that a look comes soon after the game showed it.
    if (!stage(player.wait_for(column, [](const Surface& s) { return head_row(s) >= 30; }),
               "level 1 and the line falling"))
        return seen;
    if (!stage(head_row(player.last()) + kLayingRoom <= rail_start, "the line high above the rail")) return seen;
    if (!stage(player.lay_rail(corners, 1, true), "the rail laid")) return seen;
    // The rail and the line's column above it, alone: a look at the whole output would come later.
    corners.push_back({400, 0});
    const Surface laid = player.look(bot::area_around(corners));
    if (!stage(rail_shows(laid, rail.corners) && head_row(laid) < rail_start - 1, "the rail whole before the line"))
        return seen;
    const Surface header = player.look(bot::kStatusLines);
    if (!stage(shows(header, 2, 1, " Highscore:   0") && shows(header, 3, 1, " Deine Punkte: 0"),
               "the header of level 1"))
        return seen;
    if (!stage(player.wait_for(
                   bot::kStatusLines, [&](const Surface& s) { return player.level_over(s, 1); }, kLevelPatience) &&
                   !shows(player.last(), 7, 1, "LOSER"),
               "level 1 won"))
        return seen;
    const Surface level2 = player.last();
    const std::optional<long long> points = read_number(level2, 3, 15);
    seen.push_back("points " + (points ? std::to_string(*points) : "unread"));
    if (!stage(player.wait_for(
                   bot::kStatusLines, [&](const Surface& s) { return player.level_over(s, 2); }, kLevelPatience) &&
                   shows(player.last(), 7, 1, "LOSER"),
               "level 2 lost"))
        return seen;
    if (!stage(player.wait_for(bot::kStatusLines, [](const Surface& s) { return shows(s, 8, 1, kNewHighScore); }),
               "a new high score"))
        return seen;
    player.key("space");
    if (!stage(player.wait_for(bot::kStatusLines, [](const Surface& s) { return shows(s, 9, 1, kRestartPrompt); }),
               "the restart prompt"))
        return seen;
    seen.push_back("saved " + testing::PrintToString(read_file(sway.folder() + "/highscore")));
    player.key("Escape");
    if (!stage(player.wait_for(bot::kStatusLines, [](const Surface& s) { return shows(s, 7, 1, kGoodbye); }),
               "the closing message"))
        return seen;
    const std::optional<long long> high = read_number(player.last(), 2, 14);
    seen.push_back("high score " + (high ? std::to_string(*high) : "unread"));
    player.key("space");
    seen.push_back(sway.ending());
    return seen;
}

}  // namespace

// The rail is laid with the virtual pointer on the full screen, at twice the picture's size, so
// the pointer's place on the output must come to the very pixels the headless run laid: the level
// is won in the same step, for the same points, which the header, the file and the restart show.
TEST(SwayEndToEnd, ARailLaidWithThePointerWinsLevel1AndALostLevel2KeepsTheHighScore) {
    if (under_wine()) GTEST_SKIP() << "the Windows program has no Wayland";
    const std::optional<WinningRail> rail = winning_rail(kTestSeed);
    ASSERT_TRUE(rail) << "no rail wins the seed's level 1";
    const std::string points = std::to_string(rail->won.points);
    SwayDesktop sway;
    EXPECT_EQ(play_a_game(sway, *rail),
              (std::vector<std::string>{"the title", "level 1 and the line falling", "the line high above the rail",
                                        "the rail laid", "the rail whole before the line", "the header of level 1",
                                        "level 1 won", "points " + points, "level 2 lost", "a new high score",
                                        "the restart prompt", "saved " + testing::PrintToString(points + "\r\n"),
                                        "the closing message", "high score " + points, "exit 0, errors: \"\""}));
}

// Alt+Enter leaves full screen for a window of 800 x 600, which sway floats in the middle of the
// output with the picture one to one, and comes back; it is no Enter, so the title stays.
TEST(SwayEndToEnd, AltEnterSwitchesBetweenFullScreenAndAWindow) {
    if (under_wine()) GTEST_SKIP() << "the Windows program has no Wayland";
    SwayDesktop sway;
    std::vector<std::string> seen;
    auto look = [&](const std::string& what, const Placement& p) {
        const bool title = sway.wait_text(p, 20, 30, "Pexa presentiert");
        const Shot shot = sway.screenshot();
        seen.push_back(what + ": " + (title ? read_text(shot, p, 35, 48, 9) : "no title"));
        return title;
    };
    if (look("full screen", kFullScreen)) {
        sway.alt_key("Return");
        if (look("window", kWindow)) {
            sway.alt_key("Return");
            look("full screen again", kFullScreen);
        }
    }
    seen.push_back(sway.game->running() ? "running" : "ended");
    EXPECT_EQ(seen, (std::vector<std::string>{"full screen: Level : 1", "window: Level : 1",
                                              "full screen again: Level : 1", "running"}));
}

namespace {

// Whether every pixel of the picture shows as a block of 2 x 2 output pixels of one colour of the
// palette: sharp, not smoothed by a scaling.
// `pointer`: the surface pixel under the pointer, whose block shows the blank arrow's one pixel.
bool sharp_at_twice(const Shot& shot, std::optional<bot::Point> pointer = {}) {
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (pointer == bot::Point{x, y}) continue;
            const uint32_t c = shot.at(2 * x, 2 * y);
            if (palette_index(c) < 0 || shot.at(2 * x + 1, 2 * y) != c || shot.at(2 * x, 2 * y + 1) != c ||
                shot.at(2 * x + 1, 2 * y + 1) != c)
                return false;
        }
    return true;
}

// A rail across this row, far from column 400 where the line falls; level 1 of the tests' seed has
// nothing red or yellow there.
constexpr int kRailRow = 480, kRailLeft = 60, kRailRight = 260;

}  // namespace

// On an output at scale 2 the game's window counts 800 x 600 units of two pixels each. The picture
// fills the output sharp, each of its pixels a block of 2 x 2, and the pointer, placed on the
// output's pixels, lays a rail on exactly the surface pixels under it.
TEST(SwayEndToEnd, OnAnOutputAtScale2ThePictureIsSharpAndThePointerLaysRailsWhereItPoints) {
    if (under_wine()) GTEST_SKIP() << "the Windows program has no Wayland";
    SwayDesktop sway(2);
    bot::Player player(sway, [] { return kFullScreen; });
    std::vector<std::string> seen;
    seen.push_back("vnc " + std::to_string(sway.vnc_size().first) + "x" + std::to_string(sway.vnc_size().second));
    Shot shot;
    const bool title =
        xdriver::wait_until([&] { return shows_whole_title(shot = sway.screenshot(), kFullScreen); }, kPatience);
    seen.push_back(!title ? "no title" : sharp_at_twice(shot) ? "a sharp title" : "a smoothed title");
    player.key("Return");
    const bool level = player.wait_for([](const Surface& s) { return head_row(s) >= 20; });
    seen.push_back(level ? "level 1" : "no level");
    if (level) {
        const Surface before = player.last();
        player.move_to({kRailLeft, kRailRow});
        bool laid = player.wait_steps(1, 3);
        sway.button(1, true);
        for (int px = kRailLeft + 50; laid && px <= kRailRight; px += 50) {
            player.move_to({px, kRailRow});
            laid = player.wait_for([&](const Surface& s) { return s.is(px, kRailRow, bot::kRed); });
        }
        sway.button(1, false);
        const Surface& now = player.last();
        int on_row = 0, beside = 0;
        for (int py = kRailRow - 2; py <= kRailRow + 2; ++py)
            for (int px = kRailLeft - 2; px <= kRailRight + 2; ++px)
                (py == kRailRow && px >= kRailLeft && px <= kRailRight ? on_row : beside) +=
                    now.is(px, py, bot::kRed) && !before.is(px, py, bot::kRed);
        seen.push_back("rail " + std::to_string(on_row) + " on its row, " + std::to_string(beside) + " beside" +
                       (laid && sharp_at_twice(now.shot) ? ", sharp" : ", not sharp or not laid"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "vnc 1600x1200", "a sharp title", "level 1",
                        "rail " + std::to_string(kRailRight - kRailLeft + 1) + " on its row, 0 beside, sharp"}));
}

// In a window, a drag with the left button held leaves it past its right edge and comes back, as
// on X (pointer_e2e.cpp). Wayland keeps telling the window of a pointer whose button went down in
// it; out there the game's pointer is off the screen, so no rail runs toward it, and back inside
// the rail joins the last place read inside to the first place read back in.
TEST(SwayEndToEnd, ADragOutOfTheWindowLaysNoRailOutsideAndJoinsWhereItComesBack) {
    if (under_wine()) GTEST_SKIP() << "the Windows program has no Wayland";
    constexpr int kStartX = 600, kInX = 700, kOutX = 880, kOutRow = 470, kTopRow = 440, kBottomRow = 520;
    SwayDesktop sway;
    bot::Player player(sway, [] { return kWindow; });
    std::vector<std::string> seen;
    auto stage = [&](bool reached, const std::string& what) {
        seen.push_back(reached ? what : "not " + what);
        return reached;
    };
    auto drag = [&] {
        if (!stage(sway.wait_text(kFullScreen, 20, 30, "Pexa presentiert"), "the title")) return;
        sway.alt_key("Return");
        if (!stage(sway.wait_text(kWindow, 20, 30, "Pexa presentiert"), "a window")) return;
        player.key("Return");
        if (!stage(sway.wait_text(kWindow, 5, 1, " levelpunkte:"), "level 1")) return;
        const Surface before = player.look();
        // The drag is paced by the game's own steps, counted by its thread's sleeps: a look at the
        // screen takes a few of them, and the line would leave the field before a drag paced by
        // looks were through. The screen is looked at once the pointer is let go.
        player.move_to({kStartX, kTopRow});
        if (!stage(wait_game_sleeps(*sway.game, 3), "pointed")) return;
        // The button is let go however the drag ends, so that sway is left with no button held.
        sway.button(1, true);
        const bool dragged = [&] {
            for (const auto& [p, steps] : std::vector<std::pair<bot::Point, int>>{
                     {{kInX, kTopRow}, 3}, {{kOutX, kOutRow}, 4}, {{kOutX, kBottomRow}, 4}, {{kInX, kBottomRow}, 4}}) {
                player.move_to(p);
                if (!stage(wait_game_sleeps(*sway.game, steps),
                           "at " + std::to_string(p.x) + "," + std::to_string(p.y)))
                    return false;
            }
            return true;
        }();
        sway.button(1, false);
        if (!dragged || !stage(player.wait_steps(1, 3), "let go while level 1 ran")) return;
        const Surface now = player.look();  // the steps were read off the status lines alone
        auto laid = [&](int x, int y) { return now.is(x, y, bot::kRed) && !before.is(x, y, bot::kRed); };
        int first = 0, join = 0, beyond = 0;
        for (int px = kStartX; px <= kInX; ++px) first += laid(px, kTopRow);
        for (int py = kTopRow; py <= kBottomRow; ++py) join += laid(kInX, py);
        for (int py = kTopRow - 10; py <= kBottomRow + 10; ++py)
            for (int px = kInX + 1; px < 800; ++px) beyond += laid(px, py);
        seen.push_back("red: " + std::to_string(first) + " inside, " + std::to_string(join) + " in the join, " +
                       std::to_string(beyond) + " beyond");
    };
    drag();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"the title", "a window", "level 1", "pointed", "at 700,440", "at 880,470",
                                        "at 880,520", "at 700,520", "let go while level 1 ran",
                                        "red: " + std::to_string(kInX - kStartX + 1) + " inside, " +
                                            std::to_string(kBottomRow - kTopRow + 1) + " in the join, 0 beyond"}));
}

namespace {

// How the window's picture stands in the output: every pixel of it a colour of the palette, as
// drawn one to one, and every pixel around it the one colour of the empty tile.
std::string one_to_one_alone(const Shot& shot, const Placement& window) {
    int blended = 0, outside = 0;
    const uint32_t empty = shot.at(0, 0);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const bool in = x >= window.left && x < window.left + 800 && y >= window.top && y < window.top + 600;
            if (in) blended += palette_index(shot.at(x, y)) < 0;
            else outside += shot.at(x, y) != empty;
        }
    return std::to_string(blended) + " blended, " + std::to_string(outside) + " of the picture outside";
}

}  // namespace

// Many players tile every window on sway, and a rule of theirs makes sway tile the game's too. The
// game starts full screen, sharp at twice the size. Alt+Enter leaves it for the window of 800 x 600:
// sway tiles it, and as the window keeps its size sway sets it in the middle of its tile (the whole
// output), the picture one to one and nothing of it around. The pointer lays a rail on the very
// pixels it points at there, and Alt+Enter again brings full screen back with the rail in it.
TEST(SwayEndToEnd, OnATilingDesktopAltEnterGivesATiledWindowOneToOneWhereThePointerLaysRails) {
    if (under_wine()) GTEST_SKIP() << "the Windows program has no Wayland";
    SwayDesktop sway(1, kTestSeed, true, Layout::tiling);
    Placement place = kFullScreen;
    bot::Player player(sway, [&] { return place; });
    const bot::Area rail_area{kRailLeft - 2, kRailRow - 2, kRailRight + 2, kRailRow + 2};
    std::vector<std::string> seen;
    auto tiled = [&] { return sway.tiled() ? "tiled, " : "floating, "; };
    auto stage = [&](bool reached, const std::string& what) {
        seen.push_back(reached ? what : "not " + what);
        return reached;
    };
    auto play = [&] {
        // The pointer comes onto the game first, as a player's hand does: the game's arrow shows
        // then, blank here but for its one pixel, and not sway's own over the picture.
        const bot::Point corner{799, 599};
        player.move_to(corner);
        Shot shot;
        if (!stage(xdriver::wait_until([&] { return shows_whole_title(shot = sway.screenshot(), kFullScreen); },
                                       kPatience),
                   "the title"))
            return;
        seen.push_back(std::string("full screen: ") + tiled() + (sharp_at_twice(shot, corner) ? "sharp" : "not sharp"));
        sway.alt_key("Return");
        place = kWindow;
        if (!stage(xdriver::wait_until([&] { return shows_whole_title(shot = sway.screenshot(), kWindow); }, kPatience),
                   "the title in the window"))
            return;
        seen.push_back(std::string("window: ") + tiled() + one_to_one_alone(shot, kWindow));
        player.key("Return");
        if (!stage(sway.wait_text(kWindow, 5, 1, " levelpunkte:"), "level 1")) return;
        const Surface before = player.look(rail_area);
        if (!stage(player.lay_rail({{kRailLeft, kRailRow}, {kRailRight, kRailRow}}, 1), "the rail laid")) return;
        const Surface now = player.look(rail_area);
        int on_row = 0, beside = 0;
        for (int py = rail_area.top; py <= rail_area.bottom; ++py)
            for (int px = rail_area.left; px <= rail_area.right; ++px)
                (py == kRailRow && px >= kRailLeft && px <= kRailRight ? on_row : beside) +=
                    now.is(px, py, bot::kRed) && !before.is(px, py, bot::kRed);
        seen.push_back("rail " + std::to_string(on_row) + " on its row, " + std::to_string(beside) + " beside");
        sway.alt_key("Return");
        place = kFullScreen;
        const std::vector<std::pair<int, int>> rail{{kRailLeft, kRailRow}, {kRailRight, kRailRow}};
        stage(player.wait_for(
                  rail_area, [&](const Surface& s) { return rail_shows(s, rail); }, kPatience),
              "the rail in full screen again");
    };
    play();
    seen.push_back(sway.game->running() ? "running" : "ended");
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "the title", "full screen: tiled, sharp", "the title in the window",
                        "window: tiled, 0 blended, 0 of the picture outside", "level 1", "the rail laid",
                        "rail " + std::to_string(kRailRight - kRailLeft + 1) + " on its row, 0 beside",
                        "the rail in full screen again", "running"}));
}
