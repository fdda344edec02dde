// surface_test.cpp -- the exact pixels of the surface's drawings and reads.
#include "headless_fixture.h"
#include "screen/record.h"

using namespace screen;

using SurfaceTest = Headless;

TEST_F(SurfaceTest, CoordinatesRoundToNearestWithHalvesAwayFromZero) {
    struct Case {
        float v;
        int row;  // what get_pixel at (0, v) reads, by the row painted with the row's number
    };
    for (int y = 0; y < 4; ++y) set_pixel(0, float(y), 10 + y);
    const Case cases[] = {{0.4f, 0}, {0.5f, 1}, {2.5f, 3}, {1.49f, 1}, {-0.4f, 0}};
    for (const Case& c : cases) EXPECT_EQ(get_pixel(0, c.v), 10 + c.row) << "v = " << c.v;
    // Below zero the halves go further down, off the surface.
    EXPECT_EQ(get_pixel(0, -0.5f), -1);
    EXPECT_EQ(get_pixel(-2.5f, 0), -1);
    // y + 0.5 reads the row below for every row of the surface.
    for (int y = 0; y < kHeight - 1; ++y) {
        set_pixel(7, float(y + 1), 200);
        ASSERT_EQ(get_pixel(7, float(y) + 0.5f), 200) << y;
        set_pixel(7, float(y + 1), 0);
    }
}

TEST_F(SurfaceTest, ReadsAndWritesOnlyOnTheSurface) {
    EXPECT_EQ(pixels_of(0).size(), size_t{kWidth * kHeight});  // all 0 when opened
    for (Pixel p : {Pixel{-1, 0}, Pixel{0, -1}, Pixel{800, 0}, Pixel{0, 600}})
        EXPECT_EQ(get_pixel(float(p.first), float(p.second)), -1) << p.first << "," << p.second;
    set_pixel(0, 0, 3);
    set_pixel(799, 599, 5);
    set_pixel(800, 10, 9);
    set_pixel(10, 600, 9);
    EXPECT_EQ(get_pixel(0, 0), 3);
    EXPECT_EQ(get_pixel(799, 599), 5);
    EXPECT_TRUE(pixels_of(9).empty());
}

TEST_F(SurfaceTest, ColoursAreTakenModulo256) {
    set_pixel(1, 1, 260);
    set_pixel(2, 1, -1);
    EXPECT_EQ(get_pixel(1, 1), 4);
    EXPECT_EQ(get_pixel(2, 1), 255);
}

TEST_F(SurfaceTest, LinesPaintBresenhamsPixelsInTheOrderOfTheirEnds) {
    struct Case {
        int x1, y1, x2, y2;
        PixelSet expected;
    };
    const Case cases[] = {
        // A tie steps the minor axis, so these two differ.
        {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        {2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {5, 5, 5, 5, {{5, 5}}},
        {5, 5, 5, 1, {{5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}}},
        {1, 0, 2, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}},  // steep
        {2, 4, 1, 0, {{2, 4}, {2, 3}, {1, 2}, {1, 1}, {1, 0}}},
        // Across the edges only the part on the surface is painted.
        {-3, 2, 2, 2, {{0, 2}, {1, 2}, {2, 2}}},
        {797, 598, 802, 603, {{797, 598}, {798, 599}}},
        {-5, -5, -1, 700, {}},
    };
    for (const Case& c : cases) {
        clear_screen();
        draw_line(float(c.x1), float(c.y1), float(c.x2), float(c.y2), COLOR_RED);
        EXPECT_EQ(pixels_of(COLOR_RED), c.expected)
            << "(" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2 << ")";
    }
}

TEST_F(SurfaceTest, SmallCirclesPaintTheirExactOutlines) {
    auto around = [](int cx, int cy, std::initializer_list<Pixel> offsets) {
        PixelSet set;
        for (Pixel p : offsets) set.insert({cx + p.first, cy + p.second});
        return set;
    };
    const int cx = 100, cy = 50;
    const PixelSet expected[] = {
        around(cx, cy, {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}),
        around(cx, cy, {{-2, 0}, {2, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -2}, {0, 2}}),
        around(cx, cy,
               {{-3, 0},
                {3, 0},
                {-3, -1},
                {3, -1},
                {-3, 1},
                {3, 1},
                {-2, -2},
                {2, -2},
                {-2, 2},
                {2, 2},
                {-1, -3},
                {1, -3},
                {-1, 3},
                {1, 3},
                {0, -3},
                {0, 3}}),
    };
    for (int r = 1; r <= 3; ++r) {
        clear_screen();
        draw_circle(cx, cy, float(r), COLOR_YELLOW);
        EXPECT_EQ(pixels_of(COLOR_YELLOW), expected[r - 1]) << "radius " << r;
    }
    clear_screen();
    draw_circle(cx, cy, 0, COLOR_YELLOW);
    EXPECT_EQ(pixels_of(COLOR_YELLOW), (PixelSet{{cx, cy}}));
}

TEST_F(SurfaceTest, TheTwentyTargetOutlinesLeaveTheirHoles) {
    const int cx = 400, cy = 300;
    // Every outline in its own colour: no two share a pixel.
    for (int r = 1; r <= 20; ++r) draw_circle(cx, cy, float(r), 100 + r);
    // The sizes the target's outlines have always had. Each is a multiple of 4, as an outline is
    // symmetric about both axes and paints no pixel twice; those of radius 1 to 3 are spelt out
    // pixel by pixel above.
    const int sizes[] = {4, 8, 16, 20, 28, 32, 36, 44, 48, 56, 60, 64, 72, 76, 84, 88, 96, 100, 104, 112};
    size_t painted = 0;
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(pixels_of(100 + r).size(), size_t(sizes[r - 1])) << "radius " << r;
        painted += pixels_of(100 + r).size();
    }
    EXPECT_EQ(painted, 1148u);
    // The holes: pixels within radius 20 that no outline paints, the black specks a player sees in
    // the disc.
    int holes = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx)
            if (dx * dx + dy * dy <= 400 && get_pixel(float(cx + dx), float(cy + dy)) == 0) ++holes;
    EXPECT_EQ(holes, 149);
    EXPECT_EQ(get_pixel(cx, cy), 0);
}

TEST_F(SurfaceTest, ADiscCentredPastTheCornerPaintsOnlyWhatLiesOnTheSurface) {
    for (int r = 1; r <= 20; ++r) draw_circle(400, 300, float(r), COLOR_YELLOW);
    PixelSet expected;
    for (Pixel p : pixels_of(COLOR_YELLOW))
        if (p.first < 400 && p.second < 300) expected.insert({p.first + 400, p.second + 300});
    clear_screen();
    for (int r = 1; r <= 20; ++r) draw_circle(800, 600, float(r), COLOR_YELLOW);
    EXPECT_EQ(pixels_of(COLOR_YELLOW), expected);
}

TEST_F(SurfaceTest, ClearLeavesEveryPixelBlackAndTheCursorHome) {
    for (int i = 0; i < 1000; ++i) set_pixel(float(i % 800), float(i % 600), i);
    locate(10, 10);
    print_text("abc", false);
    clear_screen();
    EXPECT_EQ(pixels_of(COLOR_BLACK).size(), size_t{kWidth * kHeight});
    EXPECT_EQ(headless::cursor_row(), 1);
    EXPECT_EQ(headless::cursor_column(), 1);
}

TEST_F(SurfaceTest, NothingIsDrawnOrReadOnceTheScreenIsClosed) {
    set_pixel(2, 2, 9);
    close_screen();
    set_pixel(1, 1, 7);
    draw_line(0, 0, 10, 10, 7);
    draw_circle(20, 20, 5, 7);
    clear_screen();
    EXPECT_EQ(get_pixel(1, 1), -1);
    EXPECT_EQ(get_pixel(2, 2), -1);
    // The surface itself, behind the reads: only the pixel set while it was open.
    std::lock_guard guard(g_screen.lock);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(g_screen.pixels[size_t(y) * kWidth + x], x == 2 && y == 2 ? 9 : 0) << x << "," << y;
}
