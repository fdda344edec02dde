// game_e2e.cpp -- a whole game on the real program under Xvfb: the line falls from the top, a rail
// drawn with the real mouse leads it into the yellow disc, the next level is lost, the new high
// score is kept in its file, and Escape at the restart prompt ends the game.
//
// The game plays the tests' seed (seeded_levels.h): level 1 keeps its red line and its disc clear
// of the header and of the line's fall, level 2 is lost when left alone, and the level 1 of the
// restart is not won in its first step. So every text is read whole and every outcome is known.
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

// A level ends within seconds when the line just falls, but a rail may lead it a long way round.
constexpr auto kLevelPatience = 120s;

}  // namespace

TEST(GameEndToEnd, RailLeadsTheLineIntoTheDiscAndALostLevelKeepsTheHighScore) {
    const std::vector<SeededLevel> levels = seeded_levels(kTestSeed, {1, 2, 1});
    ASSERT_EQ(levels[1].unaided, game::LevelOutcome::lost) << "the seed's level 2 does not lose by itself";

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
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return head_row(s) >= 30; }))
        << "the line does not fall down column 400";

    // A rail from the line's way to the disc wins the level. The player plans it against the
    // falling line; on a busy machine a plan may come too late for where the line is by then, and
    // the player plans again from where it is, as a person would.
    bool timed_out = false;
    ASSERT_TRUE(player.play_level(1, kLevelPatience, timed_out)) << "the rails did not lead the line into the disc";
    ASSERT_FALSE(timed_out);
    ASSERT_GE(player.rails_drawn(), 1) << "the level was won without a rail";

    // The next level shows the points won in its header; the high score is not saved yet.
    ASSERT_TRUE(player.wait_for([](const Surface& s) {
        return shows(s, 2, 1, " Highscore:   0") && shows(s, 3, 1, " Deine Punkte:") && read_number(s, 3, 15);
    })) << pixel_map(player.last(), 2, 1, 20)
        << pixel_map(player.last(), 3, 1, 20);
    const Surface level2 = player.last();
    xdriver::write_png(std::string(BUILD_DIR) + "/game.png", level2.shot.rgb, level2.shot.width, level2.shot.height);
    const long long score = *read_number(level2, 3, 15);
    EXPECT_GT(score, 0);
    EXPECT_LT(score, 990000000) << "the level was not won in its first step";
    std::cout << "level 1 won with " << score << " points\n";

    // Left alone, the line falls off the bottom.
    ASSERT_TRUE(player.wait_for([&](const Surface& s) { return player.level_over(s, 2); }, kLevelPatience))
        << "level 2 neither won nor lost";
    ASSERT_TRUE(shows(player.last(), 7, 1, "LOSER"));

    // The score beats the stored 0: it is saved, announced, and after a key the restart prompt.
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 8, 1, kNewHighScore); }));
    player.key("space");
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 9, 1, kRestartPrompt); }));
    EXPECT_EQ(read_file(game.folder + "/highscore"), std::to_string(score) + "\r\n");

    // Escape at the prompt: it stays queued, a new level 1 is built with the new high score in
    // its header, and its first step takes the key and quits.
    player.key("Escape");
    ASSERT_TRUE(player.wait_for([&](const Surface& s) { return shows(s, 7, 1, kGoodbye); }));
    const Surface quit = player.last();
    EXPECT_TRUE(shows(quit, 3, 1, " Deine Punkte: 0")) << pixel_map(quit, 3, 1, 20);
    EXPECT_EQ(read_number(quit, 2, 14), std::optional<long long>(score)) << pixel_map(quit, 2, 1, 25);
    EXPECT_TRUE(game.process->running());

    player.key("space");
    int code = -1;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code));
    EXPECT_EQ(code, 0);
}
