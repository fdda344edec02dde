// random_test.cpp -- the seed: where the test build takes it from, and that it alone lays out the levels.
#include <cstdlib>
#include <utility>
#include <vector>

#include "game/level.h"
#include "game/random.h"
#include "game/title.h"
#include "headless_fixture.h"
#include "temp_folder.h"

using namespace screen;

namespace {

class SeedTest : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        game::set_random_source(nullptr);  // the real generator
    }
    void TearDown() override {
        unsetenv("MORVALTREK_SEED");
        Headless::TearDown();
    }

    static std::vector<double> first_numbers(int count) {
        std::vector<double> numbers;
        numbers.reserve(count);
        for (int i = 0; i < count; ++i) numbers.push_back(game::random_unit());
        return numbers;
    }

    // The discs of levels 1 to 3, built one after the other as won levels are, once the title has
    // drawn `columns` columns of noise and handed over.
    static std::vector<std::pair<int32_t, int32_t>> discs_after_title(uint64_t seed, int columns) {
        game::seed_random_with(seed);
        for (int32_t x = 1; x <= columns; ++x) game::draw_title_column(x, 1, 1);
        game::seed_levels();
        std::vector<std::pair<int32_t, int32_t>> discs;
        game::GameState s;
        for (int32_t level = 1; level <= 3; ++level) {
            s.level = level;
            game::build_level(s);
            discs.push_back({s.target_x, s.target_y});
        }
        return discs;
    }

    TempFolder folder;  // the level's header reads the high-score file here
};

}  // namespace

TEST_F(SeedTest, TheTestBuildTakesItsSeedFromMorvaltrekSeed) {
    game::seed_random_with(4711);
    const std::vector<double> expected = first_numbers(5);
    setenv("MORVALTREK_SEED", "4711", 1);
    game::seed_random();
    EXPECT_EQ(first_numbers(5), expected);
    setenv("MORVALTREK_SEED", "4712", 1);
    game::seed_random();
    EXPECT_NE(first_numbers(5), expected);
}

TEST_F(SeedTest, TheSameSeedBuildsTheSameLevelsWhateverTheTitleTookWithAndWithoutASurface) {
    // On the desktop the levels are drawn; in the terminal (no surface) nothing is, but the same
    // numbers are drawn for the same discs and lines. How long the title ran changes nothing.
    headless::open(true);
    const auto on_desktop = discs_after_title(34, 3);
    headless::open(false);
    const auto in_terminal = discs_after_title(34, 800);
    EXPECT_EQ(in_terminal, on_desktop);
    headless::open(true);
    EXPECT_NE(discs_after_title(35, 3), on_desktop) << "another seed, other levels";
}
