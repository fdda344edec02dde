// seed_e2e.cpp -- the seed of the test build: the levels it lays out, on the real screen, and the
// tests' own seed checked to suit them.
#include "e2e_common.h"
#include "title_screen.h"

namespace {

// The pixels of a colour in the picture, in surface coordinates.
SurfacePixels shown_in(const Shot& shot, const Placement& p, int index) {
    SurfacePixels found;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (surface_colour(shot, p, x, y) == palette_rgb(index, shot.depth)) found.insert({x, y});
    return found;
}

// A level as the real game shows it at its first step, Enter pressed on the title at once or only
// after its second sweep.
Shot level_1_of(xdriver::XServer& x, uint64_t seed, bool late, Placement& placement) {
    RunningGame game(x, new_temp_folder(), seed);
    game.point_at_window();
    placement = game.placement();
    EXPECT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
    if (late) {
        EXPECT_TRUE(xdriver::wait_until([&] { return shows_whole_title(take_shot(x), placement); }, kPatience));
    }
    xdriver::key(x.display(), "Return");
    EXPECT_TRUE(game.wait_text(5, 1, " levelpunkte:"));
    return take_shot(x);
}

}  // namespace

TEST(SeedEndToEnd, TheSameSeedLaysOutTheSameLevelWhateverTheTitleTook) {
    // A seed whose level 1 has a long red line and keeps it, and the disc, clear of the header
    // and of the line's fall; the headless build of the game's own code says which pixels.
    constexpr uint64_t kSeed = 88;
    const SeededLevel level = seeded_levels(kSeed, {1})[0];
    ASSERT_GT(level.red.size(), 100u);
    ASSERT_FALSE(any_in(level.red, 0, 0, 799, 79) || any_in(level.yellow, 0, 0, 799, 79));
    xdriver::XServer x(800, 600, false);
    for (bool late : {false, true}) {
        Placement p;
        const Shot shot = level_1_of(x, kSeed, late, p);
        EXPECT_EQ(shown_in(shot, p, screen::COLOR_YELLOW), level.yellow) << (late ? "late" : "at once");
        EXPECT_EQ(shown_in(shot, p, screen::COLOR_RED), level.red) << (late ? "late" : "at once");
    }
}

TEST(SeedEndToEnd, TheTestSeedSuitsTheTests) {
    const std::vector<SeededLevel> levels = seeded_levels(kTestSeed, {1, 2, 1});
    const SeededLevel& first = levels[0];
    // Level 1: the line falls straight down column 400 and is lost in step 601, below the field.
    ASSERT_EQ(first.outcome, game::LevelOutcome::lost);
    ASSERT_EQ(first.steps, 601);
    for (const auto& [hx, hy] : first.heads) ASSERT_EQ(hx, 400) << "at row " << hy;
    for (const SurfacePixels* drawn : {&first.red, &first.yellow}) {
        EXPECT_FALSE(any_in(*drawn, 0, 0, 799, 79)) << "over the header, the status lines or the messages";
        EXPECT_FALSE(any_in(*drawn, 40, 420, 280, 560)) << "where the focus and depth tests lay their rails";
        EXPECT_FALSE(any_in(*drawn, 580, 420, 799, 540)) << "where the pointer test drags";
    }
    // Its disc lies off to the side, and a rail laid while the line is still high up leads the
    // line into it: the won level of the game's test.
    EXPECT_GE(std::abs(first.target_x - 400), 80);
    const std::optional<WinningRail> rail = winning_rail(kTestSeed);
    EXPECT_TRUE(rail) << "no rail from column 400 across to the disc wins level 1";
    // Level 2, after level 1 is won, is lost if left alone; the level 1 of a restart is not won in
    // its first step, so an Escape queued before it quits it.
    EXPECT_EQ(levels[1].outcome, game::LevelOutcome::lost);
    EXPECT_FALSE(any_in(levels[1].red, 0, 0, 799, 79) || any_in(levels[1].yellow, 0, 0, 799, 79));
    EXPECT_FALSE(levels[2].outcome == game::LevelOutcome::won && levels[2].steps == 0);
    EXPECT_FALSE(any_in(levels[2].red, 0, 0, 799, 79) || any_in(levels[2].yellow, 0, 0, 799, 79));
}
