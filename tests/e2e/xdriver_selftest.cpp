// xdriver_selftest.cpp -- checks the end-to-end driver itself, without the game.
#include <gtest/gtest.h>  // before Xlib: its Bool macro breaks testing::Bool

#include "xdriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fstream>

using namespace std::chrono_literals;

// Runs the driver against small windows and a shell command, so that a fault in the driver shows
// up here and not as a fault of the game. The window tests each start a server of their own,
// create a window through its display connection and wait until the driver finds it by title. Only
// then do they check pixels, keys or a close request. What the server does later is polled with a
// time limit, since requests and events arrive asynchronously.
TEST(XDriver, WindowScreenshotKeysAndPng) {
    xdriver::XServer server(320, 240, false);
    Display* dpy = server.display();
    EXPECT_EQ(xdriver::find_window(dpy, "probe"), 0ul);

    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 40, 30, 100, 80, 0, 0, 0x3366cc);
    XStoreName(dpy, w, "probe");
    XSelectInput(dpy, w, KeyPressMask);
    XMapWindow(dpy, w);
    ASSERT_EQ(xdriver::wait_window(dpy, "probe", 10s), w);
    xdriver::Rect r = xdriver::window_rect(dpy, w);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 30);
    EXPECT_EQ(r.w, 100);
    EXPECT_EQ(r.h, 80);

    std::vector<uint32_t> shot;
    // Reads whatever shot holds at the time of the call, row by row, so a screenshot must be
    // stored there first.
    auto at = [&](int x, int y) { return shot[static_cast<size_t>(y) * server.width() + x]; };
    ASSERT_TRUE(xdriver::wait_until(
        [&] {
            shot = server.screenshot();
            return at(90, 70) == 0x3366cc;
        },
        10s));
    // The window covers x 40 to 139 (40 + 100 - 1) and y 30 to 109, so these are its outermost
    // corners and the next two points lie just outside.
    EXPECT_EQ(at(40, 30), 0x3366ccu);
    EXPECT_EQ(at(139, 109), 0x3366ccu);
    EXPECT_NE(at(39, 30), 0x3366ccu);
    EXPECT_NE(at(140, 109), 0x3366ccu);

    // With no window manager the focus follows the pointer.
    xdriver::move_pointer(dpy, 60, 50);
    xdriver::key(dpy, "plus");  // Shift+equal on the default US map
    KeySym got = NoSymbol;
    EXPECT_TRUE(xdriver::wait_until(
        [&] {
            XEvent e;
            // Shift sends a key press of its own first, so the loop goes on past it until the plus
            // arrives.
            while (XCheckWindowEvent(dpy, w, KeyPressMask, &e) && got != XK_plus) {
                char text[8];
                XLookupString(&e.xkey, text, sizeof text, &got, nullptr);
            }
            return got == XK_plus;
        },
        10s));

    std::string path = testing::TempDir() + "xdriver_probe.png";
    ASSERT_TRUE(xdriver::write_png(path, shot, server.width(), server.height()));
    // Zeroed, so a missing or short file fails the comparison.
    char head[8] = {};
    std::ifstream(path, std::ios::binary).read(head, 8);
    EXPECT_EQ(std::string(head, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// On a 16-bit server a pixel is 5-6-5; the screenshot still reads 0xRRGGBB, each channel widened.
TEST(XDriver, ScreenshotOfA16BitServer) {
    xdriver::XServer server(320, 240, false, 16);
    Display* dpy = server.display();
    ASSERT_EQ(DefaultDepth(dpy, DefaultScreen(dpy)), 16);
    const unsigned long pixel = 21ul << 11 | 40ul << 5 | 31ul;  // red 21 of 31, green 40 of 63, blue 31
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 40, 30, 100, 80, 0, 0, pixel);
    XStoreName(dpy, w, "probe16");
    XMapWindow(dpy, w);
    ASSERT_EQ(xdriver::wait_window(dpy, "probe16", 10s), w);
    // Each channel is scaled to 255 and rounded down: 21 * 255 / 31 = 172, 40 * 255 / 63 = 161.
    const uint32_t expected = 172u << 16 | 161u << 8 | 255u;
    std::vector<uint32_t> shot;
    auto at = [&](int x, int y) { return shot[static_cast<size_t>(y) * server.width() + x]; };
    ASSERT_TRUE(xdriver::wait_until(
        [&] {
            shot = server.screenshot();
            return at(90, 70) == expected;
        },
        10s))
        << std::hex << at(90, 70);
    EXPECT_EQ(at(40, 30), expected);
    EXPECT_NE(at(39, 30), expected);
}

TEST(XDriver, WindowManagerReparentsAndCloseReachesClient) {
    xdriver::XServer server(320, 240, true);
    Display* dpy = server.display();
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 48, 0, 0, 0xffffff);
    XStoreName(dpy, w, "managed");
    Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    // Only a client that lists this protocol is asked to close by message, so it is set before the
    // request.
    XSetWMProtocols(dpy, w, &del, 1);
    XMapWindow(dpy, w);
    ASSERT_EQ(xdriver::wait_window(dpy, "managed", 10s), w);
    xdriver::request_close(dpy, w);
    EXPECT_TRUE(xdriver::wait_until(
        [&] {
            XEvent e;
            // Client messages come without an event mask; the first data word tells which protocol
            // is meant.
            return XCheckTypedWindowEvent(dpy, w, ClientMessage, &e) && static_cast<Atom>(e.xclient.data.l[0]) == del;
        },
        10s));
}

TEST(XDriver, ProcessSeesDisplayAndReportsExit) {
    // A failed comparison exits with 1, so 3 proves both the display and the working folder.
    xdriver::Process p("/bin/sh", "/tmp", ":42", {"-c", "test \"$DISPLAY:$PWD\" = :42:/tmp && exit 3"});
    int code = 0;
    ASSERT_TRUE(p.wait_exit(10s, code));
    EXPECT_EQ(code, 3);
    EXPECT_THROW(xdriver::Process("/nonexistent/game", "/tmp", ""), std::runtime_error);
}
