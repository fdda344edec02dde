// level_test.cpp -- building an attempt with a scripted random source.
#include "game/level.h"
#include "game/steering.h"
#include "headless_fixture.h"
#include "temp_folder.h"

using namespace screen;
using game::GameState;

namespace {

class LevelTest : public Headless {
protected:
    // The u that floor(u * n) turns into v.
    static double u(int v, int n) { return (v + 0.5) / n; }
    void target(int x, int y) {
        randoms.push_back(u(x - 1, 800));
        randoms.push_back(u(y - 1, 600));
    }
    // The random draws of one line, in the order they are taken: y2, x2, y1, x1.
    void line(int x1, int y1, int x2, int y2) {
        for (double v : {u(y2, 600), u(x2, 800), u(y1, 600), u(x1, 800)}) randoms.push_back(v);
    }

    TempFolder folder;
    GameState s;
};

}  // namespace

TEST_F(LevelTest, DrawsTheDiscAndTheLinesFromTheDrawsInTheirOrder) {
    s.level = 1;
    target(600, 400);
    line(100, 100, 102, 101);  // a tie: drawn from the first point it steps the row at once
    game::build_level(s);
    EXPECT_EQ(pixels_of(COLOR_RED), (PixelSet{{100, 100}, {101, 101}, {102, 101}}));
    EXPECT_EQ(s.target_x, 600);
    EXPECT_EQ(s.target_y, 400);
    // The disc is the twenty outlines of radius 1 to 20 round the target, as the surface draws
    // them (their exact pixels are the surface's tests): drawn alone they paint the same pixels.
    const PixelSet disc = pixels_of(COLOR_YELLOW);
    headless::open();
    for (int r = 1; r <= 20; ++r) draw_circle(600, 400, float(r), COLOR_YELLOW);
    EXPECT_EQ(disc, pixels_of(COLOR_YELLOW));
    EXPECT_TRUE(disc.count({580, 400}));
    EXPECT_FALSE(disc.count({600, 400}));  // the centre is a hole
    EXPECT_TRUE(randoms.empty());
}

TEST_F(LevelTest, SetsUpTheAttemptAndKeepsWhatCarriesOver) {
    TempFolder::write("highscore", "1234\r\n");
    s.level = 0;  // after a restart
    s.score = 77;
    s.levelpunkte = 5;
    s.head_x = 9, s.head_y = 9, s.direction = game::Direction::oben;
    s.mouse_x = 11, s.mouse_y = 12, s.mouse_wheel = -2, s.mouse_buttons = 1;
    s.anchor_x = 13, s.anchor_y = 14;
    s.key.push_back('a');
    target(700, 500);
    line(799, 599, 700, 599);
    game::build_level(s);
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.high_score, 1234);
    EXPECT_EQ(s.levelpunkte, 1000000000);
    EXPECT_EQ((Pixel{s.head_x, s.head_y}), (Pixel{400, 0}));
    EXPECT_EQ(s.direction, game::Direction::unten);
    EXPECT_EQ(s.score, 77);
    EXPECT_EQ(s.mouse_wheel, -2);
    EXPECT_EQ((Pixel{s.anchor_x, s.anchor_y}), (Pixel{13, 14}));
    EXPECT_EQ(s.key, "a");
    EXPECT_EQ(text_at(2, 1, 18), " Highscore:   1234");
    EXPECT_EQ(text_at(3, 1, 17), " Deine Punkte: 77");
    EXPECT_EQ(headless::cursor_row(), 4);
    EXPECT_EQ(get_pixel(400, 0), COLOR_BLACK);  // the head is not drawn yet
    PixelSet bottom_row;                        // the line from (799, 599) to (700, 599)
    for (int x = 700; x <= 799; ++x) bottom_row.insert({x, 599});
    EXPECT_EQ(pixels_of(COLOR_RED), bottom_row);
}

TEST_F(LevelTest, DrawsAsManyLinesAsTheLevelNumber) {
    // Line i runs along row 100 + i from column 10 to 20, each on a row of its own, far from the
    // disc. One line too few leaves its row black; one too many draws from (0, 0), where the
    // random numbers, run out, put it.
    for (int32_t level : {1, 2, 100, 101}) {
        headless::open();
        randoms.clear();
        target(700, 500);
        PixelSet expected;
        for (int i = 0; i < level; ++i) {
            line(10, 100 + i, 20, 100 + i);
            for (int x = 10; x <= 20; ++x) expected.insert({x, 100 + i});
        }
        s.level = level;
        game::build_level(s);
        EXPECT_EQ(pixels_of(COLOR_RED), expected) << "level " << level;
        EXPECT_TRUE(randoms.empty()) << "level " << level;
    }
}

TEST_F(LevelTest, ADiscCentredPastTheCornerIsClipped) {
    s.level = 1;
    target(800, 600);
    line(0, 0, 0, 0);
    game::build_level(s);
    EXPECT_EQ(s.target_x, 800);
    EXPECT_EQ(s.target_y, 600);
    const PixelSet yellow = pixels_of(COLOR_YELLOW);
    EXPECT_FALSE(yellow.empty());
    for (Pixel p : yellow) EXPECT_TRUE(p.first >= 780 && p.second >= 580) << p.first << "," << p.second;
}

TEST_F(LevelTest, ADiscTouchingTheStartWinsInTheFirstStep) {
    s.level = 1;
    target(400, 2);  // its radius-1 outline holds (400, 1), right below the start
    line(0, 599, 10, 599);
    game::build_level(s);
    EXPECT_EQ(game::run_steering_loop(s), game::LevelOutcome::won);
    EXPECT_EQ(s.levelpunkte, 990000000);
    EXPECT_EQ(text_at(4, 1, 6), "WINNER");
}
