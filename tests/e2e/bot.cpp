// bot.cpp -- a player for the real game under Xvfb (see bot.h).
//
// The replay is exact as long as the picture is: the game keeps no map and steers only by the
// pixels around the head, so the screenshot plus the head's place and heading is the whole state.
// The head is found by what turns white between looks, and a rail is only laid when the replay,
// with the rail painted in, ends in the disc.
#include "bot.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>

#include "../glyph_match.h"
#include "screen/font.h"

namespace bot {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The game's step order and the four sides that win on yellow.
constexpr Point kStep[8] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
constexpr Point kSides[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

// The game takes a step every 10 ms or a little more.
constexpr auto kStepTime = 10ms;
// Planning time, and the steps it and the laying of a rail may take before the head gets there.
// Laying waits for the game to read the pointer and for each segment to show, about 15 steps; the
// rail is planned with room to spare, and only when nothing else is left with less.
constexpr auto kPlanBudget = 120ms;
constexpr int kPlanSteps = 20;
constexpr int kLayingSteps = 35, kHurriedLayingSteps = 20, kLeastLayingSteps = 12;
constexpr int kSegmentsInLead = 3, kStepsPerSegment = 5;
constexpr auto kPatience = 60s;        // as the tests' own: a busy machine may be slow
constexpr auto kSegmentPatience = 1s;  // a segment shows within a few steps, or something is wrong

// Turns to the first red neighbour, then checks the sides for yellow; the caller moves and paints.
template <class Picture>
Fate probe(const Picture& f, Head& h) {
    for (int d = 0; d < 8; ++d)
        if (f.at(h.x + kStep[d].x, h.y + kStep[d].y) == Kind::red) {
            h.dir = d;
            break;
        }
    for (const Point& side : kSides)
        if (f.at(h.x + side.x, h.y + side.y) == Kind::yellow) return Fate::won;
    return Fate::moving;
}

// Moves one pixel; the field reaches one past the right and bottom edges.
Fate move(Head& h) {
    h.x += kStep[h.dir].x, h.y += kStep[h.dir].y;
    return h.y == 601 || h.y == -1 || h.x == -1 || h.x > 800 ? Fate::lost : Fate::moving;
}

bool on_surface(int x, int y) { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }

// A pixel whose whiteness says nothing about the head: off the surface, under the status lines
// (rewritten every step), or white before the line came.
bool uninformative(const Field& before, int x, int y) {
    return !on_surface(x, y) || near_status_lines(x, y) || before.at(x, y) == Kind::white;
}

// A field with a few pixels of trail painted over it, to look a little ahead without a copy.
struct Trail {
    const Field& field;
    std::vector<size_t> white;
    Kind at(int x, int y) const {
        if (on_surface(x, y) && std::find(white.begin(), white.end(), Field::index(x, y)) != white.end())
            return Kind::white;
        return field.at(x, y);
    }
};

std::vector<Head> way_ahead(const Field& f, Head h, int steps) {
    Trail trail{f, {}};
    std::vector<Head> way{h};
    for (int i = 0; i < steps; ++i) {
        if (probe(trail, h) == Fate::won || move(h) == Fate::lost) break;
        if (on_surface(h.x, h.y)) trail.white.push_back(Field::index(h.x, h.y));
        way.push_back(h);
    }
    return way;
}

// Steps the head has taken along its way since `before` was seen, as the screen shows: the step
// before the first telling pixel of the way that is not white yet.
int progress(const Surface& s, const Field& before, const std::vector<Head>& way) {
    for (size_t i = 1; i < way.size(); ++i) {
        const Head& h = way[i];
        if (!uninformative(before, h.x, h.y) && !s.is(h.x, h.y, kWhite)) return static_cast<int>(i) - 1;
    }
    return static_cast<int>(way.size()) - 1;
}

// Pixels outside the status lines that have turned white between two pictures.
bool turned_white(const Field& before, const Field& after) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (after.at(x, y) == Kind::white && before.at(x, y) != Kind::white && !near_status_lines(x, y))
                return true;
    return false;
}

// ---- Planning.

int sign(int v) { return (v > 0) - (v < 0); }

template <class F>
void for_each_pixel(Point a, Point b, F f) {
    const int dx = sign(b.x - a.x), dy = sign(b.y - a.y);
    for (Point p = a;; p.x += dx, p.y += dy) {
        f(p);
        if (p == b) break;
    }
}

template <class F>
void for_each_rail_pixel(const std::vector<Point>& corners, F f) {
    for (size_t i = 1; i < corners.size(); ++i) for_each_pixel(corners[i - 1], corners[i], f);
}

bool wins_at(const Field& f, Point p) {
    for (const Point& side : kSides)
        if (f.at(p.x + side.x, p.y + side.y) == Kind::yellow) return true;
    return false;
}

// The cheapest rail from the head's way to a pixel next to the disc, found over the states (pixel,
// way of arrival) of a head running along a rail. A step may go on only where the probes that
// come before the rail's own way find no red: going down needs nothing; right needs nothing red
// below; left nothing below, nor on the right where it turns; up nothing on either side, nor below
// where it turns. The head's way up to the rail's start counts as white, as the head burns it.
class RailSearch {
public:
    RailSearch(const Field& field, const Course& course, int min_lead, const std::vector<int>& branches)
        : field_(field),
          course_(course),
          min_lead_(min_lead),
          branches_(branches),
          course_at_(kPixels, INT_MAX),
          near_step_(kPixels, INT_MAX),
          near_red_(kPixels, 0),
          banned_(kPixels, 0),
          dist_(kPixels * 4),
          parent_(kPixels * 4),
          origin_(kPixels * 4) {
        const int last = std::min(branches.back() + 1, static_cast<int>(course.heads.size()) - 1);
        for (int i = last; i >= 0; --i) {
            const Head& h = course.heads[i];
            if (on_surface(h.x, h.y)) course_at_[Field::index(h.x, h.y)] = i;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (on_surface(h.x + dx, h.y + dy)) near_step_[Field::index(h.x + dx, h.y + dy)] = i;
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (field.at(x, y) == Kind::yellow) {
                    disc_.x0 = std::min(disc_.x0, x - 1), disc_.y0 = std::min(disc_.y0, y - 1);
                    disc_.x1 = std::max(disc_.x1, x + 1), disc_.y1 = std::max(disc_.y1, y + 1);
                }
                if (field.at(x, y) == Kind::red)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (on_surface(x + dx, y + dy)) near_red_[Field::index(x + dx, y + dy)] = 1;
            }
    }

    // Keeps later rails off the pixels around a point where a replay left the rail.
    void ban_around(Point p) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (on_surface(p.x + dx, p.y + dy)) banned_[Field::index(p.x + dx, p.y + dy)] = 1;
    }

    bool near_red(Point p) const { return near_red_[Field::index(p.x, p.y)]; }
    int near_step(Point p) const { return near_step_[Field::index(p.x, p.y)]; }

    // The rail's corners and the step of the head's way where it starts; nothing when no rail
    // reaches the disc or time runs out. An A* search: the way to the box around the disc is a
    // bound that never overestimates, as every step costs at least one.
    std::optional<std::pair<std::vector<Point>, int>> find(Clock::time_point deadline) {
        if (disc_.x1 < 0) return std::nullopt;  // no yellow to be seen
        std::fill(dist_.begin(), dist_.end(), INT_MAX);
        std::vector<std::vector<int>> buckets;  // states by cost so far plus the bound
        auto push = [&](int state, int cost, int from, int branch) {
            if (cost >= dist_[state] || cost >= kMaxCost) return;
            dist_[state] = cost, parent_[state] = from, origin_[state] = branch;
            const int f = cost + to_disc(point_of(state));  // below kMaxCost plus the field's size
            const auto bucket = static_cast<size_t>(f);
            if (buckets.size() <= bucket) buckets.resize(bucket + 1);
            buckets[bucket].push_back(state);
        };
        for (int b : branches_) {
            const Head& h = course_.heads[b];
            const Point start{h.x, h.y};
            const int arrival = h.dir < 4 ? h.dir : -1;  // a diagonal arrival turns whichever way it goes on
            for (int d = 0; d < 4; ++d) {
                if (arrival >= 0 && d == kReverse[arrival]) continue;
                const Point next{start.x + kStep[d].x, start.y + kStep[d].y};
                if (may_leave(start, d, d != arrival, b) && may_enter(next, b))
                    push(state_of(next, d), kLaterStartCost * (b - min_lead_) + step_cost(next, d), -1, b);
            }
        }
        int popped = 0;
        for (size_t f = 0; f < buckets.size(); ++f) {
            for (size_t k = 0; k < buckets[f].size(); ++k) {
                const int s = buckets[f][k];
                const Point p = point_of(s);
                const int cost = dist_[s];
                const int bound = cost + to_disc(p);
                if (static_cast<size_t>(bound) != f) continue;  // reached cheaper since
                if ((++popped & 4095) == 0 && Clock::now() > deadline) return std::nullopt;
                const int arrival = s % 4, branch = origin_[s];
                if (wins_at(field_, p)) return trace(s);
                for (int d = 0; d < 4; ++d) {
                    if (d == kReverse[arrival]) continue;
                    const bool turn = d != arrival;
                    const Point next{p.x + kStep[d].x, p.y + kStep[d].y};
                    if (may_leave(p, d, turn, branch) && may_enter(next, branch))
                        push(state_of(next, d), cost + step_cost(next, d) + (turn ? kTurnCost : 0), s, branch);
                }
            }
        }
        return std::nullopt;
    }

private:
    static constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;
    static constexpr int kReverse[4] = {3, 2, 1, 0};  // down, right, left, up
    static constexpr int kTurnCost = 40;              // every corner is a jump of the pointer and a wait
    static constexpr int kLaterStartCost = 3;         // per step: a rail that starts soon leaves the level less time
    static constexpr int kNearRedCost = 6;            // a pixel's room from red, where red could pull
    static constexpr int kMaxCost = 20000;

    static int state_of(Point p, int d) { return static_cast<int>(Field::index(p.x, p.y)) * 4 + d; }
    static Point point_of(int s) { return {(s / 4) % kWidth, (s / 4) / kWidth}; }

    int to_disc(Point p) const {
        return std::max({disc_.x0 - p.x, 0, p.x - disc_.x1}) + std::max({disc_.y0 - p.y, 0, p.y - disc_.y1});
    }

    int step_cost(Point next, int d) const { return 1 + (d != 0 && near_red(next) ? kNearRedCost : 0); }

    // Red that the probes can still see when the head stands there, its way up to `branch` burnt.
    bool red(int x, int y, int branch) const {
        return field_.at(x, y) == Kind::red && (!on_surface(x, y) || course_at_[Field::index(x, y)] > branch);
    }

    bool may_leave(Point p, int d, bool turn, int branch) const {
        switch (d) {
            case 0: return true;
            case 1: return !red(p.x, p.y + 1, branch);
            case 2: return !red(p.x, p.y + 1, branch) && !(turn && red(p.x + 1, p.y, branch));
            default:
                return !red(p.x + 1, p.y, branch) && !red(p.x - 1, p.y, branch) && !(turn && red(p.x, p.y + 1, branch));
        }
    }

    // A rail pixel keeps a pixel from the edges, off the status lines and off the yellow, and the
    // head must not come next to it on its way before reaching the rail's start.
    bool may_enter(Point q, int branch) const {
        if (q.x < 1 || q.y < 1 || q.x > 798 || q.y > 598 || near_status_lines(q.x, q.y)) return false;
        const size_t i = Field::index(q.x, q.y);
        return !banned_[i] && field_.at(q.x, q.y) != Kind::yellow && near_step_[i] >= std::max(min_lead_, branch - 2);
    }

    // The corners of the way that ends in state `s`: its start, every turn, and its end.
    std::pair<std::vector<Point>, int> trace(int s) const {
        std::vector<int> states;
        for (int t = s; t >= 0; t = parent_[t]) states.push_back(t);
        std::reverse(states.begin(), states.end());
        const int branch = origin_[s];
        std::vector<Point> corners{{course_.heads[branch].x, course_.heads[branch].y}};
        for (size_t i = 0; i + 1 < states.size(); ++i)
            if (states[i] % 4 != states[i + 1] % 4) corners.push_back(point_of(states[i]));
        corners.push_back(point_of(states.back()));
        return {corners, branch};
    }

    const Field& field_;
    const Course& course_;
    int min_lead_;
    const std::vector<int>& branches_;
    std::vector<int> course_at_, near_step_;
    std::vector<uint8_t> near_red_, banned_;
    std::vector<int> dist_, parent_, origin_;  // per state: the cost so far, where from, and the rail's start
    struct {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    } disc_;  // the box round the yellow, a pixel wider: every pixel that wins lies in it
};

// Replays the head from where it first comes next to a rail, with the rail painted in and the trail
// up to there. Everything painted is put back before returning.
class Trial {
public:
    Trial(const Field& field, const Course& course)
        : world_(field), stamp_(static_cast<size_t>(kWidth) * kHeight, 0), course_(course) {}

    // The step of the course at which the head wins, or -1 with `stray` set to where it left the
    // rail. A head that leaves the rail before the disc, or does not get onto it at once, counts as
    // lost: a rail is only worth laying when the line runs along it all the way.
    int run(const std::vector<Point>& corners, int contact, Point& stray) {
        ++id_;
        int length = 0;
        for_each_rail_pixel(corners, [&](Point p) {
            paint(p.x, p.y, Kind::red);
            stamp_[Field::index(p.x, p.y)] = id_;
            ++length;
        });
        for (int i = 1; i <= contact; ++i) paint(course_.heads[i].x, course_.heads[i].y, Kind::white);
        Head h = course_.heads[contact];
        int result = -1;
        bool on_rail = false;
        stray = corners.front();
        for (int steps = 0; steps < length + 10; ++steps) {
            if (probe(world_, h) == Fate::won) {
                result = contact + steps;
                break;
            }
            const Point before{h.x, h.y};
            if (move(h) == Fate::lost) break;
            if (on_surface(h.x, h.y) && stamp_[Field::index(h.x, h.y)] == id_) {
                on_rail = true;
                stray = Point{h.x, h.y};
            } else if (on_rail || steps >= 3) {
                if (!on_rail) stray = before;
                break;
            }
            paint(h.x, h.y, Kind::white);
        }
        undo();
        return result;
    }

private:
    void paint(int x, int y, Kind k) {
        if (!on_surface(x, y)) return;
        log_.push_back({Field::index(x, y), world_.at(x, y)});
        world_.set(x, y, k);
    }
    void undo() {
        for (auto it = log_.rbegin(); it != log_.rend(); ++it)
            world_.set(static_cast<int>(it->first % kWidth), static_cast<int>(it->first / kWidth), it->second);
        log_.clear();
    }

    Field world_;
    std::vector<int> stamp_;
    int id_ = 0;
    const Course& course_;
    std::vector<std::pair<size_t, Kind>> log_;
};

}  // namespace

// ---- Reading the screen.

bool near_status_lines(int x, int y) { return x < 232 && y >= 28 && y < 52; }

Area area_around(const std::vector<Point>& points) {
    Area a{kWidth, kHeight, -1, -1};
    for (const Point& p : points)
        a = {std::min(a.left, p.x), std::min(a.top, p.y), std::max(a.right, p.x), std::max(a.bottom, p.y)};
    return a;
}

bool cell_agrees(const Surface& s, int row, int column, unsigned char ch, int& ink_seen) {
    ink_seen = 0;
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) {
            const bool set = screen::kFont[ch][dy] & (0x80 >> dx);
            const uint32_t c = s.rgb((column - 1) * 8 + dx, (row - 1) * 8 + dy);
            if (c == 0) {
                if (set) return false;
            } else if (c == palette_rgb(kWhite, s.shot.depth)) {
                if (!set) return false;
                ++ink_seen;
            }
        }
    return true;
}

// Enough of the ink must show, so cells buried under the disc do not pass for text. (The disc can
// hide a few letters whole.)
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

std::string pixel_map(const Surface& s, int row, int column, int length) {
    std::string map = "\n";
    for (int y = (row - 1) * 8; y < row * 8; ++y) {
        for (int x = (column - 1) * 8; x < (column - 1 + length) * 8; ++x) {
            const int c = palette_index(s.rgb(x, y), s.shot.depth);
            map += c == 0 ? '.' : c == kWhite ? '#' : c == kRed ? 'r' : c == kYellow ? 'y' : '?';
        }
        map += '\n';
    }
    return map;
}

int head_row(const Surface& s) {
    int y = 0;
    while (y + 1 < kHeight && s.is(400, y + 1, kWhite)) ++y;
    return y;
}

bool rail_shows(const Surface& s, const std::vector<std::pair<int, int>>& corners) {
    for (size_t i = 1; i < corners.size(); ++i) {
        auto [x, y] = corners[i - 1];
        const auto [x1, y1] = corners[i];
        for (;; x += (x1 > x) - (x1 < x), y += (y1 > y) - (y1 < y)) {
            if (!s.is(x, y, kRed)) return false;
            if (x == x1 && y == y1) break;
        }
    }
    return true;
}

// ---- The steering rule.

Field::Field(const Surface& s) : kinds_(static_cast<size_t>(kWidth) * kHeight, Kind::other) {
    const int depth = s.shot.depth;
    const uint32_t red = palette_rgb(kRed, depth), yellow = palette_rgb(kYellow, depth),
                   white = palette_rgb(kWhite, depth);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = s.rgb(x, y);
            kinds_[index(x, y)] = c == red      ? Kind::red
                                  : c == yellow ? Kind::yellow
                                  : c == white  ? Kind::white
                                                : Kind::other;
        }
}

Fate step(Field& field, Head& head) {
    if (probe(field, head) == Fate::won) return Fate::won;
    const Fate fate = move(head);
    field.set(head.x, head.y, Kind::white);
    return fate;
}

Course foresee(Field field, Head head, int max_steps) {
    Course course;
    course.heads.push_back(head);
    for (int i = 0; i < max_steps && course.fate == Fate::moving; ++i) {
        course.fate = step(field, head);
        if (course.fate != Fate::won) course.heads.push_back(head);
    }
    return course;
}

std::optional<Rail> plan_rail(const Field& field, const Course& course, int min_lead,
                              std::chrono::milliseconds budget) {
    const auto deadline = Clock::now() + budget;
    // Where the rail may start: on the head's way, from a little ahead of it on.
    const int last = static_cast<int>(course.heads.size()) - 1;
    std::vector<int> branches;
    for (int b = min_lead + 1; b < last && b <= min_lead + 300; b += 5) {
        const Head& h = course.heads[b];
        if (h.x >= 1 && h.y >= 1 && h.x <= 798 && h.y <= 598 && !near_status_lines(h.x, h.y)) branches.push_back(b);
    }
    if (branches.empty()) return std::nullopt;

    RailSearch search(field, course, min_lead, branches);
    Trial trial(field, course);
    while (Clock::now() < deadline) {
        const auto found = search.find(deadline);
        if (!found) return std::nullopt;
        const auto& [corners, branch] = *found;
        int contact = INT_MAX, near_red = 0;
        for (size_t i = 1; i < corners.size(); ++i) {
            const bool down = corners[i].x == corners[i - 1].x && corners[i].y > corners[i - 1].y;
            for_each_pixel(corners[i - 1], corners[i], [&](Point p) {
                contact = std::min(contact, search.near_step(p));
                if (!down && search.near_red(p)) ++near_red;
            });
        }
        // The first few segments are laid within `min_lead`; each one more takes a few steps, and
        // must show before the head gets to it.
        std::optional<Point> hurried;
        int before = 0;  // the rail's length up to the start of segment i
        for (size_t i = 1; i < corners.size() && !hurried; ++i) {
            const int later = static_cast<int>(i) - kSegmentsInLead;
            if (later > 0 && contact + before < min_lead + kStepsPerSegment * later) hurried = corners[i - 1];
            before += std::abs(corners[i].x - corners[i - 1].x) + std::abs(corners[i].y - corners[i - 1].y);
        }
        if (hurried) {
            search.ban_around(*hurried);
            continue;
        }
        Point stray{};
        const int won_at = trial.run(corners, contact, stray);
        if (won_at >= 0) return Rail{corners, contact, won_at, near_red};
        search.ban_around(stray);
    }
    return std::nullopt;
}

// ---- The player.

Shot XDesk::screenshot() { return {x_.screenshot(), x_.width(), x_.height(), x_.depth()}; }
void XDesk::key(const std::string& name) { xdriver::key(x_.display(), name); }
void XDesk::move_pointer(int x, int y) { xdriver::move_pointer(x_.display(), x, y); }
void XDesk::button(int number, bool press) { xdriver::button(x_.display(), number, press); }

Player::Player(xdriver::XServer& x, std::function<Placement()> placement)
    : own_desk_(std::make_unique<XDesk>(x)), desk_(*own_desk_), placement_(std::move(placement)) {}

Player::Player(Desk& desk, std::function<Placement()> placement) : desk_(desk), placement_(std::move(placement)) {}

Surface Player::look() { return {desk_.screenshot(), placement_()}; }

Surface Player::look(const Area& area) {
    const Placement p = placement_();
    const int left = p.left + static_cast<int>(std::floor(area.left * p.scale));
    const int top = p.top + static_cast<int>(std::floor(area.top * p.scale));
    const int right = p.left + static_cast<int>(std::ceil((area.right + 1) * p.scale));
    const int bottom = p.top + static_cast<int>(std::ceil((area.bottom + 1) * p.scale));
    return {desk_.screenshot_of(left, top, right - left, bottom - top), p};
}

bool Player::wait_for(const std::function<bool(const Surface&)>& cond, std::chrono::milliseconds timeout) {
    return xdriver::wait_until([&] { return cond(last_ = look()); }, timeout);
}

bool Player::wait_for(const Area& area, const std::function<bool(const Surface&)>& cond,
                      std::chrono::milliseconds timeout) {
    return xdriver::wait_until([&] { return cond(last_ = look(area)); }, timeout);
}

void Player::key(const std::string& name) { desk_.key(name); }

void Player::move_to(Point p) {
    const Placement place = placement_();
    desk_.move_pointer(place.sx(p.x), place.sy(p.y));
}

bool Player::lay_rail(const std::vector<Point>& corners, int level, bool resting) {
    if (!resting) {
        move_to(corners.front());
        if (!wait_steps(level, 3)) return false;
    }
    desk_.button(1, true);
    bool laid = true;
    for (size_t i = 1; i < corners.size() && laid; ++i) {
        const Point a = corners[i - 1], b = corners[i];
        move_to(b);
        laid = wait_for(area_around({a, b}),
                        [&](const Surface& s) {
                            if (level_over(s, level)) return true;
                            bool red = true;
                            for_each_pixel(a, b, [&](Point p) { red = red && s.is(p.x, p.y, kRed); });
                            return red;
                        }) &&
               !level_over(last_, level);
    }
    desk_.button(1, false);
    return laid;
}

bool Player::level_over(const Surface& s, int level) {
    if (shows(s, 7, 1, "WINNER") || shows(s, 4, 1, "WINNER")) saw_winner_ = true;
    return shows(s, 6, 1, " level: " + std::to_string(level + 1)) || shows(s, 7, 1, "LOSER");
}

bool Player::wait_steps(int level, int count) {
    auto over = [&](const Surface& s) { return level_over(s, level); };
    std::optional<long long> start;
    wait_for(kStatusLines, [&](const Surface& s) { return (start = read_number(s, 5, 14)) || over(s); });
    if (!start || over(last_)) return false;
    const double goal = double(*start) * std::pow(0.99, count);
    return wait_for(kStatusLines,
                    [&](const Surface& s) {
                        const auto now = read_number(s, 5, 14);
                        return over(s) || (now && double(*now) <= goal);
                    }) &&
           !over(last_);
}

// Between two looks the head leaves a short chain of new white pixels, and the head is one of them,
// come from a neighbour. A third look tells which: the way foreseen from the true head is what
// turns white next.
std::optional<Player::Sighting> Player::find_head(int level) {
    const auto deadline = Clock::now() + 4s;  // the head may be crossing the status lines
    Surface a = look();
    if (level_over(a, level)) return std::nullopt;
    Field fa(a);
    while (Clock::now() < deadline) {
        Surface b = look();
        if (level_over(b, level)) return std::nullopt;
        Field fb(b);
        auto fresh = [&](int x, int y) {
            return fb.at(x, y) == Kind::white && fa.at(x, y) != Kind::white && !near_status_lines(x, y);
        };
        std::vector<Head> guesses;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!fresh(x, y)) continue;
                for (int d = 0; d < 8; ++d)
                    if (fb.at(x - kStep[d].x, y - kStep[d].y) == Kind::white) guesses.push_back({x, y, d});
            }
        if (guesses.empty()) {
            a = std::move(b), fa = std::move(fb);
            continue;
        }
        while (Clock::now() < deadline) {
            Surface c = look();
            if (level_over(c, level)) return std::nullopt;
            Field fc(c);
            if (!turned_white(fb, fc)) continue;  // no step since, or one under the status lines
            std::optional<Head> best;
            int best_score = 0;
            for (const Head& g : guesses) {
                int score = 0;
                const std::vector<Head> way = way_ahead(fb, g, 60);
                for (size_t i = 1; i < way.size(); ++i) {
                    if (uninformative(fb, way[i].x, way[i].y)) continue;
                    if (fc.at(way[i].x, way[i].y) != Kind::white) break;
                    ++score;
                }
                if (score > best_score) best_score = score, best = g;
            }
            if (best) return Sighting{std::move(fb), *best};
            a = std::move(c), fa = std::move(fc);
            break;
        }
    }
    return std::nullopt;
}

// Laying waits for the game to have read the pointer at the rail's start twice, so that the first
// stretch joins the start and not wherever the pointer was before; then each corner is shown before
// the pointer jumps to the next, as the game joins each reading to the one before.
bool Player::lay(const Rail& rail, const Sighting& seen, const Course& course, int level) {
    const std::vector<Head>& way = course.heads;
    move_to(rail.corners[0]);
    const int then = progress(look(), seen.field, way);
    if (then + kLeastLayingSteps > rail.lead) {
        std::cout << "    too late for the rail: the head is " << then << " steps on, the rail " << rail.lead
                  << " steps ahead\n";
        return false;
    }
    if (!wait_for([&](const Surface& s) { return level_over(s, level) || progress(s, seen.field, way) >= then + 3; },
                  kPatience) ||
        level_over(last(), level))
        return false;

    desk_.button(1, true);
    bool laid = true;
    for (size_t i = 1; i < rail.corners.size() && laid; ++i) {
        const Point a = rail.corners[i - 1], b = rail.corners[i];
        move_to(b);
        laid = wait_for(
            [&](const Surface& s) {
                if (level_over(s, level)) return true;
                bool red = true;
                for_each_pixel(a, b, [&](Point p) { red = red && s.is(p.x, p.y, kRed); });
                return red;
            },
            kSegmentPatience);
        laid = laid && !level_over(last(), level);
    }
    desk_.button(1, false);
    const int done = progress(last(), seen.field, way);
    std::cout << "    rail";
    for (const Point& p : rail.corners) std::cout << " (" << p.x << "," << p.y << ")";
    std::cout << ": the head met it " << rail.lead << " steps on, was " << done << " steps on when it was laid; "
              << rail.to_win << " steps to the disc" << (rail.near_red ? ", passes close to red" : "") << "\n";
    if (laid) ++rails_drawn_;
    return laid;
}

std::optional<Rail> Player::plan(const Sighting& seen, const Course& course) {
    for (int laying : {kLayingSteps, kHurriedLayingSteps, kLeastLayingSteps}) {
        const int now = progress(look(), seen.field, course.heads);
        if (auto rail = plan_rail(seen.field, course, now + kPlanSteps + laying, kPlanBudget)) return rail;
    }
    return std::nullopt;
}

bool Player::draw_rail(const Surface& s, int level) {
    if (level_over(s, level)) return false;
    const std::optional<Sighting> seen = find_head(level);
    if (!seen) return false;
    const Course course = foresee(seen->field, seen->head);
    if (course.fate == Fate::won) {
        std::cout << "    the line reaches the disc by itself\n";
        return false;
    }
    const std::optional<Rail> rail = plan(*seen, course);
    if (!rail) {
        std::cout << "    no rail found from the head at (" << seen->head.x << "," << seen->head.y << ")\n";
        return false;
    }
    return lay(*rail, *seen, course, level);
}

bool Player::play_level(int level, std::chrono::milliseconds timeout, bool& timed_out) {
    const auto deadline = Clock::now() + timeout;
    auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
    auto over = [&](const Surface& s) { return level_over(s, level); };
    timed_out = false;
    bool told_none = false, told_itself = false;
    while (left() > 0ms) {
        if (over(last_ = look())) return shows(last_, 6, 1, " level: " + std::to_string(level + 1));
        const std::optional<Sighting> seen = find_head(level);
        if (!seen) continue;
        const Course course = foresee(seen->field, seen->head);
        if (course.fate == Fate::won) {
            if (!told_itself) std::cout << "    the line is on its way into the disc\n";
            told_itself = true;
            // Give the foreseen way twice its time, then look again.
            const auto expected = kStepTime * (2 * course.heads.size()) + 2s;
            wait_for(over, std::min(left(), std::chrono::duration_cast<std::chrono::milliseconds>(expected)));
            continue;
        }
        const std::optional<Rail> rail = plan(*seen, course);
        if (!rail) {
            if (!told_none)
                std::cout << "    no rail found yet from the head at (" << seen->head.x << "," << seen->head.y << ")\n";
            told_none = true;
            wait_for(over, std::min(left(), std::chrono::milliseconds(150)));
            continue;
        }
        lay(*rail, *seen, course, level);
    }
    timed_out = true;
    return false;
}

int Player::restart_prompt_row() {
    const bool found = wait_for(
        [](const Surface& s) {
            return shows(s, 8, 1, "Highscore geknackt ;)") || shows(s, 8, 1, "Mit ESC beenden, Taste zum Neustart..");
        },
        kPatience);
    if (!found) return 0;
    if (shows(last(), 8, 1, "Mit ESC beenden, Taste zum Neustart..")) return 8;
    key("space");
    return wait_for([](const Surface& s) { return shows(s, 9, 1, "Mit ESC beenden, Taste zum Neustart.."); }, kPatience)
               ? 9
               : 0;
}

}  // namespace bot
