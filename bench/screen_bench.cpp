// screen_bench.cpp -- the cost of the screen's hot paths, and of one step of the line.
//
// The display's thread always exists in the real program, and a mutex costs more once a second
// thread does, so every benchmark here runs with a second thread alive.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "game/game_state.h"
#include "game/random.h"
#include "game/steering.h"
#include "game/title.h"
#include "screen/headless/display.h"
#include "screen/palette.h"
#include "screen/picture.h"
#include "screen/record.h"
#include "screen/screen.h"

namespace {

// A second thread that only waits, like the display's thread between passes.
struct SecondThread {
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    std::thread thread{[this] {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return stop; });
    }};
    ~SecondThread() {
        {
            std::lock_guard lock(m);
            stop = true;
        }
        cv.notify_all();
        thread.join();
    }
};

SecondThread& second_thread() {
    static SecondThread t;
    return t;
}

// set_pixel's work with a standard mutex for its lock: a lock, a bounds test and a byte store.
void BM_BareLockAndStore(benchmark::State& state) {
    second_thread();
    std::mutex lock;
    static uint8_t pixels[800 * 600];
    int i = 0;
    for (auto _ : state) {
        const int x = i & 511, y = i & 255;
        std::lock_guard guard(lock);
        if (static_cast<unsigned>(x) < 800u && static_cast<unsigned>(y) < 600u) pixels[y * 800 + x] = uint8_t(i);
        benchmark::DoNotOptimize(pixels);
        ++i;
    }
}
BENCHMARK(BM_BareLockAndStore);

void BM_SetPixel(benchmark::State& state) {
    second_thread();
    screen::headless::open();
    int i = 0;
    for (auto _ : state) {
        screen::set_pixel(float(i & 511), float(i & 255), i);
        ++i;
    }
}
BENCHMARK(BM_SetPixel);

// A cell written pixel by pixel, each taking the lock, against one print of the character.
void BM_CellByPixels(benchmark::State& state) {
    second_thread();
    screen::headless::open();
    for (auto _ : state)
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx) screen::set_pixel(float(80 + dx), float(80 + dy), dx ^ dy);
}
BENCHMARK(BM_CellByPixels);

void BM_PrintText50(benchmark::State& state) {
    second_thread();
    screen::headless::open();
    const std::string text(50, 'M');
    for (auto _ : state) {
        screen::locate(20, 10);
        screen::print_text(text, false);
    }
}
BENCHMARK(BM_PrintText50)->Unit(benchmark::kMicrosecond);

// One column of the title: 600 random draws and pixels, nine texts, one key poll.
void BM_TitleColumn(benchmark::State& state) {
    second_thread();
    screen::headless::open();
    game::seed_random();
    int32_t x = 1;
    for (auto _ : state) {
        game::draw_title_column(x, 7, 1);
        benchmark::DoNotOptimize(screen::poll_key());
        x = x % 800 + 1;
    }
}
BENCHMARK(BM_TitleColumn)->Unit(benchmark::kMicrosecond);

// One step of the line, without its 10 ms pause: an attempt falling off the bottom, 601 steps.
void BM_SteeringStep(benchmark::State& state) {
    second_thread();
    screen::headless::open();
    game::GameState s;
    s.level = 1;
    for (auto _ : state) {
        s.levelpunkte = 1000000000;
        s.head_x = 400, s.head_y = 0, s.direction = game::Direction::unten;
        benchmark::DoNotOptimize(game::run_steering_loop(s));
    }
    state.counters["per_step"] =
        benchmark::Counter(601, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SteeringStep)->Unit(benchmark::kMillisecond);

// Turning changed rows into 32-bit pixels, one to one and scaled for a 1600 x 900 display.
void picture_pass(benchmark::State& state, int out_w, int out_h) {
    static uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = screen::kPalette[i];
    screen::Picture picture;
    picture.configure(out_w, out_h, colours);
    std::vector<uint32_t> out(size_t(out_w) * out_h);
    std::vector<uint8_t> pixels(800 * 600);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    std::vector<screen::Rect> rects_drawn;
    picture.take_all(pixels.data());
    picture.draw(out.data(), out_w, rects_drawn);
    const int rows = int(state.range(0));
    screen::RowSpan changed[600];
    for (auto _ : state) {
        for (int y = 0; y < 600; ++y) changed[y] = y < rows ? screen::RowSpan{0, 799} : screen::RowSpan{};
        picture.take_rows(pixels.data(), changed);
        picture.draw(out.data(), out_w, rects_drawn);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_PictureOneToOne(benchmark::State& state) { picture_pass(state, 800, 600); }
void BM_PictureScaled1600x900(benchmark::State& state) { picture_pass(state, 1600, 900); }
BENCHMARK(BM_PictureOneToOne)->Arg(4)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PictureScaled1600x900)->Arg(4)->Arg(600)->Unit(benchmark::kMicrosecond);

// A window for the SDL passes below, as the game opens it. Needs a display (run under Xvfb).
SDL_Window* bench_window(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!std::getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 600, 0);
    if (!window || !SDL_GetWindowSurface(window)) {
        state.SkipWithError("no window surface");
        SDL_Quit();
        return nullptr;
    }
    return window;
}

// One presentation pass over `rows` changed rows (all 600, or that many from row 300): the
// picture drawn into `canvas`, then `show` puts the changed rows on the display.
template <class Show>
void present_passes(benchmark::State& state, SDL_Surface* canvas, Show show) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = SDL_MapRGB(canvas->format, (screen::kPalette[i] >> 16) & 0xFF, (screen::kPalette[i] >> 8) & 0xFF,
                                screen::kPalette[i] & 0xFF);
    screen::Picture picture;
    picture.configure(canvas->w, canvas->h, colours);
    std::vector<uint8_t> pixels(800 * 600);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    std::vector<screen::Rect> rects_drawn;
    std::vector<SDL_Rect> rects;
    const int rows = int(state.range(0));
    screen::RowSpan changed[600];
    for (auto _ : state) {
        for (int y = 0; y < 600; ++y)
            changed[y] = rows == 600 || (y >= 300 && y < 300 + rows) ? screen::RowSpan{0, 799} : screen::RowSpan{};
        picture.take_rows(pixels.data(), changed);
        picture.draw(static_cast<uint32_t*>(canvas->pixels), canvas->pitch / 4, rects_drawn);
        rects.clear();
        for (const screen::Rect& r : rects_drawn) rects.push_back({r.x, r.y, r.w, r.h});
        show(rects);
        SDL_PumpEvents();
    }
}

// A whole presentation pass through SDL's window surface of 32 bits: conversion and the update of
// the changed rows.
void BM_PresentPassSdl(benchmark::State& state) {
    SDL_Window* window = bench_window(state);
    if (!window) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    state.SetLabel(SDL_GetPixelFormatName(surface->format->format));
    if (surface->format->BytesPerPixel != 4) {
        state.SkipWithError("the window surface is not 32-bit");
    } else {
        present_passes(state, surface, [&](const std::vector<SDL_Rect>& rects) {
            SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size()));
        });
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_PresentPassSdl)->Arg(4)->Arg(600)->Unit(benchmark::kMicrosecond);

// The pass for a window surface of any other format (run under a 16-bit Xvfb): the picture drawn
// in 32 bits, and the changed rows converted into the window surface's own format.
void BM_PresentPassSdlConverted(benchmark::State& state) {
    SDL_Window* window = bench_window(state);
    if (!window) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    state.SetLabel(SDL_GetPixelFormatName(surface->format->format));
    SDL_Surface* staging = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
    present_passes(state, staging, [&](const std::vector<SDL_Rect>& rects) {
        for (const SDL_Rect& r : rects) {
            SDL_Rect from = r, to = r;
            SDL_BlitSurface(staging, &from, surface, &to);
        }
        SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size()));
    });
    SDL_FreeSurface(staging);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_PresentPassSdlConverted)->Arg(4)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
