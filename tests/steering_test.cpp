// steering_test.cpp -- the steering loop on the headless screen, with input scripted per step.
#include <map>

#include "game/steering.h"
#include "headless_fixture.h"

using namespace screen;
using game::Direction;
using game::GameState;
using game::LevelOutcome;

namespace {

struct Reading {
    int32_t x, y, buttons;
};

class SteeringTest : public Headless {
protected:
    // A prepared attempt as the level construction leaves it, on a black screen.
    void SetUp() override {
        Headless::SetUp();
        s.level = 1;
        s.levelpunkte = 1000000000;
        s.head_x = 400, s.head_y = 0;
        s.direction = Direction::unten;
        locate(4, 1);
    }

    // Runs the loop with mouse readings and keys scripted by step (from 1). A reading applies
    // from its step on; a key is pressed during the step's pause, so that step's poll takes it.
    LevelOutcome run() {
        if (readings.count(1)) apply(readings[1]);
        headless::on_sleep([this](int ms) {
            EXPECT_EQ(ms, 10);
            ++steps;
            seen_levelpunkte[steps] = s.levelpunkte;
            heads.push_back({s.head_x, s.head_y});
            if (keys.count(steps)) headless::press(keys[steps]);
            if (readings.count(steps + 1)) apply(readings[steps + 1]);
        });
        return game::run_steering_loop(s);
    }

    static void apply(const Reading& r) { headless::set_mouse(r.x, r.y, r.buttons); }

    GameState s;
    std::map<int, Reading> readings;
    std::map<int, std::string> keys;
    int steps = 0;
    std::map<int, int32_t> seen_levelpunkte;
    std::vector<Pixel> heads;  // after each step's move
};

}  // namespace

TEST(Decay, KeepsNinetyNineHundredthsWithTiesToEven) {
    struct Case {
        int32_t before, after;
    };
    const Case cases[] = {{1000000000, 990000000}, {150, 148}, {250, 248}, {350, 346}, {50, 50}, {51, 50}, {100, 99}};
    for (const Case& c : cases) EXPECT_EQ(game::decay(c.before), c.after) << c.before;
}

TEST_F(SteeringTest, AFirstStepWinIsWorth990000000AndPrintsWinnerOnRow4) {
    set_pixel(400, 1, COLOR_YELLOW);
    EXPECT_EQ(run(), LevelOutcome::won);
    EXPECT_EQ(s.levelpunkte, 990000000);
    EXPECT_EQ(steps, 0);  // no move, no pause
    EXPECT_EQ(text_at(4, 1, 6), "WINNER");
    EXPECT_EQ(get_pixel(400, 0), COLOR_BLACK);
}

TEST_F(SteeringTest, ThePointsShrinkEveryStepAndBottomOutAt50) {
    // A long red path keeps the line in the field: down to row 10, right to 790, down to row 12,
    // back left to 10, down to row 14 and right again.
    draw_line(400, 1, 400, 10, COLOR_RED);
    draw_line(400, 10, 790, 10, COLOR_RED);
    draw_line(790, 10, 790, 12, COLOR_RED);
    draw_line(790, 12, 10, 12, COLOR_RED);
    draw_line(10, 12, 10, 14, COLOR_RED);
    draw_line(10, 14, 790, 14, COLOR_RED);
    keys[1661] = "\x1b";
    EXPECT_EQ(run(), LevelOutcome::quit);
    EXPECT_EQ(seen_levelpunkte[6], 941480150);  // from 950990050: an exact half, rounded up to even
    EXPECT_EQ(seen_levelpunkte[7], 932065348);  // an exact half, rounded down to even
    EXPECT_EQ(seen_levelpunkte[1660], 51);
    EXPECT_EQ(seen_levelpunkte[1661], 50);
    EXPECT_EQ(text_at(5, 1, 19), " levelpunkte: 50   ");
    EXPECT_EQ(text_at(6, 1, 13), " level: 1    ");
    EXPECT_EQ(heads[1660], (Pixel{487, 14}));
}

TEST_F(SteeringTest, TheLineIsLostOnlyOnePixelBeyondTheEdges) {
    struct Case {
        const char* name;
        int32_t x, y;
        Direction direction;
        int steps;  // the step that loses
        Pixel last;
    };
    const Case cases[] = {
        {"falling off the bottom", 400, 0, Direction::unten, 601, {400, 601}},
        {"off the left edge", 3, 300, Direction::links, 4, {-1, 300}},
        {"down the invisible column 800", 797, 300, Direction::rechts, 4, {801, 300}},
        {"off the top", 100, 2, Direction::oben, 3, {100, -1}},
    };
    for (const Case& c : cases) {
        headless::open();
        locate(4, 1);
        steps = 0;
        heads.clear();
        s.head_x = c.x, s.head_y = c.y, s.direction = c.direction;
        EXPECT_EQ(run(), LevelOutcome::lost) << c.name;
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_EQ(heads.back(), c.last) << c.name;
        EXPECT_EQ(text_at(7, 1, 5), "LOSER") << c.name;
    }
}

TEST_F(SteeringTest, ColumnEightHundredIsStillInTheField) {
    s.head_x = 799, s.head_y = 100, s.direction = Direction::rechts;
    keys[3] = "\x1b";
    // Step 1 reaches the invisible column 800, still in the field; step 2 leaves it.
    EXPECT_EQ(run(), LevelOutcome::lost);
    EXPECT_EQ(heads, (std::vector<Pixel>{{800, 100}, {801, 100}}));
    EXPECT_EQ(poll_key(), "");  // the step that lost polled nothing; no key came yet
}

TEST_F(SteeringTest, ProbesPreferDownThenRightAndRedTurnsBeforeYellowWins) {
    // Red below and to the right: down wins the tie.
    set_pixel(400, 1, COLOR_RED);
    set_pixel(401, 0, COLOR_RED);
    keys[1] = "\x1b";
    EXPECT_EQ(run(), LevelOutcome::quit);
    EXPECT_EQ(heads.front(), (Pixel{400, 1}));

    // Red to the left and yellow above in the same step: the turn happens, then the win.
    headless::open();
    s.head_x = 50, s.head_y = 50, s.direction = Direction::unten;
    set_pixel(49, 50, COLOR_RED);
    set_pixel(50, 49, COLOR_YELLOW);
    EXPECT_EQ(run(), LevelOutcome::won);
    EXPECT_EQ(s.direction, Direction::links);
    EXPECT_EQ(get_pixel(49, 50), COLOR_RED);  // no move in the winning step
}

TEST_F(SteeringTest, EachDirectionHasItsRankAndItsStep) {
    // For each direction in turn: red on its neighbour and on the neighbours of every direction
    // ranked after it, nothing on those ranked before. The head must turn that way and step onto
    // that neighbour. The offsets are written out here, not taken from the game's own table.
    struct Case {
        Direction direction;
        Pixel neighbour;  // of the head at (300, 300)
    };
    const Case cases[] = {
        {Direction::unten, {300, 301}},      {Direction::rechts, {301, 300}},     {Direction::links, {299, 300}},
        {Direction::oben, {300, 299}},       {Direction::untenlinks, {299, 301}}, {Direction::untenrechts, {301, 301}},
        {Direction::obenrechts, {301, 299}}, {Direction::obenlinks, {299, 299}},
    };
    for (size_t rank = 0; rank < std::size(cases); ++rank) {
        headless::open();
        s.head_x = 300, s.head_y = 300, s.direction = Direction::oben;
        for (size_t later = rank; later < std::size(cases); ++later)
            set_pixel(float(cases[later].neighbour.first), float(cases[later].neighbour.second), COLOR_RED);
        keys.clear(), heads.clear(), steps = 0;
        keys[1] = "\x1b";
        EXPECT_EQ(run(), LevelOutcome::quit);
        EXPECT_EQ(s.direction, cases[rank].direction) << "rank " << rank + 1;
        EXPECT_EQ(heads, std::vector<Pixel>{cases[rank].neighbour}) << "rank " << rank + 1;
    }
}

TEST_F(SteeringTest, YellowOnlyOnADiagonalDoesNotWin) {
    set_pixel(401, 1, COLOR_YELLOW);
    keys[1] = "\x1b";
    EXPECT_EQ(run(), LevelOutcome::quit);
    EXPECT_EQ(heads.front(), (Pixel{400, 1}));
}

TEST_F(SteeringTest, OnlyTheLeftButtonAloneDrawsRails) {
    readings[1] = {100, 300, 3};  // left and right together
    readings[2] = {110, 300, 2};
    readings[3] = {120, 300, 4};
    keys[3] = "\x1b";
    EXPECT_EQ(run(), LevelOutcome::quit);
    EXPECT_TRUE(pixels_of(COLOR_RED).empty());
}

TEST_F(SteeringTest, TheFirstRailOfTheRunStartsAtTheTopLeftCorner) {
    readings[1] = {3, 2, 1};
    readings[2] = {3, 2, 0};
    keys[2] = "\x1b";
    EXPECT_EQ(run(), LevelOutcome::quit);
    // From the pointer to the start anchor (0, 0).
    EXPECT_EQ(pixels_of(COLOR_RED), (PixelSet{{3, 2}, {2, 1}, {1, 1}, {0, 0}}));
}

TEST_F(SteeringTest, HeldTheButtonJoinsReadingsIntoOneStrokeThatSteersAtOnce) {
    // The stroke starts right below the head in step 1 and leads right in step 2.
    readings[1] = {400, 2, 1};
    readings[2] = {405, 2, 1};
    readings[3] = {405, 2, 0};
    keys[8] = "\x1b";
    EXPECT_EQ(run(), LevelOutcome::quit);
    // Step 1: rail from (400, 2) to the anchor (0, 0); its end near the head is what matters.
    // The line falls onto (400, 1) and (400, 2), then follows the stroke right.
    EXPECT_EQ(std::vector<Pixel>(heads.begin(), heads.begin() + 7),
              (std::vector<Pixel>{{400, 1}, {400, 2}, {401, 2}, {402, 2}, {403, 2}, {404, 2}, {405, 2}}));
}

TEST_F(SteeringTest, AWheelTurnedBackFreezesTheAnchor) {
    headless::turn_wheel(-1);
    readings[1] = {200, 200, 0};  // read, but the wheel count is negative: the anchor stays (0, 0)
    readings[2] = {210, 200, 1};
    readings[3] = {220, 200, 1};
    keys[3] = "\x1b";
    EXPECT_EQ(run(), LevelOutcome::quit);
    EXPECT_EQ(s.anchor_x, 0);
    EXPECT_EQ(s.anchor_y, 0);
    EXPECT_EQ(s.mouse_wheel, -1);
    // Both rails run from the pointer to the frozen anchor.
    EXPECT_EQ(get_pixel(210, 200), COLOR_RED);
    EXPECT_EQ(get_pixel(220, 200), COLOR_RED);
    EXPECT_EQ(get_pixel(215, 200), COLOR_BLACK);
}

TEST_F(SteeringTest, AfterAFailedReadingTheStrokeJoinsTheLastPositionReadBeforeIt) {
    s.mouse_x = 300, s.mouse_y = 300;  // the previous reading
    headless::set_mouse(300, 300, 1);
    int n = 0;
    headless::on_sleep([&](int) {
        ++n;
        if (n == 1) headless::set_focus(false);  // step 2 reads -1 everywhere and draws nothing
        if (n == 2) headless::set_focus(true), headless::set_mouse(310, 300, 1);
        if (n == 3) headless::press("\x1b");
    });
    EXPECT_EQ(game::run_steering_loop(s), LevelOutcome::quit);
    PixelSet stroke;
    for (int x = 300; x <= 310; ++x) stroke.insert({x, 300});
    EXPECT_EQ(pixels_of(COLOR_RED), stroke);
}

TEST_F(SteeringTest, EscapeIsTakenOnlyByAStepThatEndsInsideTheField) {
    s.head_x = 400, s.head_y = 599;
    keys[1] = "a";
    keys[2] = "\x1b";  // pressed in the step that loses: it stays queued
    EXPECT_EQ(run(), LevelOutcome::lost);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(poll_key(), "\x1b");
}

TEST_F(SteeringTest, TheStatusLinesCoverWhatLiesUnderThem) {
    draw_line(0, 36, 300, 36, COLOR_RED);  // across text row 5
    keys[1] = "\x1b";
    EXPECT_EQ(run(), LevelOutcome::quit);
    EXPECT_EQ(text_at(5, 1, 23), " levelpunkte: 990000000");
    for (int x = 0; x < 26 * 8; ++x) EXPECT_NE(get_pixel(float(x), 36), COLOR_RED) << x;
    EXPECT_EQ(get_pixel(26 * 8, 36), COLOR_RED);
}
