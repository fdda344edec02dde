// bot.h -- a player for the real game under Xvfb. It reads the level off the screen, replays the
// game's steering rule on that picture to foresee where the line will go, and lays red rails with
// the real mouse where the replay shows they lead the line into the disc.
//
// The soak run plays with the planner; the end-to-end tests use the player's looks, its waits on
// the screen and its laying of a given rail. Like xdriver.h it stays clear of Xlib.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen_reader.h"
#include "xdriver.h"

namespace bot {

constexpr int kRed = 4, kYellow = 14, kWhite = 15;
constexpr int kWidth = 800, kHeight = 600;

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

// Where the status lines are rewritten every step; a rail drawn across them would be wiped out.
bool near_status_lines(int x, int y);

// A rectangle of the surface, its corners included: the part of it that a look needs.
struct Area {
    int left, top, right, bottom;
};
// The status lines at the top left, the level's points and number, and the messages under them:
// WINNER or LOSER, the new high score, the restart prompt, the closing message.
constexpr Area kStatusLines{0, 0, 511, 79};
// The smallest area that holds the points.
Area area_around(const std::vector<Point>& points);

// One screenshot, seen as the game's surface.
struct Surface {
    Shot shot;
    Placement place;
    uint32_t rgb(int x, int y) const { return surface_colour(shot, place, x, y); }
    bool is(int x, int y, int colour) const {
        return x >= 0 && y >= 0 && x < kWidth && y < kHeight && rgb(x, y) == palette_rgb(colour, shot.depth);
    }
};

// ---- Reading text that the level's drawing may partly cover.

// Whether the visible pixels of a text cell agree with a character's glyph: white ink where the
// glyph is set, black paper where it is not. Pixels of any other colour are covered by the
// level's drawing and say nothing. `ink_seen` counts the glyph's pixels that are visible.
bool cell_agrees(const Surface& s, int row, int column, unsigned char ch, int& ink_seen);
// The text stands at the row and column: every cell agrees, and enough of the ink shows.
bool shows(const Surface& s, int row, int column, const std::string& text);
// The number printed from the cell on ("  0", " 1234": a sign cell, then digits, then blanks to
// the end of the row's first 12 cells), or nothing when the drawing hides too much to be sure.
std::optional<long long> read_number(const Surface& s, int row, int column);
// The pixels of a row of cells, for failure messages: '#' white, '.' black, 'r' red, 'y' yellow.
std::string pixel_map(const Surface& s, int row, int column, int length);

// The line's head while it falls down column 400: the lowest pixel of the white trail that runs
// down from (400, 1); 0 before the first step.
int head_row(const Surface& s);

// Whether every pixel of a rail, its corners given in order with each stretch straight or
// diagonal, is red.
bool rail_shows(const Surface& s, const std::vector<std::pair<int, int>>& corners);

// ---- The steering rule, replayed on a picture of the surface.

// What the game's probes make of a pixel. White is kept apart from the rest only to find the trail.
enum class Kind : uint8_t { other, red, yellow, white };

class Field {
public:
    Field() = default;
    explicit Field(const Surface& s);
    Kind at(int x, int y) const {  // off the surface the game reads -1: neither red nor yellow
        return x >= 0 && y >= 0 && x < kWidth && y < kHeight ? kinds_[index(x, y)] : Kind::other;
    }
    void set(int x, int y, Kind k) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) kinds_[index(x, y)] = k;
    }
    static size_t index(int x, int y) { return static_cast<size_t>(y) * kWidth + x; }

private:
    std::vector<Kind> kinds_;
};

// The head and the way it goes, as an index into the game's probe order: down, right, left, up,
// down-left, down-right, up-right, up-left.
struct Head {
    int x = 400, y = 0, dir = 0;
};

enum class Fate { moving, won, lost };

// One step of the game's steering loop on the field: turn to the first red neighbour, win on a
// yellow side, move and leave a white pixel, lose past the edge.
Fate step(Field& field, Head& head);

// The line's way from a head on a field, with no help: the head after 0, 1, 2, ... steps.
struct Course {
    std::vector<Head> heads;
    Fate fate = Fate::moving;  // moving: still going when the step budget ran out
};
Course foresee(Field field, Head head, int max_steps = 6000);

// A rail: its corners in drawing order, the first on the line's way.
struct Rail {
    std::vector<Point> corners;
    int lead = 0;      // steps from the planning state until the head comes next to the rail
    int to_win = 0;    // steps from the planning state until the replay wins
    int near_red = 0;  // red pixels next to the rail's sideways and upward parts
};

// The best rail found within `budget` that leads the head into the disc: straight stretches at
// right angles, starting on the head's own way (`course`, on `field`) and coming next to the head
// no sooner than `min_lead` steps on. It is searched pixel by pixel so that no red pixel can pull
// the head off it, preferring rails that start soon, turn seldom and keep a pixel's room from red;
// then the replay, with the rail painted in, must see the head run along it into the disc.
std::optional<Rail> plan_rail(const Field& field, const Course& course, int min_lead, std::chrono::milliseconds budget);

// ---- The player at the real game.

// What the player plays at: a screen to look at, a keyboard and a pointer with buttons. Keys are
// named as X keysyms ("Return", "space", "plus"); the pointer goes to screen pixels.
class Desk {
public:
    virtual ~Desk() = default;
    virtual Shot screenshot() = 0;
    // The rectangle of screen pixels given, where the desk can take less than the whole screen:
    // less to take and to read, so a look comes sooner on a busy machine. This one takes it all.
    virtual Shot screenshot_of(int /*left*/, int /*top*/, int /*width*/, int /*height*/) { return screenshot(); }
    virtual void key(const std::string& name) = 0;
    virtual void move_pointer(int x, int y) = 0;
    virtual void button(int number, bool press) = 0;
};

// The X server's screen, and its keyboard and pointer through XTest.
class XDesk : public Desk {
public:
    explicit XDesk(xdriver::XServer& x) : x_(x) {}
    Shot screenshot() override;
    void key(const std::string& name) override;
    void move_pointer(int x, int y) override;
    void button(int number, bool press) override;

private:
    xdriver::XServer& x_;
};

class Player {
public:
    Player(xdriver::XServer& x, std::function<Placement()> placement);
    Player(Desk& desk, std::function<Placement()> placement);

    Surface look();
    // A look at only the area, where the desk takes parts of the screen; the rest reads as unseen.
    Surface look(const Area& area);
    bool wait_for(const std::function<bool(const Surface&)>& cond,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool wait_for(const Area& area, const std::function<bool(const Surface&)>& cond,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));
    const Surface& last() const { return last_; }

    void key(const std::string& name);
    void move_to(Point p);

    // Lays a rail with the real mouse: the pointer rests on the first corner for a few steps, so
    // that the game reads it there before the button goes down, then with the button held visits
    // each corner in turn until the stretch to it shows red, and lets go. False when the level
    // ended first, or a stretch did not show within the patience. Each wait looks only at what it
    // needs: the status lines, then the stretch. A desk that takes that part alone does not see the
    // level end during a stretch; the stretch then does not show. `resting`: the pointer rests on
    // the first corner already, and the game has read it there, so the button goes down at once.
    bool lay_rail(const std::vector<Point>& corners, int level, bool resting = false);

    // The level has ended: the next one shows its number in the status line, or "LOSER" stands
    // below it. "WINNER" is only seen by luck, as the next level is built at once.
    bool level_over(const Surface& s, int level);
    bool saw_winner() const { return saw_winner_; }

    // Waits until the level has taken `count` more steps, each at least 10 ms: its points in the
    // status line shrink by a hundredth a step. False when the level ends or its points are hidden.
    // It looks at the status lines alone.
    bool wait_steps(int level, int count);

    // Lays one rail that the replay shows leading the line into the disc, starting a little ahead
    // of the head on its way. `s` is a recent look at the level. Returns false when there was
    // nothing to do: the level is over, the head can't be found, or no rail is good enough.
    bool draw_rail(const Surface& s, int level);

    // Plays the level to its end, laying rails until the replay shows the line reaching the disc
    // and looking again whenever the line strays from what was foreseen. True when it was won;
    // false when lost, or when `timeout` passed first (then `timed_out` is set).
    bool play_level(int level, std::chrono::milliseconds timeout, bool& timed_out);

    // After "LOSER": the high-score message (when the score beat the stored one) and the restart
    // prompt below it. Returns the prompt's row, 0 when it did not come.
    int restart_prompt_row();

    int rails_drawn() const { return rails_drawn_; }

private:
    struct Sighting {  // the head and the picture it was found on
        Field field;
        Head head;
    };
    std::optional<Sighting> find_head(int level);
    std::optional<Rail> plan(const Sighting& seen, const Course& course);
    bool lay(const Rail& rail, const Sighting& seen, const Course& course, int level);

    std::unique_ptr<Desk> own_desk_;  // the X server's, when the player was given one
    Desk& desk_;
    std::function<Placement()> placement_;
    Surface last_;
    bool saw_winner_ = false;
    int rails_drawn_ = 0;
};

}  // namespace bot
