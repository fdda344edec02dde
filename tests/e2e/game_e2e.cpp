// game_e2e.cpp -- a whole game on the real program under Xvfb: the line falls from the top, a rail
// drawn with the real mouse leads it into the yellow disc, the next level is lost, the new high
// score is kept in its file, and Escape at the restart prompt ends the game.
//
// The game plays the tests' seed (seeded_levels.h): level 1 keeps its red line and its disc clear
// of the header and of the line's fall, a rail worked out in advance wins it in a known step, level
// 2 is lost when left alone, and the level 1 of the restart is not won in its first step. So every
// text is read whole, every outcome is known, and so is the score to the point.
#include "e2e_common.h"

#include <iostream>
#include <optional>
#include <string>

#include "bot.h"

namespace {

using bot::head_row;
using bot::pixel_map;
using bot::rail_shows;
using bot::read_number;
using bot::shows;
using bot::Surface;

// A level ends within seconds when the line just falls, but a rail may lead it a long way round.
constexpr auto kLevelPatience = 120s;

// Room the line must still have to fall before it meets the rail when laying begins: two seconds
// at least, as it falls a pixel every 10 ms or slower. Laying takes a few tenths of a second.
constexpr int kLayingRoom = 200;

}  // namespace

TEST(GameEndToEnd, RailLeadsTheLineIntoTheDiscAndALostLevelKeepsTheHighScore) {
    // The rail and its exact points, worked out on the headless screen with the game's own code:
    // the level as the seed builds it, the rail laid with the mouse, the game's steering.
    const std::optional<WinningRail> rail = winning_rail(kTestSeed);
    ASSERT_TRUE(rail) << "no rail wins the seed's level 1";
    const std::vector<SeededLevel> levels = seeded_levels(kTestSeed, {1, 2, 1}, {rail->corners});
    ASSERT_EQ(levels[0].outcome, game::LevelOutcome::won);
    ASSERT_EQ(seeded_levels(kTestSeed, {1})[0].outcome, game::LevelOutcome::lost) << "level 1 is won without the rail";
    ASSERT_EQ(levels[1].outcome, game::LevelOutcome::lost) << "the seed's level 2 does not lose by itself";
    const long long points = rail->won.points;
    const int rail_start = rail->corners.front().second;
    std::cout << "the rail wins level 1 in step " << rail->won.steps << " with " << points << " points\n";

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

    // The rail is laid with the real mouse while the line is still far above its start, and shows
    // whole before the line comes next to it. From then on the game has the very pixels the
    // headless run had, and steers by them alone: the level is won in the same step, with the same
    // points.
    ASSERT_LE(head_row(player.last()) + kLayingRoom, rail_start) << "the line fell too far before laying began";
    std::vector<bot::Point> corners;
    for (const auto& [cx, cy] : rail->corners) corners.push_back({cx, cy});
    ASSERT_TRUE(player.lay_rail(corners, 1)) << "the rail did not show";
    const Surface laid = player.look();
    ASSERT_TRUE(rail_shows(laid, rail->corners)) << "the rail is not whole";
    ASSERT_LT(head_row(laid), rail_start - 1) << "the line came to the rail before it was whole";

    // The next level shows the points won in its header; the high score is not saved yet.
    ASSERT_TRUE(player.wait_for([&](const Surface& s) { return player.level_over(s, 1); }, kLevelPatience))
        << "level 1 neither won nor lost";
    const Surface level2 = player.last();
    ASSERT_FALSE(shows(level2, 7, 1, "LOSER")) << "the rail did not lead the line into the disc";
    xdriver::write_png(std::string(BUILD_DIR) + "/game.png", level2.shot.rgb, level2.shot.width, level2.shot.height);
    EXPECT_TRUE(shows(level2, 2, 1, " Highscore:   0")) << pixel_map(level2, 2, 1, 20);
    EXPECT_TRUE(shows(level2, 3, 1, " Deine Punkte:")) << pixel_map(level2, 3, 1, 20);
    EXPECT_EQ(read_number(level2, 3, 15), std::optional<long long>(points)) << pixel_map(level2, 3, 1, 25);

    // Left alone, the line falls off the bottom.
    ASSERT_TRUE(player.wait_for([&](const Surface& s) { return player.level_over(s, 2); }, kLevelPatience))
        << "level 2 neither won nor lost";
    ASSERT_TRUE(shows(player.last(), 7, 1, "LOSER"));

    // The score beats the stored 0: it is saved, announced, and after a key the restart prompt.
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 8, 1, kNewHighScore); }));
    player.key("space");
    ASSERT_TRUE(player.wait_for([](const Surface& s) { return shows(s, 9, 1, kRestartPrompt); }));
    EXPECT_EQ(read_file(game.folder + "/highscore"), std::to_string(points) + "\r\n");

    // Escape at the prompt: it stays queued, a new level 1 is built with the new high score in
    // its header, and its first step takes the key and quits.
    player.key("Escape");
    ASSERT_TRUE(player.wait_for([&](const Surface& s) { return shows(s, 7, 1, kGoodbye); }));
    const Surface quit = player.last();
    EXPECT_TRUE(shows(quit, 3, 1, " Deine Punkte: 0")) << pixel_map(quit, 3, 1, 20);
    EXPECT_EQ(read_number(quit, 2, 14), std::optional<long long>(points)) << pixel_map(quit, 2, 1, 25);
    EXPECT_TRUE(game.process->running());

    player.key("space");
    int code = -1;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code));
    EXPECT_EQ(code, 0);
}
