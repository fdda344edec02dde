// picture_test.cpp -- the surface turned into display pixels (one to one, by whole pixels and sharp
// bilinear, only the rows that changed), and where a pointer on the display lies on the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "screen/picture.h"

using namespace screen;

namespace {

// Colours whose channels tell the index apart: blue = index, green = 255 - index.
uint32_t colour_of_index(int i) { return uint32_t(255 - i) << 8 | uint32_t(i); }

struct Display {
    Display(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0xDEADBEEF) {
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) colours[i] = colour_of_index(i);
        picture.configure(w, h, colours);
    }
    void show(const std::vector<uint8_t>& surface) {
        picture.take_all(surface.data());
        picture.draw(pixels.data(), width, rects);
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }

    int width, height;
    std::vector<uint32_t> pixels;
    Picture picture;
    std::vector<Rect> rects;
};

std::vector<uint8_t> pattern() {
    std::vector<uint8_t> surface(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) surface[size_t(y) * 800 + x] = uint8_t((x * 7 + y * 13) % 256);
    return surface;
}

}  // namespace

TEST(Picture, OneToOneShowsEveryPixelAndThenOnlyTheChangedRows) {
    Display d(800, 600);
    std::vector<uint8_t> surface = pattern();
    d.show(surface);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(d.at(x, y), colour_of_index(surface[size_t(y) * 800 + x])) << x << "," << y;

    surface[10 * 800 + 5] = 200;
    screen::RowSpan changed[600] = {};
    changed[10] = {0, 799};
    d.picture.take_rows(surface.data(), changed);
    EXPECT_TRUE(changed[10].empty());  // the mark is taken
    d.picture.draw(d.pixels.data(), d.width, d.rects);
    ASSERT_EQ(d.rects.size(), 1u);
    EXPECT_EQ(d.rects[0].y, 10);
    EXPECT_EQ(d.rects[0].h, 1);
    EXPECT_EQ(d.at(5, 10), colour_of_index(200));

    d.picture.draw(d.pixels.data(), d.width, d.rects);
    EXPECT_TRUE(d.rects.empty()) << "nothing changed, nothing shown";
}

TEST(Picture, AWholeNumberScaleRepeatsPixels) {
    Display d(1600, 1200);
    const std::vector<uint8_t> surface = pattern();
    d.show(surface);
    for (int y = 0; y < 1200; y += 7)
        for (int x = 0; x < 1600; ++x)
            ASSERT_EQ(d.at(x, y), colour_of_index(surface[size_t(y / 2) * 800 + x / 2])) << x << "," << y;
}

TEST(Picture, OtherScalesStaySharpAndFillTheHeightCentred) {
    Display d(1920, 1080);  // 1.8 times: 1440 x 1080, 240 pixels of border each side
    EXPECT_EQ(d.picture.left(), 240);
    EXPECT_EQ(d.picture.width(), 1440);
    EXPECT_EQ(d.picture.height(), 1080);
    const std::vector<uint8_t> surface = pattern();
    d.show(surface);
    EXPECT_EQ(d.at(100, 500), colour_of_index(0));  // the border
    EXPECT_EQ(d.at(1800, 500), colour_of_index(0));
    for (int oy = 0; oy < 1080; oy += 5)
        for (int ox = 0; ox < 1440; ++ox) {
            // The source pixel under this display pixel's centre, and its neighbours.
            const double sx = (ox + 0.5) / 1.8, sy = (oy + 0.5) / 1.8;
            const int x = int(sx), y = int(sy);
            const uint32_t c = d.at(240 + ox, oy);
            const uint32_t own = colour_of_index(surface[size_t(y) * 800 + x]);
            // Well inside a source pixel the colour is that pixel's own, unblended.
            if (std::abs(sx - x - 0.5) < 0.2 && std::abs(sy - y - 0.5) < 0.2) {
                ASSERT_EQ(c, own) << ox << "," << oy;
            }
            // Anywhere, each channel lies within the range of the 3 x 3 neighbourhood: no blur
            // reaches further than the next pixel.
            uint32_t lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, 799), ny = std::clamp(y + dy, 0, 599);
                    const uint32_t b = colour_of_index(surface[size_t(ny) * 800 + nx]) & 0xFF;
                    lo = std::min(lo, b), hi = std::max(hi, b);
                }
            ASSERT_GE(c & 0xFF, lo) << ox << "," << oy;
            ASSERT_LE(c & 0xFF, hi) << ox << "," << oy;
        }
}

TEST(Picture, AtScale18OnlyTheSeamsBetweenSourcePixelsBlend) {
    // Sharp bilinear at 1.8 repeats pixels to twice their size and smooths only that last step:
    // a display pixel whose centre lies in the middle half of its source pixel shows it unblended,
    // any other blends it with its neighbour (a plain bilinear scale would blend nearly all).
    // Columns alternate between two colours far apart, so a blend is neither of them.
    Display d(1920, 1080);
    std::vector<uint8_t> stripes(800 * 600);
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = i % 2 ? 255 : 0;
    d.show(stripes);
    for (int ox = 0; ox < 1440; ++ox) {
        const double t = (ox + 0.5) / 1.8;
        const int x = int(t);
        const uint32_t c = d.at(240 + ox, 540);
        if (std::abs(t - x - 0.5) <= 0.25) {
            ASSERT_EQ(c, colour_of_index(x % 2 ? 255 : 0)) << ox;
        } else {
            ASSERT_NE(c, colour_of_index(0)) << ox;
            ASSERT_NE(c, colour_of_index(255)) << ox;
        }
    }
}

namespace {

struct SpotCase {
    const char* what;
    int out_width, out_height;  // the window, or the display in full screen
    bool full_screen;
    int ox, oy;  // the pointer, in the output's own pixels
    PointerSpot spot;
};

constexpr PointerSpot kOff{-1, -1, false};

// An 800 x 600 window shows the picture one to one; a window manager that refuses the size may
// give 1000 x 700, where the picture is 933 x 700 from x = 33; full screen at 1920 x 1080 is
// 1440 x 1080 from x = 240.
const SpotCase kSpotCases[] = {
    {"window, top-left corner", 800, 600, false, 0, 0, {0, 0, true}},
    {"window, middle", 800, 600, false, 400, 300, {400, 300, true}},
    {"window, bottom-right corner", 800, 600, false, 799, 599, {799, 599, true}},
    {"window, just past the right edge", 800, 600, false, 800, 300, kOff},
    {"window, just past the bottom edge", 800, 600, false, 300, 600, kOff},
    {"window, left of it", 800, 600, false, -1, 300, kOff},
    {"window, above it", 800, 600, false, 300, -5, kOff},
    {"window, a drag far past the right edge", 800, 600, false, 880, 470, kOff},
    {"letterboxed window, the picture's first pixel", 1000, 700, false, 33, 0, {0, 0, true}},
    {"letterboxed window, middle", 1000, 700, false, 500, 350, {400, 300, true}},
    {"letterboxed window, the picture's last pixel", 1000, 700, false, 965, 699, {799, 599, true}},
    {"letterboxed window, left border", 1000, 700, false, 32, 350, kOff},
    {"letterboxed window, right border", 1000, 700, false, 966, 350, kOff},
    {"letterboxed window, beyond it", 1000, 700, false, 1005, 350, kOff},
    {"full screen, the picture's first pixel", 1920, 1080, true, 240, 0, {0, 0, true}},
    {"full screen, middle", 1920, 1080, true, 960, 540, {400, 300, true}},
    {"full screen, the picture's last pixel", 1920, 1080, true, 1679, 1079, {799, 599, true}},
    {"full screen, left border: on the left edge", 1920, 1080, true, 100, 540, {0, 300, true}},
    {"full screen, right border: on the right edge", 1920, 1080, true, 1800, 540, {799, 300, true}},
    {"full screen, beyond the display: on the corner", 1920, 1080, true, -50, 2000, {0, 599, true}},
};

}  // namespace

TEST(Picture, PointerSpotOnTheSurfaceInAWindowAndFullScreen) {
    const uint32_t colours[256] = {};
    for (const SpotCase& c : kSpotCases) {
        Picture picture;
        picture.configure(c.out_width, c.out_height, colours);
        const PointerSpot got = pointer_spot(picture, c.ox, c.oy, c.full_screen);
        EXPECT_EQ(got.x, c.spot.x) << c.what;
        EXPECT_EQ(got.y, c.spot.y) << c.what;
        EXPECT_EQ(got.on_screen, c.spot.on_screen) << c.what;
    }
}

// A change to a small rectangle of the surface is drawn and shown as just that rectangle, at any
// scale: afterwards the picture equals one drawn afresh, every output pixel that differs lies in
// the rectangles drawn, and they cover no more than the change's own image and its smoothed rim.
TEST(Picture, AChangedRegionIsDrawnAndShownAloneAtEveryScale) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{800, 600}, {1600, 1200}, {1440, 1080}, {1280, 800}, {640, 480}, {1024, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<uint8_t> surface = pattern();
        Display d(c.width, c.height);
        d.show(surface);
        const std::vector<uint32_t> before = d.pixels;

        // A band of columns as the title draws them, and a pixel as the line's head moves.
        screen::RowSpan changed[600] = {};
        for (int y = 0; y < 600; ++y) {
            for (int x = 300; x <= 316; ++x) surface[size_t(y) * 800 + x] = uint8_t(255 - surface[size_t(y) * 800 + x]);
            changed[y].widen(300, 316);
        }
        surface[size_t(450) * 800 + 700] = uint8_t(surface[size_t(450) * 800 + 700] + 1);
        changed[450].widen(700, 700);  // two changes in one row: the row's span covers both
        d.picture.take_rows(surface.data(), changed);
        d.picture.draw(d.pixels.data(), d.width, d.rects);

        Display fresh(c.width, c.height);
        fresh.show(surface);
        ASSERT_EQ(d.pixels, fresh.pixels) << "the picture differs from one drawn afresh";
        long long area = 0;
        for (const Rect& r : d.rects) area += (long long)r.w * r.h;
        auto inside = [&](int x, int y) {
            return std::any_of(d.rects.begin(), d.rects.end(),
                               [&](const Rect& r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; });
        };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (before[size_t(y) * c.width + x] != d.pixels[size_t(y) * c.width + x]) {
                    ASSERT_TRUE(inside(x, y)) << "pixel " << x << "," << y << " changed outside the rectangles drawn";
                }
        // The band is 17 of 800 columns, plus one row reaching to column 700: all but a sliver of
        // the picture is left alone.
        const double scale = std::min(c.width / 800.0, c.height / 600.0);
        const double band = (17 * scale + 2) * (600 * scale + 2) + (401 * scale + 2) * (scale + 2);
        EXPECT_LE(double(area), band);
        d.picture.draw(d.pixels.data(), d.width, d.rects);
        EXPECT_TRUE(d.rects.empty());
    }
}
