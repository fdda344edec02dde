#!/usr/bin/python3
"""web_test.py -- the game built for the browser, played in headless Chromium, and its core in
Firefox and WebKit (browsers.py).

The static folder (make web) is served on 127.0.0.1 by a server this test starts and stops; the
canvas is read back with getImageData and its text cells matched against the game's own font;
keys and the pointer are real input events, W3C input actions sent through each engine's driver.
Every wait is on a condition seen on the page, with a generous timeout.

The game is played on the site of the browser's test build (make web-test builds it in
build-web-test/site), whose page takes the game's seed from its address (?seed=N); the site players
get (make web, build-web/site) takes none, which PlayersSite checks, and is the one played installed
and offline.

Run as a script, it runs its siblings' tests too: web_touch_test.py (a phone), web_screen_test.py
(the picture in desktop windows, the wheel) and web_offline_test.py (installed and offline).

Usage: web_test.py TEST_SITE_FOLDER PLAYERS_SITE_FOLDER [unittest arguments]
"""
import base64
import gzip
import io
import math
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.keys import Keys

import browsers

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
# Set from the command line: the test build's site, and the site players get.
SITE = None
PLAYERS_SITE = None
WIDTH, HEIGHT = 800, 600
TIMEOUT = 30

WHITE, YELLOW, RED = (255, 255, 255), (255, 255, 85), (170, 0, 0)
# The seed of the games the tests play on the test build's page, which takes it from its address
# (?seed=10). Its level 1 suits every test: nothing red or yellow lies over the header, the status
# lines and the messages (above row 80), in the left part of the field where the tests lay their
# rails (x < 300, from row 90 down), or near the line's fall down column 400; left alone, the line
# falls straight down and is lost in step 601; the disc lies to the right, with a clear course to
# it for a rail from below the falling head (rail_to_the_disc). Level 2, after level 1 is won, is
# lost if left alone and keeps clear of the header and the messages. The tests assert what they
# count on (SiteBrowser.start_seeded_level_1), so a change to the levels a seed lays out fails
# them: then choose the seed again (CONTRIBUTING.md).
SEED = 10


def find_colour(data, colour):
    """The indexes of the pixels of `colour` (RGB) in RGBA bytes."""
    pattern = bytes(colour) + b"\xff"
    found = []
    i = data.find(pattern)
    while i >= 0:
        if i % 4 == 0:
            found.append(i // 4)
        i = data.find(pattern, i + 1)
    return found


def load_font():
    """The 8 x 8 glyphs of the game's font, each as a 64-bit number (top row in the high byte),
    with the character it stands for."""
    with open(os.path.join(SOURCE, "screen", "font_cp437.inc")) as f:
        rows = re.findall(r"\{((?:\s*0x[0-9A-Fa-f]{2}\s*,?){8})\}", f.read())
    glyphs = [int("".join(v.strip()[2:] for v in r.split(",") if v.strip()), 16) for r in rows]
    assert len(glyphs) == 256, len(glyphs)
    font = {}
    # Printable ASCII first, so where two codes share a glyph the plain character wins.
    for code in list(range(32, 127)) + list(range(128, 256)) + list(range(0, 32)):
        font.setdefault(glyphs[code], " " if glyphs[code] == 0 else bytes([code]).decode("cp437"))
    return font


def read_cell(pixels):
    """The character of one text cell, given its 64 pixels as RGB tuples. A cell holds its text's
    colour on black; a pixel of any other colour was drawn over it later (a red line, the disc)
    and is left out of the match. '?' when no glyph, or more than one, fits."""
    colours = [c for c in pixels if c != (0, 0, 0)]
    fg = max(set(colours), key=colours.count) if colours else None
    seen = known = 0
    for c in pixels:
        seen, known = seen << 1 | (c == fg), known << 1 | (c == fg or c == (0, 0, 0))
    fits = {ch for glyph, ch in FONT.items() if (glyph ^ seen) & known == 0}
    return fits.pop() if len(fits) == 1 else "?"


FONT = load_font()
GLYPH = {ch: glyph for glyph, ch in FONT.items()}


def cell_fits(pixels, char, colour):
    """Whether one text cell, given its 64 pixels as RGB tuples, may show `char` in `colour`: each
    pixel of that colour is one of the glyph's, each black one is not. A pixel of any other colour
    was drawn over the text later (a red line, the disc) and may have hidden either."""
    glyph = GLYPH[char]
    for i, c in enumerate(pixels):
        bit = glyph >> (63 - i) & 1
        if (c == colour and not bit) or (c == (0, 0, 0) and bit):
            return False
    return True


class ReadCell(unittest.TestCase):
    """The screen reader itself, on cells made here."""

    def test_a_header_cell_crossed_by_a_red_line_still_fits_its_character_and_no_other(self):
        def cell(char, crossed):
            pixels = [WHITE if GLYPH[char] >> (63 - i) & 1 else (0, 0, 0) for i in range(64)]
            if crossed:  # a red line along the cell's fourth row, as a rail may run
                pixels[24:32] = [RED] * 8
            return pixels

        for char in [" ", ":", "H", "0"]:
            self.assertTrue(cell_fits(cell(char, True), char, WHITE), repr(char))
            self.assertEqual(read_cell(cell(char, False)), char)
        self.assertFalse(cell_fits(cell("H", True), "0", WHITE))
        self.assertFalse(cell_fits(cell(" ", False), "H", WHITE))
        # Read without knowing the text, a blank under a red line is no character at all.
        self.assertEqual(read_cell(cell(" ", True)), "?")


class Frame:
    """The whole canvas at one moment: its pixels as RGB tuples, looked up by (x, y)."""

    def __init__(self, data):
        self.data = data

    def __call__(self, x, y):
        i = (y * WIDTH + x) * 4
        return tuple(self.data[i:i + 3])

    def pixels_of(self, colour, top=0):
        """The places (x, y) of the pixels of `colour` from row `top` down."""
        return {(i % WIDTH, i // WIDTH) for i in find_colour(self.data, colour) if i >= top * WIDTH}


class Page:
    """The game's page in one browser, and the readings a player would take of it."""

    def __init__(self, driver, url):
        self.d = driver
        self.url = url

    def open(self):
        self.d.get(self.url)
        self.canvas = self.d.find_element("id", "view")

    def pixels(self, x, y, w, h):
        """RGBA bytes of a region of the canvas."""
        data = self.d.execute_script(
            """
            var d = document.getElementById('screen').getContext('2d')
                .getImageData(arguments[0], arguments[1], arguments[2], arguments[3]).data;
            var s = '';
            for (var i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
            return btoa(s);""",
            x, y, w, h)
        return base64.b64decode(data)

    def cells(self, row, column=1, length=100):
        """The text cells of row `row` (counted from 1) from `column` on, each as its 64 pixels."""
        data = self.pixels(0, (row - 1) * 8, WIDTH, 8)
        cells = []
        for col in range(column - 1, min(column - 1 + length, 100)):
            cell = []
            for gy in range(8):
                for gx in range(8):
                    i = (gy * WIDTH + col * 8 + gx) * 4
                    cell.append(tuple(data[i:i + 3]))
            cells.append(cell)
        return cells

    def text(self, row, column=1, length=100):
        """The characters of text row `row` (counted from 1) as the font shows them; '?' for a
        cell that can't be read (see read_cell)."""
        return "".join(read_cell(cell) for cell in self.cells(row, column, length))

    def wait_for(self, condition, what, timeout=TIMEOUT, every=0.05):
        """Asks `condition` every `every` seconds until it holds; fails after `timeout`."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            last = condition()
            if last:
                return last
            time.sleep(every)
        raise AssertionError("timed out waiting for " + what)

    def wait_text(self, row, column, expected, timeout=TIMEOUT):
        seen = []

        def shows():
            seen[:] = [self.text(row, column, len(expected))]
            return seen[0] == expected

        try:
            self.wait_for(shows, "%r at row %d, column %d" % (expected, row, column), timeout)
        except AssertionError as e:
            raise AssertionError("%s; last seen %r" % (e, seen[0] if seen else None)) from None

    def wait_header(self, row, expected, timeout=TIMEOUT):
        """Waits for a header line's white text, which the level's red lines and disc, drawn after
        it, may cross: a cell fits where every pixel they left shows the expected character."""
        seen = []

        def shows():
            cells = self.cells(row, 1, len(expected))
            seen[:] = ["".join(read_cell(cell) for cell in cells)]
            return all(cell_fits(cell, ch, WHITE) for cell, ch in zip(cells, expected))

        try:
            self.wait_for(shows, "header %r at row %d" % (expected, row), timeout)
        except AssertionError as e:
            raise AssertionError("%s; last seen %r" % (e, seen[0] if seen else None)) from None

    def press(self, keys):
        """Each of `keys` (a character, or one of selenium's Keys) pressed and let go in turn."""
        self.d.perform_actions([{"type": "key", "id": "key", "actions": [
            {"type": kind, "value": key} for key in keys for kind in ("keyDown", "keyUp")]}])

    def ended(self):
        return self.d.execute_script(
            "return document.body.dataset.ended === 'yes' && !document.getElementById('ended').hidden")

    def frame(self):
        """The whole canvas at this moment (see Frame). Fetched as a PNG image, which is exact and
        takes a few hundredths of a second where the raw bytes take more than half a second, while
        the line runs on."""
        url = self.d.execute_script("return document.getElementById('screen').toDataURL('image/png')")
        image = Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGBA")
        return Frame(image.tobytes())

    def white_below(self, top):
        """How many white pixels lie below row `top`: the line's trail grows by one a step."""
        data = self.pixels(0, top, WIDTH, HEIGHT - top)
        return sum(1 for i in range(0, len(data), 4) if data[i] == 255 and data[i + 1] == 255 and data[i + 2] == 255)

    def to_offset(self, x, y):
        """Offsets from the shown picture's centre, in CSS pixels, of the middle of surface pixel (x, y)."""
        r = self.d.execute_script("var r = arguments[0].getBoundingClientRect(); return [r.width, r.height];",
                                  self.canvas)
        return (int((x + 0.5) * r[0] / WIDTH - r[0] / 2), int((y + 0.5) * r[1] / HEIGHT - r[1] / 2))

    def start_level_1(self):
        self.wait_text(35, 48, "Level : 1")
        self.press(Keys.ENTER)
        self.wait_text(6, 1, " level: 1")

    # The line takes a step every 10 ms, and every step reads the mouse once, then draws the rail
    # from the place the step before read to the one it reads, with the left button held. So input
    # is paced by what the game shows: the next move is sent once a step has read the last one.

    def points(self):
        """The level points the status line shows; they shrink with every step of the line."""
        match = re.match(r" levelpunkte: ([0-9]+) ", self.text(5, 1, 30))
        return match and int(match.group(1))

    def wait_a_step(self):
        """Waits until the line has taken a step after everything sent so far: the canvas shows
        the game between two steps, so new level points mean a step began after this call and
        read the mouse and the keys as they are now."""
        before = self.points()
        assert before, "no level points in the status line: %r" % self.text(5, 1, 30)
        self.wait_for(lambda: self.points() != before, "the line's next step", every=0.005)

    def red_near(self, x, y, reach=2):
        """Whether a pixel within `reach` of surface pixel (x, y) is red."""
        left, top = max(0, x - reach), max(0, y - reach)
        data = self.pixels(left, top, min(WIDTH, x + reach + 1) - left, min(HEIGHT, y + reach + 1) - top)
        return bool(find_colour(data, RED))

    def wait_rail_at(self, point):
        """Waits until a step has read the pointer at surface pixel `point` with the button held:
        the rail's red pixels show there. (The pointer's place maps to the picture's pixel within
        one, hence the reach.)"""
        self.wait_for(lambda: self.red_near(*point), "the rail to reach %r" % (point,), every=0.005)

    def fall(self):
        """The row of the line's head as it falls down column 400: the end of its white trail there,
        from the status lines down."""
        data = self.pixels(400, 56, 1, HEIGHT - 56)
        head = 56
        while head + 1 < HEIGHT and data[(head + 1 - 56) * 4:(head + 1 - 56) * 4 + 3] == bytes(WHITE):
            head += 1
        return head

    def on_page(self, x, y):
        """Where the middle of surface pixel (x, y) lies on the page: whole CSS pixels from the
        viewport's top left, as input actions take them."""
        r = self.d.execute_script("var r = document.getElementById('view').getBoundingClientRect();"
                                  "return [r.left, r.top, r.width, r.height];")
        return int(r[0] + (x + 0.5) * r[2] / WIDTH), int(r[1] + (y + 0.5) * r[3] / HEIGHT)

    def mouse(self, *actions):
        """The mouse's actions, sent as real input."""
        self.d.perform_actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                 "actions": list(actions)}])

    def mouse_to(self, x, y):
        """The mouse pointer moved to (x, y) on the page in a single jump."""
        self.mouse({"type": "pointerMove", "x": x, "y": y, "duration": 0})

    def point_at(self, point):
        """The mouse pointer moved to surface pixel `point` in a single jump."""
        self.mouse_to(*self.on_page(*point))

    def press_at(self, point):
        """The pointer put on `point`, read there by a step, and the left button pressed there: the
        rail begins with a dot under it."""
        self.point_at(point)
        self.wait_a_step()
        self.mouse({"type": "pointerDown", "button": 0})
        self.wait_rail_at(point)

    def drag_to(self, point):
        """The pointer moved to `point`, the button held, until the rail has reached it."""
        self.point_at(point)
        self.wait_rail_at(point)

    def release(self):
        self.mouse({"type": "pointerUp", "button": 0})

    def stroke(self, path):
        """A rail laid with the left button along `path` (surface pixels), each place read by a
        step before the pointer moves on."""
        self.press_at(path[0])
        for point in path[1:]:
            self.drag_to(point)
        self.release()


def rail_to_the_disc(at):
    """The places of a stroke, 21 of them, from below the falling head to the disc's centre, on
    the picture `at` of a level just begun (a Frame); None when the level's red lines or the disc's
    place leave no clear course."""
    yellow = at.pixels_of(YELLOW)
    if not yellow:
        return None
    tx = sum(x for x, _ in yellow) // len(yellow)
    ty = sum(y for _, y in yellow) // len(yellow)
    head = 56
    while head + 1 < HEIGHT and at(400, head + 1) == WHITE:
        head += 1
    start = (400, head + 110)
    if ty < 100 or start[1] > 560 or abs(tx - 400) < 30:
        return None
    # Red near the head's fall or the rail's course would take the line elsewhere.
    steps = 200
    course = [(400, y) for y in range(head, start[1])]
    course += [(round(start[0] + (tx - start[0]) * i / steps), round(start[1] + (ty - start[1]) * i / steps))
               for i in range(steps + 1)]
    for cx, cy in course:
        for dx in range(-3, 4):
            for dy in range(-3, 4):
                x, y = cx + dx, cy + dy
                if 0 <= x < WIDTH and 0 <= y < HEIGHT and at(x, y) == RED:
                    return None
    return [(round(start[0] + (tx - start[0]) * i / 20), round(start[1] + (ty - start[1]) * i / 20))
            for i in range(21)]


def distance_to_path(point, path):
    """The distance from `point` to the polyline through `path`."""
    best = math.inf
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        dx, dy = bx - ax, by - ay
        t = 0 if dx == dy == 0 else max(0, min(1, ((point[0] - ax) * dx + (point[1] - ay) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(point[0] - ax - t * dx, point[1] - ay - t * dy))
    return best


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(site, port=None):
    """A web server for the folder `site` on 127.0.0.1, once it answers; and its address."""
    port = port or free_port()
    server = subprocess.Popen(
        [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port), "--directory", site],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    url = "http://127.0.0.1:%d/" % port
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            urllib.request.urlopen(url, timeout=2).read()
            return server, url
        except OSError:
            if time.monotonic() > deadline or server.poll() is not None:
                server.kill()
                raise
            time.sleep(0.1)


def stop_server(server):
    server.kill()
    server.wait()


def start_browser(profile, window="1024,768", phone=None, engine="chromium"):
    """A browser with its own profile: a desktop window of the given size, or with `phone` (width,
    height, device pixel ratio) Chromium's emulation of a phone with a touch screen. The engine is
    headless Chromium, or "firefox" or "webkit" (see browsers.py), desktops without touch."""
    if engine != "chromium":
        assert not phone, "a phone is Chromium's emulation"
        width, height = [int(n) for n in window.split(",")]
        return browsers.Firefox(profile, width, height) if engine == "firefox" else browsers.WebKit(width, height)
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=" + window, "--user-data-dir=" + profile):
        options.add_argument(flag)
    if phone:
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": phone[0], "height": phone[1], "pixelRatio": phone[2], "touch": True},
            "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/156.0.0.0 Mobile Safari/537.36"})
    return browsers.Chromium(service=Service("/usr/bin/chromedriver"), options=options)


class SiteBrowser(unittest.TestCase):
    """The game served from the site folder, in one browser for the whole class; `window`, `phone`
    and `engine` as start_browser takes them."""
    window = "1024,768"
    phone = None
    engine = "chromium"
    # Script run in every page before the page's own, to make the browser one without some feature.
    page_script = None

    @classmethod
    def setUpClass(cls):
        cls.server, cls.url = start_server(SITE)
        cls.profile = tempfile.mkdtemp(prefix="morvaltrek-chromium-")
        try:
            cls.driver = start_browser(cls.profile, cls.window, cls.phone, cls.engine)
            if cls.page_script:
                cls.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": cls.page_script})
        except Exception:
            if hasattr(cls, "driver"):
                cls.driver.quit()
            stop_server(cls.server)
            shutil.rmtree(cls.profile, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        stop_server(cls.server)
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        # Every game plays the tests' seed.
        self.page = Page(self.driver, self.url + "?seed=%d" % SEED)

    def start_seeded_level_1(self):
        """A fresh page with level 1 started, checked to be as the tests' seed lays it out (see
        SEED); the picture just after it began, and the course of a rail into its disc."""
        p = self.page
        p.open()
        p.start_level_1()
        at = p.frame()
        return at, self.assert_seeded_level_1(at)

    def assert_seeded_level_1(self, at):
        """What the tests count on in the seed's level 1, on the picture `at` just after it began;
        the course of a rail into its disc."""
        laid = at.pixels_of(RED) | at.pixels_of(YELLOW)
        where = "seed %d's level 1 has red or yellow pixels " % SEED
        self.assertEqual({q for q in laid if q[1] < 80}, set(), where + "over the header, status and messages")
        self.assertEqual({q for q in laid if q[0] < 300 and q[1] >= 90}, set(), where + "where the tests lay rails")
        self.assertEqual({q for q in laid if 390 <= q[0] <= 410}, set(), where + "by the line's fall")
        course = rail_to_the_disc(at)
        self.assertTrue(course, "seed %d's level 1 has no clear course for a rail into its disc" % SEED)
        return course

    def clear_storage(self):
        """Forgets the stored high score: the storage is deleted from a page of the same origin
        that has it closed."""
        self.driver.get(self.url + "no-game-here")
        self.driver.set_script_timeout(TIMEOUT)
        result = self.driver.execute_async_script("""
            var done = arguments[arguments.length - 1];
            var request = indexedDB.deleteDatabase('/save');
            request.onsuccess = function() { done('deleted'); };
            request.onerror = function() { done('error'); };
            request.onblocked = function() { done('blocked'); };""")
        self.assertEqual(result, "deleted")


class PlayersSite(SiteBrowser):
    """The site players get takes no seed: neither its loader nor its module has the test build's
    way in for one, and its page plays the clock's levels whatever its address names."""

    def level_1_disc(self, url):
        """Where the disc of level 1 lies on the page at `url`: the middle of its yellow pixels."""
        p = Page(self.driver, url)
        p.open()
        p.start_level_1()
        yellow = p.frame().pixels_of(YELLOW)
        self.assertTrue(yellow, "no disc on " + url)
        return sum(x for x, _ in yellow) // len(yellow), sum(y for _, y in yellow) // len(yellow)

    def test_the_players_site_takes_no_seed(self):
        # The test build's loader sets MORVALTREK_SEED from the page's address (web/test_seed.js),
        # and its module reads it (game/chosen_seed_environment.cpp); the player's have neither.
        for name in ("morvaltrek.js", "morvaltrek.wasm"):
            with open(os.path.join(SITE, name), "rb") as f:
                self.assertTrue(b"MORVALTREK_SEED" in f.read(), "no seed in the test build's " + name)
            with open(os.path.join(PLAYERS_SITE, name), "rb") as f:
                self.assertFalse(b"MORVALTREK_SEED" in f.read(), "a seed in the player's " + name)
        # The player's page, given the seed in its address, lays out another level 1 than the test
        # page does with it. (The other tests hold the test page to the seed's levels.)
        seeded = self.level_1_disc(self.url + "?seed=%d" % SEED)
        server, url = start_server(PLAYERS_SITE)
        try:
            players = self.level_1_disc(url + "?seed=%d" % SEED)
        finally:
            stop_server(server)
        self.assertNotEqual(players, seeded)

    def test_the_players_site_downloads_in_under_100_kb_compressed(self):
        # What a first visit fetches and keeps for offline play, the files sw.js lists, as a server
        # sends them gzip-compressed (at gzip's own default level): a phone on a slow network waits
        # for all of it before the title shows. A failure names each file's share, to show what grew.
        with open(os.path.join(PLAYERS_SITE, "sw.js")) as f:
            listed = re.search(r"var FILES = \[(.*?)\];", f.read(), re.S)
        self.assertTrue(listed, "no list of files in sw.js")
        names = sorted({"index.html" if n == "./" else n for n in re.findall(r"'([^']+)'", listed.group(1))})
        sizes = {}
        for name in names:
            with open(os.path.join(PLAYERS_SITE, name), "rb") as f:
                sizes[name] = len(gzip.compress(f.read(), 6))
        self.assertLess(sum(sizes.values()), 100 * 1024,
                        "the site's download, gzip-compressed: " + ", ".join("%s %d" % i for i in sizes.items()))


class DesktopGame:
    """The game played on a desktop, with a keyboard and a mouse: the title, the keys, rails, the
    end, the high score kept over a reload. Played in every engine, by the classes below."""

    def test_title_texts_plus_changes_the_level_and_enter_starts_level_1(self):
        p = self.page
        p.open()
        for row, column, text in [
                (20, 30, "Pexa presentiert"),
                (25, 30, "Morvaltrek Release V1.0"),
                (33, 30, "Level mit + und - einstellen und mit Enter bestaetigen"),
                (27, 30, "Beschreibung:"),
                (28, 31, "Das Spiel wird ausssließlich mit der Maus gesteuert."),
                (35, 48, "Level : 1")]:
            p.wait_text(row, column, text)
        p.press("+")
        p.wait_text(35, 48, "Level : 2")
        p.press("+")
        p.wait_text(35, 48, "Level : 3")
        p.press("-")
        p.wait_text(35, 48, "Level : 2")
        p.press("-")
        p.press("-")  # level 0 is no level: it stays at 1
        p.wait_text(35, 48, "Level : 1")
        p.press(Keys.ENTER)
        p.wait_text(6, 1, " level: 1")
        p.wait_header(2, " Highscore:  ")
        p.wait_header(3, " Deine Punkte: 0")
        # The line falls: its trail grows below the status lines, step by step.
        before = p.white_below(64)
        p.wait_for(lambda: p.white_below(64) > before + 30, "the line's trail to grow by 30 pixels")
        self.assertFalse(p.ended())

    def test_escape_on_the_title_ends_the_program_and_the_page_offers_a_new_start(self):
        p = self.page
        p.open()
        p.wait_text(20, 30, "Pexa presentiert")
        p.press(Keys.ESCAPE)
        p.wait_for(p.ended, "the page to say that the game has ended")
        # The canvas keeps its last picture.
        self.assertEqual(p.text(20, 30, 16), "Pexa presentiert")
        self.driver.find_element("id", "again").click()
        p.wait_for(lambda: not p.ended(), "the page to start again")
        p.canvas = self.driver.find_element("id", "view")
        p.wait_text(20, 30, "Pexa presentiert")

    def test_escape_in_the_game_ends_it_after_the_closing_message_and_a_key(self):
        p = self.page
        p.open()
        p.start_level_1()
        p.press(Keys.ESCAPE)
        message = " Das Programm wird jetzt mit einer belibigen Taste beendet. . ."
        p.wait_text(7, 1, message)
        self.assertFalse(p.ended())
        p.press("x")
        p.wait_for(p.ended, "the page to say that the game has ended")
        self.assertEqual(p.text(7, 1, len(message)), message)

    def test_a_rail_leads_the_line_into_the_disc_and_a_lost_level_keeps_the_high_score_over_a_reload(self):
        p = self.page
        self.clear_storage()
        _, course = self.start_seeded_level_1()
        # A real stroke from below the falling head to the disc's centre, begun before the head
        # gets there.
        p.press_at(course[0])
        self.assertLess(p.fall(), course[0][1], "the line passed the rail's start before it was laid")
        for point in course[1:]:
            p.drag_to(point)
        p.release()
        # Won: the next level starts, with the first level's points.
        p.wait_text(6, 1, " level: 2")
        # Level 2 is left alone until it is lost; then the score is the new best and is saved.
        p.wait_for(lambda: any(p.text(row, 1, 21) == "Highscore geknackt ;)" for row in range(7, 10)),
                   "the new high score's message", timeout=90)
        p.wait_for(lambda: self.driver.execute_script("return Module.webSync && Module.webSync.done > 0 "
                                                      "&& !Module.webSync.running"),
                   "the browser's storage to be written")
        # The file holds the new best, one line. (The header can't tell it reliably: level 2's line
        # may have run across it.)
        line = self.driver.execute_script("return FS.readFile('highscore', {encoding: 'utf8'})")
        self.assertRegex(line, r"^[1-9][0-9]*\r\n$")
        score = line.strip()
        # A reload starts the game afresh; its header shows the best score from the storage.
        self.driver.refresh()
        p.canvas = self.driver.find_element("id", "view")
        p.start_level_1()
        p.wait_header(2, " Highscore:   " + score)


class BrowserGame(DesktopGame, SiteBrowser):
    """The game on a desktop in Chromium: the pointer beyond the picture (its window, 1024 x 625 CSS
    pixels inside, leaves room beside the picture), and the high score's saves in the browser's
    storage."""

    def test_beyond_the_canvas_the_pointer_is_off_the_screen_and_the_rail_joins_its_last_place_inside(self):
        p = self.page
        self.start_seeded_level_1()
        # Held down at (60, 200), taken out beyond the canvas's left edge and read there by a step,
        # then back in at (60, 500): each move a single jump.
        p.press_at((60, 200))
        left, _ = p.on_page(0, 0)
        p.mouse_to(left - 60, p.on_page(0, 350)[1])
        p.wait_a_step()
        p.drag_to((60, 500))
        p.release()
        # Off the screen the readings fail, so the rail goes straight from the last place inside to
        # the first one back in, and nothing is drawn toward the edge. (The seed's level has no red
        # there of its own.)
        at = p.frame()
        drawn = {(x, y) for x, y in at.pixels_of(RED) if x < 120}
        self.assertTrue(drawn)
        self.assertIn(RED, [at(x, 350) for x in range(57, 64)], "the rail between the places inside")
        self.assertEqual({(x, y) for x, y in drawn if x < 55}, set())

    def store_high_score(self, line, name="highscore", mode=0o644):
        """Puts `line` into the high-score file `name` of the open page, with `mode`, and that
        page's folder into the browser's storage, as a save of another game would have left it."""
        p = self.page
        p.wait_text(20, 30, "Pexa presentiert")
        result = self.driver.execute_async_script("""
            var done = arguments[arguments.length - 1];
            FS.writeFile(arguments[1], arguments[0]);
            FS.chmod(arguments[1], arguments[2]);
            FS.syncfs(false, function(error) { done(error ? String(error) : 'stored'); });""", line, name, mode)
        self.assertEqual(result, "stored")

    def lose_level_1_below_a_stored_minus_5(self, name="highscore", mode=0o644):
        """Starts a game over a high score of -5 stored in the file `name` with `mode`, and leaves
        level 1 alone: it is lost with 0 points, which beat the -5. Returns once the level has
        begun."""
        p = self.page
        self.clear_storage()
        p.open()
        self.store_high_score("-5\r\n", name, mode)
        self.driver.refresh()
        p.canvas = self.driver.find_element("id", "view")
        p.start_level_1()
        p.wait_header(2, " Highscore:  -5")

    def test_a_page_gone_as_soon_as_the_new_high_score_shows_keeps_it(self):
        p = self.page
        self.lose_level_1_below_a_stored_minus_5()
        # The program dies the moment the message reaches the canvas, as if the page were closed
        # right then, with no time for anything the game might do after it: the score must be in
        # the browser's storage already.
        message = "Highscore geknackt ;)"
        lit = "".join(str(GLYPH[ch] >> (63 - i) & 1) for ch in message for i in range(64))
        self.driver.execute_script("""
            var lit = arguments[0], width = lit.length / 8, shown = Module.webShown;
            window.messageSeen = false;
            Module.webShown = function(x, y, w, h) {
                shown(x, y, w, h);
                var context = Module.canvas.getContext('2d');
                for (var row = 7; row <= 9 && !window.messageSeen; row++) {
                    var d = context.getImageData(0, (row - 1) * 8, width, 8).data, same = true;
                    for (var i = 0; i < lit.length && same; i++) {
                        var at = (((i >> 3) & 7) * width + (i >> 6) * 8 + (i & 7)) * 4;
                        same = (d[at] == 255 && d[at + 1] == 255 && d[at + 2] == 255) == (lit[i] == '1');
                    }
                    if (same) {
                        window.messageSeen = true;
                        throw new Error('the page is gone');
                    }
                }
            };""", lit)
        p.wait_for(lambda: self.driver.execute_script("return window.messageSeen"),
                   "the new high score's message", timeout=90)
        self.driver.refresh()
        p.canvas = self.driver.find_element("id", "view")
        p.start_level_1()
        p.wait_header(2, " Highscore:   0")

    def test_a_save_compares_with_the_score_another_tab_stored_meanwhile(self):
        p = self.page
        self.lose_level_1_below_a_stored_minus_5()
        # While level 1 runs, a second tab of the site stores 7, which this game has never seen.
        game_tab = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        try:
            self.driver.get(self.url)
            self.store_high_score("7\r\n")
        finally:
            self.driver.close()
            self.driver.switch_to.window(game_tab)
        p.wait_for(lambda: any(p.text(row, 1, 21) == "Highscore geknackt ;)" for row in range(7, 10)),
                   "the message of a high score beaten as this game knew it", timeout=90)
        # The 0 does not beat the 7: the file keeps it, here and in the storage.
        self.assertEqual(self.driver.execute_script("return FS.readFile('highscore', {encoding: 'utf8'})"), "7\r\n")
        self.driver.refresh()
        p.canvas = self.driver.find_element("id", "view")
        p.start_level_1()
        p.wait_header(2, " Highscore:   7")

    def test_a_file_named_in_other_letter_case_is_saved_under_its_name_and_keeps_its_mode(self):
        p = self.page
        self.lose_level_1_below_a_stored_minus_5("HighScore", 0o640)
        p.wait_for(lambda: any(p.text(row, 1, 21) == "Highscore geknackt ;)" for row in range(7, 10)),
                   "the new high score's message", timeout=90)
        folder = self.driver.execute_script("""
            return FS.readdir('.').filter(function(name) { return name != '.' && name != '..'; })
                .map(function(name) { return [name, FS.stat(name).mode & 511, FS.readFile(name, {encoding: 'utf8'})]; });""")
        self.assertEqual(folder, [["HighScore", 0o640, "0\r\n"]])


class FirefoxGame(DesktopGame, SiteBrowser):
    """The game on a desktop in Firefox."""
    engine = "firefox"


class WebKitGame(DesktopGame, SiteBrowser):
    """The game on a desktop in WebKit, Safari's engine."""
    engine = "webkit"


def take_sites(argv, usage):
    """The two site folders from the command line, set on this module; the rest of the arguments
    are unittest's."""
    if len(argv) < 3 or not os.path.isdir(argv[1]) or not os.path.isdir(argv[2]):
        sys.exit("usage: %s TEST_SITE_FOLDER PLAYERS_SITE_FOLDER [unittest arguments]" % usage)
    global SITE, PLAYERS_SITE
    SITE, PLAYERS_SITE = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    return argv[3:]


def main():
    """Every test of the browser game: this file's and its siblings', in one run."""
    # The tests import this file as web_test; run as a script it is another module, so the
    # folders are set on that one.
    sys.path.insert(0, HERE)
    import web_test
    rest = web_test.take_sites(sys.argv, "web_test.py")
    names = ["web_test", "web_touch_test", "web_screen_test", "web_offline_test"]
    unittest.main(module=None, argv=[sys.argv[0]] + (rest or names), verbosity=2)


if __name__ == "__main__":
    main()
