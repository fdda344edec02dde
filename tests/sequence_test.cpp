// sequence_test.cpp -- the level sequence: bonus, high score, restart and quit, played headless.
#include <deque>
#include <filesystem>

#include "game/sequence.h"
#include "game_texts.h"
#include "headless_fixture.h"
#include "temp_folder.h"

using namespace screen;

namespace {

const std::string kBonus = "Du hast das Spiel durch und erh\x84lst dafeur einen Bonus von 1000000 Punkte ;)";

class SequenceTest : public Headless {
protected:
    // Lays out the coming attempts: a disc touching the start wins in the first step; otherwise
    // the disc sits far off to the right and the line falls off the bottom in step 601.
    void attempt(int32_t level, bool win) {
        randoms.push_back(win ? 399.5 / 800 : 699.5 / 800);
        randoms.push_back(win ? 1.5 / 600 : 299.5 / 600);
        for (int i = 0; i < 4 * level; ++i) randoms.push_back(0.9999);  // every obstacle at (799, 599)
    }

    // Plays from the level; keys are pressed at the steps given (counted over the whole run)
    // and one at each wait for a key, in order. A step is the line's move and its pause.
    void play(int32_t level) {
        headless::on_sleep([this](int) {
            ++steps;
            if (step_keys.count(steps)) headless::press(step_keys[steps]);
            if (on_step) on_step(steps);
        });
        headless::on_key_wait([this] {
            ++key_waits;
            if (wait_keys.empty()) throw std::runtime_error("waiting for a key that never comes");
            headless::press(wait_keys.front());
            wait_keys.pop_front();
        });
        game::run_level_sequence(level);
    }

    TempFolder folder;
    std::map<int, std::string> step_keys;
    std::deque<std::string> wait_keys;
    std::function<void(int)> on_step;
    int steps = 0, key_waits = 0;
};

}  // namespace

TEST_F(SequenceTest, QuitWithNothingScoredShowsOnlyTheClosingMessage) {
    attempt(1, false);
    step_keys[1] = "\x1b";
    wait_keys = {" "};
    play(1);
    EXPECT_EQ(text_at(7, 1, int(kGoodbye.size())), kGoodbye);
    EXPECT_EQ(key_waits, 1);
    EXPECT_EQ(folder.listing(), "");
}

TEST_F(SequenceTest, OnlyAttemptsPastLevel100PayTheBonus) {
    attempt(100, true);   // level 100 won: no bonus
    attempt(101, false);  // level 101 quit: the bonus all the same
    step_keys[1] = "\x1b";
    wait_keys = {"a", "b"};
    play(100);
    const int32_t score = 990000000 + 1000000;
    EXPECT_EQ(text_at(6, 1, 11), " level: 101");
    EXPECT_EQ(text_at(7, 1, int(kBonus.size())), kBonus);
    EXPECT_EQ(text_at(8, 1, 21), kNewHighScore);
    EXPECT_EQ(text_at(9, 1, 10), " Das Progr");
    EXPECT_EQ(TempFolder::read("highscore"), std::to_string(score) + "\r\n");
}

TEST_F(SequenceTest, AWonLevelPastLevel100AddsTheBonusAndItsPoints) {
    attempt(101, true);
    attempt(102, false);
    step_keys[1] = "\x1b";
    wait_keys = {"a", "b"};
    on_step = [&](int step) {
        if (step == 1) {
            EXPECT_EQ(text_at(3, 1, 25), " Deine Punkte: 991000000 ");
        }
    };
    play(101);
    // Both attempts past level 100 paid the bonus, the won one and the quit one, and the won
    // level its points on top.
    EXPECT_EQ(TempFolder::read("highscore"), "992000000\r\n");
}

TEST_F(SequenceTest, AWinNeverWritesTheFile) {
    attempt(1, true);
    attempt(2, false);
    step_keys[1] = "\x1b";
    wait_keys = {"a", "b"};
    on_step = [&](int step) {
        if (step == 1) {
            EXPECT_EQ(folder.listing(), "") << "written after a win";
        }
    };
    play(1);
    EXPECT_EQ(TempFolder::read("highscore"), "990000000\r\n");
}

TEST_F(SequenceTest, AnEqualScoreIsNoNewHighScore) {
    TempFolder::write("highscore", "990000000\r\n");
    const auto written = std::filesystem::last_write_time("highscore");
    attempt(1, true);
    attempt(2, false);
    step_keys[1] = "\x1b";
    wait_keys = {"a"};
    play(1);
    EXPECT_EQ(key_waits, 1);  // only the closing message waited
    EXPECT_EQ(text_at(7, 1, 10), " Das Progr");
    EXPECT_EQ(std::filesystem::last_write_time("highscore"), written);
}

TEST_F(SequenceTest, TheScoreStopsAtTheLargestValueInsteadOfTurningNegative) {
    for (int32_t level = 1; level <= 3; ++level) attempt(level, true);
    attempt(4, false);
    step_keys[1] = "\x1b";
    wait_keys = {"a", "b"};
    on_step = [&](int step) {
        if (step == 1) {
            EXPECT_EQ(text_at(3, 1, 25), " Deine Punkte: 2147483647");
        }
    };
    play(1);
    EXPECT_EQ(TempFolder::read("highscore"), "2147483647\r\n");
}

TEST_F(SequenceTest, EscapeAtTheRestartPromptQuitsAfterOneStepOfANewGame) {
    attempt(1, false);
    attempt(1, false);
    wait_keys = {"\x1b", " "};
    play(1);
    EXPECT_EQ(steps, 601 + 1);
    EXPECT_EQ(text_at(3, 1, 16), " Deine Punkte: 0");
    EXPECT_EQ(text_at(6, 1, 9), " level: 1");
    EXPECT_EQ(text_at(7, 1, 10), " Das Progr");
    EXPECT_EQ(key_waits, 2);
}

TEST_F(SequenceTest, ANewHighScoreNeedsTwoKeysAndARestartBeginsAtLevel1) {
    attempt(1, true);
    attempt(2, false);  // lost in step 601 with 990000000 points
    attempt(1, false);
    wait_keys = {"a", "\x1b", " "};  // after the message, the restart prompt and the goodbye
    play(1);
    EXPECT_EQ(key_waits, 3);
    // The two keys waited in the queue: the new game's first step took "a", its second Escape.
    EXPECT_EQ(steps, 601 + 2);
    EXPECT_EQ(text_at(2, 1, 23), " Highscore:   990000000");
    EXPECT_EQ(TempFolder::read("highscore"), "990000000\r\n");
}
