#!/usr/bin/python3
"""web_screen_test.py -- the picture as a desktop browser shows it, in small and large windows,
and the mouse wheel in notches.

What the player sees is read back from a real screenshot of the page, not from the game's canvas:
the scaling happens on the way from the one to the other. Rails are drawn with real mouse input
through the engine's driver; wheel events are sent through Chromium's DevTools protocol, as a
touchpad sends them.

Usage: web_screen_test.py TEST_SITE_FOLDER PLAYERS_SITE_FOLDER [unittest arguments]
"""
import io
import sys
import unittest

from PIL import Image
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_test
from web_test import HEIGHT, RED, WHITE, WIDTH, SiteBrowser, distance_to_path

BLACK = (0, 0, 0)

# Resolves once the page has drawn two more frames: the view then shows what the canvas holds.
SETTLED = """
var done = arguments[arguments.length - 1];
requestAnimationFrame(function() { requestAnimationFrame(function() {
    var r = document.getElementById('view').getBoundingClientRect();
    var e = document.getElementById('ended').getBoundingClientRect();
    done({view: [r.left, r.top, r.width, r.height], ended: [e.left, e.top, e.width, e.height],
          viewport: [innerWidth, innerHeight], dpr: devicePixelRatio});
}); });"""


class WindowSizes:
    """Windows from small to large, without touch, at one display pixel per CSS pixel. Played in
    every engine, by the classes below."""

    def settled(self):
        self.driver.set_script_timeout(web_test.TIMEOUT)
        return self.driver.execute_async_script(SETTLED)

    def screenshot(self):
        image = Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert("RGB")
        return image.load(), image.size

    def hover(self, point):
        """The pointer at surface pixel `point`, no button held, read there by a step."""
        self.page.point_at(point)
        self.page.wait_a_step()

    def rail_then_the_closing_message(self):
        """Level 1 with a one-pixel rail, steep and shallow, away from the line's fall down the
        middle; then Escape, up to the closing message."""
        p = self.page
        self.start_seeded_level_1()
        p.stroke([(60, 300), (120, 420), (260, 470)])
        p.press(Keys.ESCAPE)
        p.wait_text(7, 1, " Das Programm wird jetzt")

    def red(self):
        return self.page.frame().pixels_of(RED, top=64)

    def assert_every_line_pixel_shows(self, shown, layout):
        """Every pixel of a one-pixel red or white line below the status lines leaves its colour
        on the screen where it lies: smoothed, maybe fainter, never dropped."""
        at = self.page.frame()
        pixels, size = shown
        left, top, width, height = layout["view"]
        fx, fy = width / WIDTH, height / HEIGHT
        checked = 0
        for y in range(64, HEIGHT - 1):
            for x in range(1, WIDTH - 1):
                colour = at(x, y)
                if colour not in (RED, WHITE):
                    continue
                # Only where the line lies on black alone, so that its colour is its own.
                if any(at(x + dx, y + dy) not in (colour, BLACK) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    continue
                checked += 1
                seen = [pixels[sx, sy]
                        for sy in range(max(0, int(top + y * fy) - 1), min(size[1], int(top + (y + 1) * fy) + 2))
                        for sx in range(max(0, int(left + x * fx) - 1), min(size[0], int(left + (x + 1) * fx) + 2))]
                if colour == RED:
                    ok = any(r - max(g, b) >= 10 for r, g, b in seen)
                else:
                    ok = any(min(c) >= 10 and max(c) - min(c) <= 10 for c in seen)
                self.assertTrue(ok, "the %s pixel (%d, %d) does not show on the screen" %
                                ("red" if colour == RED else "white", x, y))
        self.assertGreater(checked, 100)

    def test_lines_stay_whole_and_the_end_leaves_the_picture_as_it_was(self):
        p = self.page
        for window in [(640, 480), (1024, 768), (1920, 1080)]:
            with self.subTest(window=window):
                self.driver.set_window_size(*window)
                self.rail_then_the_closing_message()
                before = self.settled()
                width, height = before["viewport"]
                left, top, w, h = before["view"]
                self.assertTrue(0 <= left and left + w <= width and 0 <= top and top + h <= height, before)
                # A large window is filled: the picture is as large as the window allows.
                self.assertGreater(max(w / width, h / height), 0.97)
                shown = self.screenshot()
                self.assert_every_line_pixel_shows(shown, before)
                p.press("x")
                p.wait_for(p.ended, "the page to say that the game has ended")
                after = self.settled()
                self.assertEqual(after["view"], before["view"])
                # Every pixel of the picture as it was, but where the message lies over it.
                then, (sw, sh) = shown
                now, _ = self.screenshot()
                el, et, ew, eh = after["ended"]
                changed = [(x, y) for y in range(int(top), min(sh, int(top + h)))
                           for x in range(int(left), min(sw, int(left + w)))
                           if then[x, y] != now[x, y] and not (el <= x < el + ew and et <= y < et + eh)]
                self.assertEqual(changed[:5], [])


class DesktopWindows(WindowSizes, SiteBrowser):
    """In Chromium, also emulated screens of more display pixels, full screen, and the wheel."""

    def test_display_pixels_whole_multiples_exact_and_a_4k_screen_filled(self):
        p = self.page
        d = self.driver
        # Screens given by their CSS size and display pixels per CSS pixel, and whether the
        # picture fits them at exactly two display pixels a pixel (the frame takes 2 CSS pixels
        # at each side).
        for width, height, dpr, twice in [(1604, 1204, 1, True), (804, 604, 2, True), (3840, 2160, 1, False),
                                          (1366, 768, 1.5, False)]:
            with self.subTest(screen=(width, height, dpr)):
                d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": False})
                try:
                    self.rail_then_the_closing_message()
                    layout = self.settled()
                    (pixels, size) = self.screenshot()
                    left, top, w, h = [v * dpr for v in layout["view"]]
                    self.assertGreater(max(w / (width * dpr), h / (height * dpr)), 0.99)
                    if not twice:
                        self.assert_every_line_pixel_shows((pixels, size), {"view": [left, top, w, h]})
                        continue
                    self.assertEqual((w, h), (1600, 1200), (layout, size))
                    at = p.frame()
                    wrong = [(x, y) for y in range(HEIGHT) for x in range(WIDTH)
                             for sx, sy in ((int(left) + 2 * x, int(top) + 2 * y),
                                            (int(left) + 2 * x + 1, int(top) + 2 * y + 1))
                             if pixels[sx, sy] != at(x, y)]
                    self.assertEqual(wrong[:5], [])
                finally:
                    d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_alt_enter_switches_full_screen_and_the_browser_may_leave_it(self):
        p = self.page
        d = self.driver
        d.set_window_size(1024, 768)
        p.open()
        p.wait_text(35, 48, "Level : 1")
        windowed = self.settled()
        full = "return !!document.fullscreenElement"
        def alt_enter():
            ActionChains(d).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()

        alt_enter()
        p.wait_for(lambda: d.execute_script(full), "full screen")
        alt_enter()
        p.wait_for(lambda: not d.execute_script(full), "the window again")
        # Left by the browser's own means: the page follows, and the picture fits the window again.
        alt_enter()
        p.wait_for(lambda: d.execute_script(full), "full screen")
        d.execute_script("document.exitFullscreen()")
        p.wait_for(lambda: not d.execute_script(full) and self.settled()["view"] == windowed["view"],
                   "the picture as it was in the window")
        # Alt+Enter reached the game as no key: the title still waits, and "+" is its next key.
        p.press("+")
        p.wait_text(35, 48, "Level : 2")

    def wheel(self, point, *deltas):
        """Wheel events over surface pixel `point`, each turning by a delta in pixels (positive:
        toward the player), as a touchpad sends them."""
        x, y = self.page.to_offset(*point)
        rect = self.driver.execute_script("var r = document.getElementById('view').getBoundingClientRect();"
                                          "return [r.left + r.width / 2, r.top + r.height / 2];")
        for delta in deltas:
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": "mouseWheel", "x": rect[0] + x, "y": rect[1] + y, "deltaX": 0, "deltaY": delta})

    def test_fine_wheel_events_turn_the_wheel_by_whole_notches(self):
        p = self.page
        self.driver.set_window_size(1024, 768)
        anchor = (100, 150)

        def stroke_draws(path):
            """The stroke's new red pixels: whether all lie on its path, and whether any lies near
            the place where the wheel was turned."""
            red = self.red()
            p.stroke(path)
            drawn = self.red() - red
            return (all(distance_to_path(q, path) < 3 for q in drawn),
                    any(distance_to_path(q, [anchor, anchor]) < 20 for q in drawn))

        self.start_seeded_level_1()
        # Twelve light events, 48 pixels in all, are less than a notch: rails are drawn as before.
        self.hover(anchor)
        self.wheel(anchor, *[4] * 12)
        light = stroke_draws([(100, 400), (250, 400)])
        # Thirteen more make a notch toward the player: the count goes below zero, and the rail's
        # start stays where the pointer was, so every rail now comes from there.
        self.hover(anchor)
        self.wheel(anchor, *[4] * 13)
        notch = stroke_draws([(100, 480), (250, 480)])
        # One notch of a desktop wheel away from the player undoes exactly that one notch.
        self.wheel(anchor, -100)
        back = stroke_draws([(100, 540), (250, 540)])
        # Level 1 still runs, its line falling: every red pixel drawn is the strokes'.
        self.assertEqual(p.text(6, 1, 10), " level: 1 ")
        self.assertNotIn(p.text(7, 1, 6), ("WINNER", "LOSER "))
        self.assertEqual((light, notch, back), ((True, False), (False, True), (True, False)))


class FirefoxWindows(WindowSizes, SiteBrowser):
    engine = "firefox"


class WebKitWindows(WindowSizes, SiteBrowser):
    engine = "webkit"


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + web_test.take_sites(sys.argv, "web_screen_test.py"), verbosity=2)
