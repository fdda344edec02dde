#!/usr/bin/python3
"""web_touch_test.py -- the game on a phone: Chromium's emulation of a touch screen, played with
fingers alone; and touches to a desktop browser, in Chromium, Firefox and WebKit.

In Chromium, touches are real input events, sent through the DevTools protocol
(Input.dispatchTouchEvent) as a touch screen sends them; the page never sees a key or a mouse. In
Firefox they are W3C touch actions, which it makes real touches of; WebKit's driver has none (see
WebKitTouch). The picture is read back from the game's canvas, the page's layout from the page.

Usage: web_touch_test.py TEST_SITE_FOLDER PLAYERS_SITE_FOLDER [unittest arguments]
"""
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_test
from web_test import HEIGHT, RED, WIDTH, SiteBrowser, distance_to_path

# The page as laid out on a phone: the picture, the key buttons, the request to turn the phone,
# the viewport and its scrolling.
LAYOUT = """
var view = document.getElementById('view'), r = view.getBoundingClientRect();
var keys = document.getElementById('keys');
var buttons = Array.prototype.map.call(keys.querySelectorAll('button'), function(b) {
    var q = b.getBoundingClientRect();
    return {label: b.textContent, shown: !keys.hidden && !b.hidden && q.width > 0,
            rect: [q.left, q.top, q.width, q.height]};
});
var turn = document.getElementById('turn'), t = turn && !turn.hidden && turn.getBoundingClientRect();
var request = t && t.height > 0 ? {text: turn.textContent, rect: [t.left, t.top, t.width, t.height]} : null;
return {view: [r.left, r.top, r.width, r.height], backing: [view.width, view.height], turn: request,
        dpr: devicePixelRatio, viewport: [innerWidth, innerHeight], fitted: view.dataset.fitted,
        scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight,
                 scrollX, scrollY],
        buttons: buttons};"""


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


class Fingers:
    """A touch screen's fingers, sent as Chromium's DevTools protocol sends touches: every event
    lists the fingers down after it, so one finger can land or lift while another stays."""

    def __init__(self, driver):
        self.d = driver
        self.down_now = {}

    def send(self, kind):
        points = [{"x": x, "y": y, "id": finger} for finger, (x, y) in sorted(self.down_now.items())]
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def down(self, finger, x, y):
        self.down_now[finger] = (x, y)
        self.send("touchStart")

    def move(self, finger, x, y):
        self.down_now[finger] = (x, y)
        self.send("touchMove")

    def up(self, finger):
        del self.down_now[finger]
        self.send("touchMove" if self.down_now else "touchEnd")

    def cancel(self):
        """The browser takes the touch over (a gesture of its own): every finger is cancelled."""
        self.down_now.clear()
        self.send("touchCancel")


class ActionFingers:
    """A touch screen's fingers, sent as W3C input actions of the pointer type "touch", a source
    for each finger: Firefox makes them the pointer and touch events of real fingers."""

    def __init__(self, driver):
        self.d = driver

    def send(self, finger, *actions):
        self.d.perform_actions([{"type": "pointer", "id": "finger%d" % finger, "parameters": {"pointerType": "touch"},
                                 "actions": list(actions)}])

    def down(self, finger, x, y):
        self.send(finger, {"type": "pointerMove", "x": int(x), "y": int(y), "duration": 0},
                  {"type": "pointerDown", "button": 0})

    def move(self, finger, x, y):
        self.send(finger, {"type": "pointerMove", "x": int(x), "y": int(y), "duration": 0})

    def up(self, finger):
        self.send(finger, {"type": "pointerUp", "button": 0})


# A finger's pointer event, made by the page's own script and sent to the element the finger went
# down on, which a touch keeps as its target until it lifts.
SCRIPTED_TOUCH = """
var kind = arguments[0], finger = arguments[1], x = arguments[2], y = arguments[3];
var down = window.scriptedFingers = window.scriptedFingers || {};
if (kind == 'pointerdown') {
    var primary = Object.keys(down).length == 0;
    down[finger] = {target: document.elementFromPoint(x, y), primary: primary};
}
var f = down[finger];
if (kind == 'pointerup') delete down[finger];
f.target.dispatchEvent(new PointerEvent(kind, {
    pointerId: 100 + finger, pointerType: 'touch', isPrimary: f.primary, clientX: x, clientY: y,
    button: kind == 'pointermove' ? -1 : 0, buttons: kind == 'pointerup' ? 0 : 1, width: 10, height: 10,
    pressure: kind == 'pointerup' ? 0 : 0.5, bubbles: true, cancelable: true, composed: true}));"""


class ScriptedFingers:
    """Fingers as pointer events made by the page's own script, for a driver that has no touch
    input: WebKitWebDriver turns touch actions into a mouse's. A browser makes no click of them."""

    def __init__(self, driver):
        self.d = driver
        self.at = {}

    def down(self, finger, x, y):
        self.at[finger] = (x, y)
        self.d.execute_script(SCRIPTED_TOUCH, "pointerdown", finger, x, y)

    def move(self, finger, x, y):
        self.at[finger] = (x, y)
        self.d.execute_script(SCRIPTED_TOUCH, "pointermove", finger, x, y)

    def up(self, finger):
        self.d.execute_script(SCRIPTED_TOUCH, "pointerup", finger, *self.at.pop(finger))


class Phone(SiteBrowser):
    """A Pixel-sized phone, 390 x 844 CSS pixels at three display pixels each, with touch. Its
    fingers are sent as `finger_input` sends them."""
    phone = (390, 844, 3)
    finger_input = Fingers

    def setUp(self):
        super().setUp()
        self.fingers = self.finger_input(self.driver)
        if self.phone:
            # A test that turns the phone leaves it as the next test expects it.
            self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.setDeviceMetricsOverride", {
                "width": self.phone[0], "height": self.phone[1], "deviceScaleFactor": self.phone[2],
                "mobile": True})

    def layout(self):
        return self.driver.execute_script(LAYOUT)

    def tap(self, label):
        """A finger's tap on the key button labelled `label`."""
        button = [b for b in self.layout()["buttons"] if b["label"] == label and b["shown"]]
        self.assertTrue(button, "no button %r shown" % label)
        left, top, width, height = button[0]["rect"]
        self.fingers.down(9, left + width / 2, top + height / 2)
        self.fingers.up(9)

    def on_page(self, x, y, view=None):
        """Where the middle of surface pixel (x, y) lies on the page, in CSS pixels; `view` is the
        picture's place on the page when already known."""
        left, top, width, height = view or self.layout()["view"]
        return left + (x + 0.5) * width / WIDTH, top + (y + 0.5) * height / HEIGHT

    def show_the_keys(self):
        """The key buttons shown on the title: a phone shows them from the start."""

    def start_level_1_by_touch(self):
        """A fresh page, and level 1 started with the Enter button alone, checked to be as the
        tests' seed lays it out: the picture just after it began, and the course of a rail into
        its disc (see SiteBrowser.start_seeded_level_1)."""
        p = self.page
        p.open()
        p.wait_text(35, 48, "Level : 1")
        self.show_the_keys()
        self.tap("Enter")
        p.wait_text(6, 1, " level: 1")
        at = p.frame()
        return at, self.assert_seeded_level_1(at)


class OneFinger:
    """A rail laid with a finger, while a second one lands beside it. Played in every engine, by
    the classes that mix it in."""

    def test_one_finger_lays_a_rail_into_the_disc_and_a_second_finger_breaks_nothing(self):
        p = self.page
        at, course = self.start_level_1_by_touch()
        red_before = at.pixels_of(RED, top=64)
        view = self.layout()["view"]
        # The second finger lands far from the rail, on the picture, moves there and lifts while
        # the first one draws on.
        other = (60 if course[-1][0] > 400 else 740, 80)
        # The first finger lands straight on the rail's start, with no hover before; it has last
        # been on the Enter button, off the picture. Each place it moves to is read by a step (the
        # rail shows there) before it moves on.
        self.fingers.down(0, *self.on_page(*course[0], view))
        p.wait_rail_at(course[0])
        self.assertLess(p.fall(), course[0][1], "the line passed the rail's start before it was laid")
        for i, point in enumerate(course[1:], 1):
            if i == 8:
                self.fingers.down(1, *self.on_page(*other, view))
            if i in (9, 10):
                self.fingers.move(1, *self.on_page(other[0], other[1] + 5 * (i - 8), view))
            if i == 12:
                self.fingers.up(1)
            self.fingers.move(0, *self.on_page(*point, view))
            p.wait_rail_at(point)
        self.fingers.up(0)
        drawn = p.frame().pixels_of(RED, top=64) - red_before
        # The rail lies under the first finger's path alone: not from where a finger was before,
        # not toward the second finger.
        self.assertTrue(drawn)
        for x, y in drawn:
            self.assertLess(distance_to_path((x, y), course), 3, "a rail pixel at %r, off the finger's path" % ((x, y),))
        p.wait_text(6, 1, " level: 2")


class PhoneGame(OneFinger, Phone):
    """The game played on the phone with fingers alone."""

    def test_the_picture_and_the_keys_fit_the_screen_in_every_orientation(self):
        p = self.page
        p.open()
        p.wait_text(35, 48, "Level : 1")
        # Turned from portrait to landscape and back, and on the smallest phones: the page is not
        # reloaded; the picture follows every turn.
        for width, height, dpr in [(390, 844, 3), (844, 390, 3), (320, 480, 2), (480, 320, 2), (390, 844, 3)]:
            with self.subTest(screen=(width, height, dpr)):
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": True})
                # The layout made for this screen, not the one before it.
                p.wait_for(lambda: self.layout()["fitted"] == "%dx%d@%g" % (width, height, dpr),
                           "the page to follow the screen")
                page = self.layout()
                left, top, w, h = page["view"]
                # Wholly inside the viewport, as large as the keys leave room for, 4:3.
                self.assertGreaterEqual(left, 0)
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(left + w, width)
                self.assertLessEqual(top + h, height)
                self.assertAlmostEqual(w / h, 4 / 3, delta=0.01)
                self.assertGreater(max(w / width, h / height), 0.6)
                # Its canvas has a pixel for every display pixel it covers.
                self.assertEqual(page["backing"], [round(w * dpr), round(h * dpr)])
                # Nothing to scroll.
                self.assertLessEqual(page["scroll"][0], width)
                self.assertLessEqual(page["scroll"][1], height)
                self.assertEqual(page["scroll"][2:], [0, 0])
                # The game's keys, big enough for a thumb, beside the picture, never over it.
                shown = [b for b in page["buttons"] if b["shown"]]
                self.assertEqual([b["label"] for b in shown][:4], ["−", "+", "Enter", "Esc"])
                for b in shown:
                    bl, bt, bw, bh = b["rect"]
                    self.assertGreaterEqual(min(bw, bh), 48, b["label"])
                    self.assertFalse(overlaps(b["rect"], page["view"]), b["label"])
                    self.assertTrue(0 <= bl and bl + bw <= width and 0 <= bt and bt + bh <= height, b["label"])

    def screen(self, width, height, dpr):
        """The phone's screen made `width` x `height` CSS pixels at `dpr` display pixels each, as a
        turn of the phone does; the page's layout once it has followed."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": True})
        self.page.wait_for(lambda: self.layout()["fitted"] == "%dx%d@%g" % (width, height, dpr),
                           "the page to follow the screen")
        return self.layout()

    def test_upright_the_page_asks_for_the_phone_to_be_turned_beside_the_picture_and_plays_on(self):
        p = self.page
        p.open()
        p.wait_text(35, 48, "Level : 1")
        request = "Bitte das Telefon quer halten: Morvaltrek wird quer gespielt."
        expected, seen = [], []
        for width, height, dpr in [(390, 844, 3), (320, 480, 2), (360, 640, 3)]:
            page = self.screen(width, height, dpr)
            turn = page["turn"] or {"text": None, "rect": [0, 0, 0, 0]}
            l, t, w, h = turn["rect"]
            in_the_way = [b["label"] for b in page["buttons"]
                          if b["shown"] and overlaps(b["rect"], turn["rect"])]
            if overlaps(page["view"], turn["rect"]):
                in_the_way.append("picture")
            # The request, whole on the screen and clear of the picture and the keys; the picture
            # as wide as the screen, to the display pixel.
            seen.append((turn["text"], in_the_way, 0 <= l and l + w <= width and 0 <= t and t + h <= height,
                         page["backing"][0]))
            expected.append((request, [], True, width * dpr))
        # Meanwhile the game goes on: upright, a level starts and its line falls.
        self.tap("Enter")
        p.wait_text(6, 1, " level: 1")
        p.wait_a_step()
        self.assertEqual(seen, expected)

    def test_across_the_picture_takes_the_whole_height_and_the_keys_lie_beside_it(self):
        p = self.page
        p.open()
        p.wait_text(35, 48, "Level : 1")
        expected, seen = [], []
        # Whole display pixels only: 851 x 393 at 2.625 has 1031.625 of them in its height, and
        # the picture takes 1031.
        for width, height, dpr, size in [(844, 390, 3, [1560, 1170]), (740, 360, 4, [1920, 1440]),
                                         (851, 393, 2.625, [1375, 1031])]:
            self.screen(height, width, dpr)  # turned from upright
            page = self.screen(width, height, dpr)
            left, top, w, h = page["view"]
            beside = all(b["rect"][0] >= left + w for b in page["buttons"] if b["shown"])
            seen.append((page["turn"], page["backing"], round(top * dpr), beside))
            expected.append((None, size, 0, True))
        self.assertEqual(seen, expected)

    def test_plus_and_enter_start_level_2_and_esc_and_a_last_key_end_the_game(self):
        p = self.page
        p.open()
        p.wait_text(35, 48, "Level : 1")
        self.tap("+")
        p.wait_text(35, 48, "Level : 2")
        self.tap("−")
        p.wait_text(35, 48, "Level : 1")
        self.tap("+")
        p.wait_text(35, 48, "Level : 2")
        self.tap("Enter")
        p.wait_text(6, 1, " level: 2")
        self.tap("Esc")
        message = " Das Programm wird jetzt mit einer belibigen Taste beendet. . ."
        p.wait_text(7, 1, message)
        self.assertFalse(p.ended())
        view = self.layout()["view"]
        self.tap("Enter")
        p.wait_for(p.ended, "the page to say that the game has ended")
        # The buttons, which have no game left to send keys to, are gone; the picture stays put.
        after = self.layout()
        self.assertEqual(([b["label"] for b in after["buttons"] if b["shown"]], after["view"]), ([], view))

    def draw(self, path, end):
        """One finger drawing along `path` (surface pixels), each place read by a step (the rail
        shows there) before it moves on, then lifted or cancelled."""
        p = self.page
        view = self.layout()["view"]
        self.fingers.down(0, *self.on_page(*path[0], view))
        p.wait_rail_at(path[0])
        for point in path[1:]:
            self.fingers.move(0, *self.on_page(*point, view))
            p.wait_rail_at(point)
        end()

    def test_a_cancelled_touch_releases_the_button(self):
        p = self.page
        first, second = [(60, 300), (110, 320), (160, 340)], [(60, 460), (110, 480), (160, 500)]
        at, _ = self.start_level_1_by_touch()
        red_before = at.pixels_of(RED, top=64)
        self.draw(first, self.fingers.cancel)
        self.draw(second, lambda: self.fingers.up(0))
        red = p.frame().pixels_of(RED, top=64) - red_before
        # Still level 1, its line falling: every red pixel drawn is the strokes'.
        self.assertEqual(p.text(6, 1, 10), " level: 1 ")
        self.assertNotIn(p.text(7, 1, 6), ("WINNER", "LOSER "))
        # A button left held by the cancelled touch would join the second rail to the first.
        off = sorted(q for q in red if min(distance_to_path(q, first), distance_to_path(q, second)) >= 3)
        self.assertEqual(off[:3] + off[-3:], [], "rail pixels off both strokes, of %d" % len(off))


class PhoneWithoutFullScreen(Phone):
    """A phone whose browser has no full screen for a page, as Safari on an iPhone: the page's
    errors are collected from its start."""
    page_script = """
        delete Element.prototype.requestFullscreen;
        delete Document.prototype.fullscreenEnabled;
        delete Document.prototype.exitFullscreen;
        window.pageErrors = [];
        window.addEventListener('error', function(e) { pageErrors.push(String(e.message)); });
        window.addEventListener('unhandledrejection', function(e) { pageErrors.push(String(e.reason)); });
        var logError = console.error;
        console.error = function() {
            pageErrors.push(Array.prototype.join.call(arguments, ' '));
            return logError.apply(console, arguments);
        };"""

    def test_no_full_screen_button_alt_enter_is_harmless_and_the_game_plays(self):
        p = self.page
        p.open()
        p.wait_text(35, 48, "Level : 1")
        shown = [b["label"] for b in self.layout()["buttons"] if b["shown"]]
        # A keyboard's Alt+Enter, as a tablet's may send it, then the game's keys by finger: the
        # title still waits for its level, and starts it.
        ActionChains(self.driver).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
        self.tap("+")
        p.wait_text(35, 48, "Level : 2")
        self.tap("Enter")
        p.wait_text(6, 1, " level: 2")
        errors = self.driver.execute_script("return window.pageErrors")
        self.assertEqual((shown, errors), (["−", "+", "Enter", "Esc"], []))


class TouchScreenBesideAMouse(Phone):
    """A desktop window on a touch screen whose main pointer is a mouse: the browser has touch
    points, but no finger among its pointers. (Chromium's touch emulation makes every pointer a
    finger, so the touch points are given to the page instead.)"""
    phone = None
    page_script = "Object.defineProperty(Navigator.prototype, 'maxTouchPoints', {get: function() { return 5; }});"

    def test_the_key_buttons_show_from_the_start(self):
        p = self.page
        p.open()
        p.wait_text(35, 48, "Level : 1")
        page = self.layout()
        coarse = self.driver.execute_script("return matchMedia('(any-pointer: coarse)').matches")
        self.assertEqual((coarse, [b["label"] for b in page["buttons"] if b["shown"]], page["fitted"]),
                         (False, ["−", "+", "Enter", "Esc", "Vollbild"], "%dx%d@1" % tuple(page["viewport"])))


class FirstTouchTests:
    """A desktop browser that shows no sign of a touch screen (no touch points, no finger among
    its pointers) until a finger touches it, as Firefox's touch emulation does. Played in every
    engine, by the classes that mix it in."""

    def test_a_first_touch_draws_a_rail_on_a_still_picture_and_the_buttons_appear_once_it_lifts(self):
        p = self.page
        path = [(60, 300), (110, 320), (160, 340), (200, 400)]
        at, _ = self.start_seeded_level_1()
        red_before = at.pixels_of(RED, top=64)
        before = self.layout()
        # The finger lands on the picture and draws, each place read by a step (more rail shows,
        # wherever a moved picture would have put it) before it moves on; the page is read again
        # at every place.
        seen = []
        drawn = set()

        def more_rail():
            now = p.frame().pixels_of(RED, top=64) - red_before
            if len(now) > len(drawn):
                drawn.update(now)
                return True
            return False

        self.fingers.down(0, *self.on_page(*path[0], before["view"]))
        p.wait_for(more_rail, "the rail's first dot")
        for point in path[1:]:
            now = self.layout()
            seen.append((now["view"], [b["label"] for b in now["buttons"] if b["shown"]]))
            self.fingers.move(0, *self.on_page(*point, before["view"]))
            p.wait_for(more_rail, "the rail toward %r" % (point,))
        self.fingers.up(0)
        p.wait_for(lambda: [b for b in self.layout()["buttons"] if b["shown"]], "the key buttons")
        p.wait_a_step()
        # The rail lies along the finger's path alone, to where it lifted: the picture moved
        # aside for the buttons only after the game had taken the lift.
        rail = p.frame().pixels_of(RED, top=64) - red_before
        off = sorted(q for q in rail if distance_to_path(q, path) >= 3)
        after = self.layout()
        self.assertEqual((before["buttons"][0]["shown"], seen, off[:5], after["view"] != before["view"]),
                         (False, [(before["view"], [])] * 3, [], True))


class FirstTouch(FirstTouchTests, Phone):
    """In Chromium, touches to a desktop window (phone=None): no sign of a touch screen before."""
    phone = None


class DesktopTouch(OneFinger, FirstTouchTests):
    """A desktop browser, without touch until the first touch: the keys it shows after it, and
    rails laid by a finger. Mixed into the classes of the engines below."""

    def show_the_keys(self):
        # A first touch, on the title's picture, which waits for a key and takes no touch as one;
        # the buttons appear once it lifts.
        self.fingers.down(0, *self.on_page(100, 500))
        self.fingers.up(0)
        self.page.wait_for(lambda: [b for b in self.layout()["buttons"] if b["shown"]], "the key buttons")


class FirefoxTouch(DesktopTouch, Phone):
    """Firefox on a desktop, touched as its touch emulation does, by real touch input."""
    phone = None
    engine = "firefox"
    finger_input = ActionFingers


class WebKitTouch(DesktopTouch, Phone):
    """WebKit on a desktop. Its driver has no touch: it sends touch actions as a mouse's, so the
    fingers are pointer events made by the page's own script (ScriptedFingers), which follow the
    page's and the game's handling of fingers in WebKit, but not WebKit's own making of them.
    A scripted touch makes no click: the key buttons are tapped with a real click."""
    phone = None
    engine = "webkit"
    finger_input = ScriptedFingers

    def tap(self, label):
        button = [b for b in self.layout()["buttons"] if b["label"] == label and b["shown"]]
        self.assertTrue(button, "no button %r shown" % label)
        left, top, width, height = button[0]["rect"]
        self.page.mouse_to(int(left + width / 2), int(top + height / 2))
        self.page.mouse({"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0})


class DesktopLayout(SiteBrowser):
    """A desktop window without touch: the picture fits, and the key buttons stay hidden."""

    def test_the_picture_fits_and_no_key_buttons_show(self):
        p = self.page
        p.open()
        p.wait_text(35, 48, "Level : 1")
        page = self.driver.execute_script(LAYOUT)
        width, height = page["viewport"]
        left, top, w, h = page["view"]
        self.assertTrue(0 <= left and left + w <= width and 0 <= top and top + h <= height, page)
        self.assertLessEqual(page["scroll"][0], width)
        self.assertLessEqual(page["scroll"][1], height)
        self.assertEqual([b["label"] for b in page["buttons"] if b["shown"]], [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + web_test.take_sites(sys.argv, "web_touch_test.py"), verbosity=2)
