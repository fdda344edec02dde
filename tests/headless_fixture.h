// headless_fixture.h -- a fresh headless screen and a scripted random source for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <set>
#include <utility>

#include "game/random.h"
#include "screen/headless/display.h"
#include "screen/screen.h"

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// Every pixel of the surface that holds the colour.
inline PixelSet pixels_of(int colour) {
    PixelSet found;
    for (int y = 0; y < screen::kHeight; ++y)
        for (int x = 0; x < screen::kWidth; ++x)
            if (screen::get_pixel(float(x), float(y)) == colour) found.insert({x, y});
    return found;
}

// The characters of a text row, read back from the surface by matching each cell with the font.
std::string text_at(int row, int column, int length);

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        screen::headless::open();
        game::set_random_source([this] {
            if (randoms.empty()) return 0.0;
            const double u = randoms.front();
            randoms.pop_front();
            return u;
        });
    }
    void TearDown() override { game::set_random_source(nullptr); }

    std::deque<double> randoms;  // what random_unit returns next; 0 once they run out
};
