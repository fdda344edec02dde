// game_e2e.cpp -- a whole game on the real program under Xvfb: the line falls from the top, a rail
// drawn with the real mouse leads it into the yellow disc, the next level is lost, the new high
// score is kept in its file, and Escape at the restart prompt ends the game.
//
// Every level is laid out at random (the disc, and one red line per level), so the test reads
// the layout off the screen, and a text it checks may lie partly under the disc or a red line:
// the level's drawing goes over the header after it is printed.
#include "e2e_common.h"

#include <iostream>
#include <optional>
#include <string>

#include "bot.h"

namespace {

using bot::head_row;
using bot::pixel_map;
using bot::read_number;
using bot::shows;
using bot::Surface;

// A level ends within seconds when the line just falls, but red lines and rails may lead it a
// long way round first.
constexpr auto kLevelPatience = 120s;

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

}  // namespace

TEST(GameEndToEnd, RailLeadsTheLineIntoTheDiscAndALostLevelKeepsTheHighScore) {
    xdriver::XServer x(800, 600, false);
    RunningGame game(x);
    bot::Player player(x, [&] { return game.placement(); });
    game.point_at_window();
    ASSERT_TRUE(game.wait_text(35, 48, "Level : 1"));
    ASSERT_EQ(game.placement().scale, 1.0);

    // Enter starts level 1: the header, and the line falling from the top centre.
    xdriver::key(x.display(), "Return");
    ASSERT_TRUE(player.wait_for([](const Surface& s) {
        return shows(s, 2, 1, " Highscore:   0") && shows(s, 3, 1, " Deine Punkte: 0");
    })) << pixel_map(player.last(), 2, 1, 20)
        << pixel_map(player.last(), 3, 1, 20);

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
    })) << pixel_map(player.last(), 2, 1, 20)
        << pixel_map(player.last(), 3, 1, 20);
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
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 8, 1, kNewHighScore); }));
    player.key("space");
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 9, 1, kRestartPrompt); }));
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
    // Now and then the new level 1 lays its disc right beside the line's start and is won by
    // the first step, before the Escape is taken: the quit then comes in level 2 with a new
    // high score to announce first.
    player.key("Escape");
    ASSERT_TRUE(
        player.wait_for([&](const Surface& s) { return shows(s, 7, 1, kGoodbye) || shows(s, 7, 1, kNewHighScore); }));
    if (!shows(player.last(), 7, 1, kGoodbye)) {
        std::cout << "  the new level 1 was won by its first step\n";
        player.key("space");
        ASSERT_TRUE(player.wait_for([&](const Surface& s) { return shows(s, 8, 1, kGoodbye); }));
        player.key("space");
        int code = -1;
        ASSERT_TRUE(game.process->wait_exit(kPatience, code));
        EXPECT_EQ(code, 0);
        return;
    }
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
