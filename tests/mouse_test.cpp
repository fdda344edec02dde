// mouse_test.cpp -- what a mouse reading reports, and when it fails.
#include "screen/mouse.h"
#include "headless_fixture.h"
#include "screen/record.h"

using namespace screen;

namespace {

struct Reading {
    int32_t x = 7, y = 7, wheel = 7, buttons = 7, confined = 7;
    bool ok = false;
    bool operator==(const Reading&) const = default;
};

Reading read() {
    Reading r;
    r.ok = query_mouse(r.x, r.y, r.wheel, r.buttons, r.confined);
    return r;
}

Reading reading(int32_t x, int32_t y, int32_t wheel, int32_t buttons) { return {x, y, wheel, buttons, 0, true}; }
const Reading kFailed{-1, -1, -1, -1, -1, false};

}  // namespace

using MouseTest = Headless;

TEST_F(MouseTest, ReportsThePositionWheelAndButtonsOrFailsWithMinusOneEverywhere) {
    EXPECT_EQ(read(), reading(0, 0, 0, 0)) << "before any movement";
    headless::turn_wheel(-3);
    headless::set_mouse(120, 80, 3);
    EXPECT_EQ(read(), reading(120, 80, -3, 3));
    headless::turn_wheel(1);
    EXPECT_EQ(read(), reading(120, 80, -2, 3));

    headless::set_focus(false);
    EXPECT_EQ(read(), kFailed);
    headless::set_focus(true);  // buttons cleared on the way back; the wheel count resumes
    EXPECT_EQ(read(), reading(120, 80, -2, 0));

    headless::set_pointer_inside(false);
    EXPECT_EQ(read(), kFailed);
    headless::set_pointer_inside(true);
    EXPECT_EQ(read(), reading(120, 80, -2, 0));

    close_screen();
    EXPECT_EQ(read(), kFailed);
}

TEST_F(MouseTest, WithoutASurfaceThereIsNoPointerToRead) {
    // As in the terminal fallback: a screen is open, but nothing is shown and nothing points.
    headless::open(false);
    headless::set_mouse(120, 80, 1);
    EXPECT_EQ(read(), kFailed);
}

TEST_F(MouseTest, OffTheScreenThePointerKeepsItsLastPlaceOnIt) {
    // As a drag out of a window and back: the readings fail while it is out, and its place on the
    // screen is the last one seen there until a new one comes.
    {
        std::lock_guard guard(g_screen.lock);
        pointer_moved_locked({120, 80, true});
        pointer_moved_locked({-1, -1, false});
        EXPECT_EQ(g_screen.mouse.x, 120);
        EXPECT_EQ(g_screen.mouse.y, 80);
    }
    EXPECT_EQ(read(), kFailed);
    {
        std::lock_guard guard(g_screen.lock);
        pointer_moved_locked({130, 90, true});
    }
    EXPECT_EQ(read(), reading(130, 90, 0, 0));
}
