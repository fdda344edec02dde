// title_test.cpp -- the title screen on the headless screen, with keys scripted per column.
#include <chrono>
#include <map>

#include "game/title.h"
#include "headless_fixture.h"
#include "screen/cp437.h"
#include "screen/font.h"

using namespace screen;

namespace {

class TitleTest : public Headless {
protected:
    // Presses one key (or none, for "") at each poll of the title loop, in order, and calls
    // `look` at every poll with the poll's number from 1, before its key is taken.
    int32_t run(std::vector<std::string> keys, std::function<void(int)> look = nullptr) {
        int polls = 0;
        headless::on_poll([&] {
            ++polls;
            if (look) look(polls);
            if (polls <= int(keys.size()) && !keys[polls - 1].empty()) headless::press(keys[polls - 1]);
        });
        return game::run_title_screen();
    }
};

}  // namespace

TEST_F(TitleTest, TheFirstColumnShowsLevel0AndTheNextLevel1) {
    std::vector<std::string> shown;
    run({"", "\x1b"}, [&](int) { shown.push_back(text_at(35, 48, 9)); });
    EXPECT_EQ(shown, (std::vector<std::string>{"Level : 0", "Level : 1"}));
}

TEST_F(TitleTest, PlusAndMinusChooseALevelFrom1To100) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int32_t level;
    };
    std::vector<std::string> up_and_down(1, "");
    for (int i = 0; i < 105; ++i) up_and_down.push_back("+");
    for (int i = 0; i < 3; ++i) up_and_down.push_back("-");
    up_and_down.push_back("\r");
    std::vector<std::string> way_up(110, "+");
    way_up.push_back("\r");
    const Case cases[] = {
        {"an Enter waiting at the first poll starts level 1", {"\r"}, 1},
        {"+ at the first poll only lifts 0 to 1", {"+", "\r"}, 1},
        {"+ once level 1 shows", {"", "+", "\r"}, 2},
        {"- stops at 1", {"", "-", "-", "\r"}, 1},
        {"+ stops at 100", way_up, 100},
        {"down from 100", up_and_down, 97},
        {"other keys are dropped", {"", "+", "\xFFH", "\xFFk", "a", "\r"}, 2},
    };
    for (const Case& c : cases) {
        headless::open();
        EXPECT_EQ(run(c.keys), c.level) << c.name;
    }
}

TEST_F(TitleTest, EscapeLeavesWithoutALevel) { EXPECT_EQ(run({"", "", "+", "\x1b"}), 0); }

TEST_F(TitleTest, TheNineTextsStandWhereTheyBelong) {
    const std::string description = cp437_from_utf8("Das Spiel wird ausssließlich mit der Maus gesteuert.");
    struct Expect {
        int row, column;
        std::string text;
    };
    const Expect texts[] = {
        {20, 30, "Pexa presentiert"},
        {25, 30, "Morvaltrek Release V1.0"},
        {27, 30, "Beschreibung:"},
        {28, 31, description},
        {29, 31, "Ziel ist es die weisse Linie geschickt"},
        {30, 31, "in den gelben Kreis zu dirigieren"},
        {33, 30, "Level mit + und - einstellen und mit Enter bestaetigen"},
        {35, 48, "Level : 1"},
    };
    run({"", "\x1b"}, [&](int poll) {
        if (poll != 2) return;
        for (const Expect& t : texts)
            EXPECT_EQ(text_at(t.row, t.column, int(t.text.size())), t.text) << "row " << t.row;
        // Nothing else on those rows, and the cursor ended below the last description line.
        EXPECT_EQ(text_at(28, 30, 1), " ");
        EXPECT_EQ(headless::cursor_row(), 31);
        EXPECT_EQ(headless::cursor_column(), 1);
    });
}

TEST_F(TitleTest, TheTitleColourRunsFrom1To15AndStartsAgain) {
    // A set pixel of the "P" of "Pexa" at row 20, column 30.
    const float px = 29 * 8 + 1, py = 19 * 8 + 1;
    ASSERT_TRUE(kFont[int{'P'}][1] & 0x40);
    std::vector<int> seen;
    run({}, [&](int poll) {
        if (poll % 800 == 1 || poll % 800 == 0) seen.push_back(get_pixel(px, py));
        if (poll == 16 * 800) headless::press("\x1b");
    });
    std::vector<int> expected;
    for (int sweep = 0; sweep < 16; ++sweep) expected.insert(expected.end(), 2, sweep % 15 + 1);
    EXPECT_EQ(seen, expected);
}

TEST_F(TitleTest, TheNoiseCoversAllButColumn0AndRow0) {
    std::vector<double> draws;
    int32_t next = 0;
    game::set_random_source([&] {
        const double u = (next++ % 256 + 0.5) / 256;  // every colour in turn
        draws.push_back(u);
        return u;
    });
    run({}, [&](int poll) {
        if (poll < 800) return;
        EXPECT_EQ(draws.size(), 800u * 600u);
        // One sweep: column 0 and row 0 still black, every other pixel holds its draw.
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(get_pixel(float(x), 0), 0) << x;
        for (int y = 0; y < kHeight; ++y) ASSERT_EQ(get_pixel(0, float(y)), 0) << y;
        // Column 1 was painted with the first 600 draws, row by row from row 1; row 600 is off.
        for (int y = 1; y < 40; ++y) ASSERT_EQ(get_pixel(1, float(y)), (y - 1) % 256) << y;
        headless::press("\x1b");
    });
}

// The sweep keeps one column a millisecond on the clock, but the title wakes only once a frame
// (60 a second on the headless screen) and then draws every column due by that frame, each with
// its texts and its poll: column k is due k ms after the title starts, and is drawn in the first
// frame at or after that. So a sweep of 800 columns still takes 0.8 s, in 48 wakeups of 16 or 17
// columns, not in 800 wakeups of one.
TEST_F(TitleTest, EachFrameDrawsTheColumnsDueByItsTime) {
    const std::chrono::nanoseconds frame(16'666'667);  // a 60th of a second, rounded up to the nanosecond
    std::vector<std::chrono::nanoseconds> drawn_at;    // the pretend clock at each poll, after its column
    run({}, [&](int poll) {
        drawn_at.push_back(headless::clock());
        if (poll == 1600) headless::press("\x1b");
    });
    ASSERT_EQ(drawn_at.size(), 1600u);
    std::map<std::chrono::nanoseconds, int> columns_per_wakeup;
    for (int k = 1; k <= 1600; ++k) {
        const std::chrono::nanoseconds due = std::chrono::milliseconds(k);
        const std::chrono::nanoseconds expected = (due + frame - std::chrono::nanoseconds(1)) / frame * frame;
        ASSERT_EQ(drawn_at[size_t(k - 1)], expected) << "column " << k;
        if (k <= 800) ++columns_per_wakeup[drawn_at[size_t(k - 1)]];
    }
    EXPECT_EQ(columns_per_wakeup.size(), 48u);
    for (const auto& [when, columns] : columns_per_wakeup) EXPECT_LE(columns, 17) << when.count();
    // A sweep ends within a frame of 0.8 s, the second within a frame of 1.6 s.
    EXPECT_LT(drawn_at[799] - std::chrono::milliseconds(800), frame);
    EXPECT_LT(drawn_at[1599] - std::chrono::milliseconds(1600), frame);
}
