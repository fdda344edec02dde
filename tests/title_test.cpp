// title_test.cpp -- the title screen on the headless screen, with keys scripted per column.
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

TEST_F(TitleTest, TheSweepIsPacedAtOneColumnAMillisecond) {
    // The pretend clock stands still while the title draws, so every column waits its whole
    // millisecond: a sweep of 800 columns takes 800 ms, whatever the machine.
    std::vector<int64_t> slept;
    run({}, [&](int poll) {
        if (poll == 1 || poll == 800 || poll == 1601) slept.push_back(headless::slept_ms());
        if (poll == 1601) headless::press("\x1b");
    });
    EXPECT_EQ(slept, (std::vector<int64_t>{1, 800, 1601}));
}
