// save_bench.cpp -- how long a save of a new best score takes, on the disk and in memory, in a
// quiet folder and in one crowded with files that look like a save's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/highscore.h"
#include "game/score_file.h"

namespace {

namespace fs = std::filesystem;

// Each save beats the one before, so every one writes. Arguments: 0 the disk (/tmp) or 1 memory
// (/dev/shm); the number of other files in the folder.
void BM_SaveANewBest(benchmark::State& state) {
    const fs::path base = state.range(0) == 0 ? fs::temp_directory_path() : fs::path("/dev/shm");
    const fs::path folder = base / ("morvaltrek-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (int64_t i = 0; i < state.range(1); ++i)
        std::ofstream(folder / (".highscore-save-" + std::to_string(i) + "-0000000" + std::to_string(i % 10)))
            << "1\r\n";
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    int32_t score = 0;
    for (auto _ : state) {
        const game::SaveReport report = game::save_score_file(++score);
        game::close_high_score_file();
        if (report.result != game::SaveResult::saved) state.SkipWithError("the save failed");
    }
    fs::current_path(previous);
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveANewBest)
    ->Args({0, 0})
    ->Args({0, 20000})
    ->Args({1, 0})
    ->Args({1, 20000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
