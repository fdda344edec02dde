// game_e2e.cpp -- a whole game on the real program under Xvfb: the line falls from the top, a rail
// drawn with the real mouse leads it into the yellow disc, the next level is lost, the new high
// score is kept in its file, and Escape at the restart prompt ends the game.
//
// Every level is laid out at random (the disc, and one red line per level), so the test reads
// the layout off the screen, and a text it checks may lie partly under the disc or a red line:
// the level's drawing goes over the header after it is printed.
#include "e2e_common.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <vector>

#include "../glyph_match.h"

namespace {

constexpr int kRed = 4, kYellow = 14, kWhite = 15;

// A level ends within seconds when the line just falls, but red lines and rails may lead it a
// long way round first.
constexpr auto kLevelPatience = 120s;

// Where the status lines are rewritten every step; a rail drawn across them would be wiped out.
bool near_status_lines(int x, int y) { return x < 232 && y >= 28 && y < 52; }

struct Point {
    int x, y;
};

// One screenshot, seen as the game's surface.
struct Surface {
    Shot shot;
    Placement place;
    uint32_t rgb(int x, int y) const { return surface_colour(shot, place, x, y); }
    bool is(int x, int y, int colour) const {
        return x >= 0 && y >= 0 && x < 800 && y < 600 && rgb(x, y) == palette_rgb(colour);
    }
};

// Whether the visible pixels of a text cell agree with a character's glyph: white ink where the
// glyph is set, black paper where it is not. Pixels of any other colour are covered by the
// level's drawing and say nothing. `ink_seen` counts the glyph's pixels that are visible.
bool cell_agrees(const Surface& s, int row, int column, unsigned char ch, int& ink_seen) {
    ink_seen = 0;
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) {
            const bool set = screen::kFont[ch][dy] & (0x80 >> dx);
            const uint32_t c = s.rgb((column - 1) * 8 + dx, (row - 1) * 8 + dy);
            if (c == 0) {
                if (set) return false;
            } else if (c == palette_rgb(kWhite)) {
                if (!set) return false;
                ++ink_seen;
            }
        }
    return true;
}

// The text stands at the row and column: every cell agrees, and enough of the ink shows,
// so cells buried under the disc do not pass for text. (The disc can hide a few letters whole.)
bool shows(const Surface& s, int row, int column, const std::string& text) {
    int seen = 0, total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        int ink_seen = 0;
        if (!cell_agrees(s, row, column + int(i), ch, ink_seen)) return false;
        seen += ink_seen;
        for (uint8_t bits : screen::kFont[ch]) total += std::popcount(bits);
    }
    return seen > 0 && seen * 4 >= total;
}

// The number printed from the cell on ("  0", " 1234": a sign cell, then digits, then blanks to
// the end of the row's first 12 cells), or nothing when the drawing hides too much to be sure.
std::optional<long long> read_number(const Surface& s, int row, int column) {
    std::string text;
    for (int k = column; k < column + 12; ++k) {
        char found = 0;
        for (char ch : std::string(" -0123456789")) {
            int ink_seen = 0;
            if (!cell_agrees(s, row, k, static_cast<unsigned char>(ch), ink_seen)) continue;
            if (found) return std::nullopt;  // two characters fit what is visible
            found = ch;
        }
        if (!found) return std::nullopt;
        text += found;
    }
    if (text[0] != ' ' && text[0] != '-') return std::nullopt;
    size_t end = 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == 1 || text.find_first_not_of(' ', end) != std::string::npos) return std::nullopt;
    const long long magnitude = std::stoll(text.substr(1, end - 1));
    return text[0] == '-' ? -magnitude : magnitude;
}

// The line's head while it falls down column 400: the lowest pixel of the white trail that runs
// down from (400, 1); 0 before the first step.
int head_row(const Surface& s) {
    int y = 0;
    while (y + 1 < 600 && s.is(400, y + 1, kWhite)) ++y;
    return y;
}

// The trail has grown 30 pixels down column 400, or the head has been turned off it by the
// level's drawing (something lies next to the trail's end).
bool falls_or_turned(const Surface& s) {
    const int h = head_row(s);
    if (h >= 30) return true;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (!(dx == 0 && dy <= 0) && h + dy >= 0 && s.rgb(400 + dx, h + dy) != 0) return true;
    return false;
}

// A yellow pixel at the middle of the disc (the one nearest the mean of its pixels), keeping
// clear of the status lines.
std::optional<Point> disc_middle(const Surface& s) {
    long long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (s.is(x, y, kYellow)) sx += x, sy += y, ++n;
    if (n == 0) return std::nullopt;
    const double mx = double(sx) / n, my = double(sy) / n;
    std::optional<Point> best;
    double best_d = 1e18;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (s.is(x, y, kYellow) && !near_status_lines(x, y)) {
                const double d = (x - mx) * (x - mx) + (y - my) * (y - my);
                if (d < best_d) best_d = d, best = Point{x, y};
            }
    return best;
}

// The corners of a rail from the start in column 400 to the disc: across, then up or down, so
// that the line meets it at its start and nowhere else. A disc above the status lines is reached
// round their right end.
std::vector<Point> rail_corners(Point start, Point target) {
    const int across = target.x < 232 && target.y < 52 ? 240 : target.x;
    std::vector<Point> corners{start};
    for (Point p : {Point{across, start.y}, Point{across, target.y}, target})
        if (p.x != corners.back().x || p.y != corners.back().y) corners.push_back(p);
    return corners;
}

// The pixels of a row of cells, for failure messages: '#' white, '.' black, 'r' red, 'y' yellow.
std::string pixel_map(const Surface& s, int row, int column, int length) {
    std::string map = "\n";
    for (int y = (row - 1) * 8; y < row * 8; ++y) {
        for (int x = (column - 1) * 8; x < (column - 1 + length) * 8; ++x) {
            const int c = palette_index(s.rgb(x, y));
            map += c == 0 ? '.' : c == kWhite ? '#' : c == kRed ? 'r' : c == kYellow ? 'y' : '?';
        }
        map += '\n';
    }
    return map;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Player {
public:
    Player(xdriver::XServer& x, RunningGame& game) : x_(x), game_(game) {}

    Surface look() { return {take_shot(x_), game_.placement()}; }

    bool wait_for(const std::function<bool(const Surface&)>& cond, std::chrono::milliseconds timeout = kPatience) {
        return xdriver::wait_until([&] { return cond(last_ = look()); }, timeout);
    }
    const Surface& last() const { return last_; }

    void key(const std::string& name) { xdriver::key(x_.display(), name); }

    void move_to(Point p) {
        const Placement place = game_.placement();
        xdriver::move_pointer(x_.display(), place.sx(p.x), place.sy(p.y));
    }

    // The level has ended: the next one shows its number in the status line, or "LOSER" stands
    // below it. "WINNER" is only seen by luck, as the next level is built at once.
    bool level_over(const Surface& s, int level) {
        if (shows(s, 7, 1, "WINNER") || shows(s, 4, 1, "WINNER")) saw_winner_ = true;
        return shows(s, 6, 1, " level: " + std::to_string(level + 1)) || shows(s, 7, 1, "LOSER");
    }
    bool saw_winner() const { return saw_winner_; }

    // Lays a rail from below the falling head to the disc with the left button held. Returns
    // false when there was nothing to do (the head has left column 400, or is too low already).
    bool draw_rail(const Surface& s, int level) {
        const int head = head_row(s);
        const std::optional<Point> target = disc_middle(s);
        if (!target || head < 1) return false;
        const int start_y = std::max(64, head + 75);
        if (start_y > 590) return false;
        const std::vector<Point> corners = rail_corners({400, start_y}, *target);

        // The game joins each reading of the pointer to the one before while the button is held:
        // let it read the start a few times first, or the rail would begin where the pointer was.
        move_to(corners[0]);
        const int head_then = head_row(look());
        if (!wait_for([&](const Surface& now) { return head_row(now) >= head_then + 6 || level_over(now, level); }))
            return false;
        if (level_over(last(), level)) return false;

        xdriver::button(x_.display(), 1, true);
        bool laid = true;
        for (size_t i = 0; i < corners.size() && laid; ++i) {
            if (i > 0) move_to(corners[i]);
            const Point c = corners[i];
            laid = wait_for([&](const Surface& now) { return now.is(c.x, c.y, kRed) || level_over(now, level); });
        }
        xdriver::button(x_.display(), 1, false);
        std::cout << "  rail from (400," << start_y << ") to the disc at (" << target->x << "," << target->y
                  << "), head at y=" << head << ", " << corners.size() << " corners\n";
        return laid;
    }

    // After "LOSER": the high-score message (when the score beat the stored one) and the restart
    // prompt below it. Returns the prompt's row.
    int restart_prompt_row() {
        const bool found = wait_for([](const Surface& s) {
            return shows(s, 8, 1, "Highscore geknackt ;)") || shows(s, 8, 1, "Mit ESC beenden, Taste zum Neustart..");
        });
        if (!found) return 0;
        if (shows(last(), 8, 1, "Mit ESC beenden, Taste zum Neustart..")) return 8;
        key("space");
        return wait_for([](const Surface& s) { return shows(s, 9, 1, "Mit ESC beenden, Taste zum Neustart.."); }) ? 9 : 0;
    }

private:
    xdriver::XServer& x_;
    RunningGame& game_;
    Surface last_;
    bool saw_winner_ = false;
};

}  // namespace

TEST(GameEndToEnd, RailLeadsTheLineIntoTheDiscAndALostLevelKeepsTheHighScore) {
    xdriver::XServer x(800, 600, false);
    RunningGame game(x);
    Player player(x, game);
    game.point_at_window();
    ASSERT_TRUE(game.wait_text(35, 48, "Level : 1"));
    ASSERT_EQ(game.placement().scale, 1.0);

    // Enter starts level 1: the header, and the line falling from the top centre.
    xdriver::key(x.display(), "Return");
    ASSERT_TRUE(player.wait_for([](const Surface& s) {
        return shows(s, 2, 1, " Highscore:   0") && shows(s, 3, 1, " Deine Punkte: 0");
    })) << pixel_map(player.last(), 2, 1, 20) << pixel_map(player.last(), 3, 1, 20);

    // A rail from below the head to the disc wins the level. The level's own red line may turn
    // the head away first, so a lost attempt is answered and level 1 tried again.
    bool won = false;
    for (int attempt = 1; attempt <= 6 && !won; ++attempt) {
        if (attempt > 1) {
            const int prompt = player.restart_prompt_row();
            ASSERT_GT(prompt, 0) << "no restart prompt after LOSER";
            player.key("space");
            ASSERT_TRUE(player.wait_for([](const Surface& s) {
                return !shows(s, 7, 1, "LOSER") && shows(s, 6, 1, " level: 1") && shows(s, 3, 1, " Deine Punkte: 0");
            })) << "no new level 1 after the restart key";
        }
        std::cout << "attempt " << attempt << "\n";
        ASSERT_TRUE(player.wait_for([&](const Surface& s) { return falls_or_turned(s) || player.level_over(s, 1); }))
            << "the line does not fall down column 400";
        if (head_row(player.last()) < 30)
            std::cout << "  the level's drawing turned the line at y=" << head_row(player.last()) << "\n";
        const Surface start = player.last();
        if (!player.level_over(start, 1) && !player.draw_rail(start, 1)) std::cout << "  no rail drawn\n";
        ASSERT_TRUE(player.wait_for([&](const Surface& s) { return player.level_over(s, 1); }, kLevelPatience))
            << "level 1 neither won nor lost";
        won = shows(player.last(), 6, 1, " level: 2");
        std::cout << "  " << (won ? "won" : "lost") << "\n";
    }
    ASSERT_TRUE(won) << "no rail led the line into the disc in six attempts";
    if (player.saw_winner()) std::cout << "  WINNER seen\n";

    // The next level shows the points won in its header; the high score is not saved yet.
    ASSERT_TRUE(player.wait_for([](const Surface& s) {
        return shows(s, 2, 1, " Highscore:   0") && shows(s, 3, 1, " Deine Punkte:");
    })) << pixel_map(player.last(), 2, 1, 20) << pixel_map(player.last(), 3, 1, 20);
    Surface level2 = player.last();
    xdriver::write_png(std::string(BUILD_DIR) + "/game.png", level2.shot.rgb, level2.shot.width, level2.shot.height);
    std::optional<long long> score = read_number(level2, 3, 15);
    if (score) {
        EXPECT_GT(*score, 0);
    } else {
        std::cout << "  the score in the header of level 2 is hidden by the disc or a red line\n";
    }

    // Left alone, the line falls off the bottom (or wins by chance; the score then only grows).
    int level = 2;
    for (;;) {
        ASSERT_TRUE(player.wait_for([&](const Surface& s) { return player.level_over(s, level); }, kLevelPatience))
            << "level " << level << " neither won nor lost";
        if (shows(player.last(), 7, 1, "LOSER")) break;
        ++level;
        ASSERT_LT(level, 20);
        std::cout << "  level " << level - 1 << " won by chance\n";
        ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 3, 1, " Deine Punkte:"); }));
        const std::optional<long long> more = read_number(player.last(), 3, 15);
        if (more && score) {
            EXPECT_GT(*more, *score);
        }
        score = more;
    }

    // The score beats the stored 0: it is saved, announced, and after a key the restart prompt.
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 8, 1, "Highscore geknackt ;)"); }));
    player.key("space");
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 9, 1, "Mit ESC beenden, Taste zum Neustart.."); }));
    const std::string saved = read_file(game.folder + "/highscore");
    ASSERT_GE(saved.size(), 3u) << "highscore file: '" << saved << "'";
    ASSERT_EQ(saved.substr(saved.size() - 2), "\r\n");
    const std::string digits = saved.substr(0, saved.size() - 2);
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << saved;
    ASSERT_NE(digits[0], '0') << saved;
    const long long high = std::stoll(digits);
    std::cout << "  level " << level << " lost, high score file: " << high << "\n";
    if (score) {
        EXPECT_EQ(high, *score) << "the file does not hold the score of the lost level";
    }

    // Escape at the prompt: it stays queued, a new level 1 is built with the new high score in
    // its header, and its first steps take the keys and quit.
    player.key("Escape");
    ASSERT_TRUE(player.wait_for([](const Surface& s) {
        return shows(s, 7, 1, " Das Programm wird jetzt mit einer belibigen Taste beendet. . .");
    }));
    const Surface quit = player.last();
    EXPECT_TRUE(shows(quit, 2, 1, " Highscore:")) << pixel_map(quit, 2, 1, 20);
    EXPECT_TRUE(shows(quit, 3, 1, " Deine Punkte: 0")) << pixel_map(quit, 3, 1, 20);
    const std::optional<long long> shown_high = read_number(quit, 2, 14);
    if (shown_high) {
        EXPECT_EQ(*shown_high, high) << "the new header does not show the saved high score";
    }
    EXPECT_TRUE(score || shown_high) << "the disc and red lines hid both readings of the score";
    EXPECT_TRUE(game.process->running());

    player.key("space");
    int code = -1;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code));
    EXPECT_EQ(code, 0);
}
