#!/usr/bin/python3
"""web_speed.py -- how fast the line runs in the browser, and what it costs; a measure, not a test.

Measured in each engine the browser tests drive (browsers.py): headless Chromium, headless Firefox,
and WebKitGTK's MiniBrowser on an Xvfb of its own (whose drawing on that display is the X server's
CPU, not counted here). One block of results per engine.

The line runs level 1 of the tests' seed on the browser's test build (the player's site with the
loader that takes the seed from the page's address): that level's fall is clear of red and of the
disc, so the line falls straight the whole measure. Its steps are counted by the level points in
the status line, read off the canvas at both ends of the measure (they shrink by a hundredth a
step). In the same page and over the same time a bare loop of 10 ms timers counts its rounds: the
most a loop that sleeps 10 ms a step could make. The browser's CPU time is that of its process
tree, from /proc (the driver's own process left out), also split by the kind of process: Chromium's
--type= (browser, renderer, gpu-process, ...), the kind a Firefox child process names last on its
command line (tab, rdd, socket, ...), and for the rest the program's name (firefox-esr,
MiniBrowser, WebKitWebProcess, WebKitNetworkProcess, ...).

The title is measured twice. First just after the browser's first load of the page: that is the
page starting (the module compiled and tuned by the browser, the copy for offline play stored),
for a second or so up to both cores on top of the title. Then on a page at rest, as the line is: loaded
again, and once the noise has swept the screen twice.

Usage: web_speed.py TEST_SITE_FOLDER [SECONDS] [ROUNDS] [ENGINES]
  (5 seconds, 3 rounds, and chromium,firefox,webkit unless given)
"""
import base64
import os
import re
import statistics
import sys
import time

import browsers
import web_test
from web_test import HEIGHT, RED, SEED, WIDTH, YELLOW, Page, SiteBrowser, read_cell

ENGINES = ("chromium", "firefox", "webkit")

STATUS = """
var d = document.getElementById('screen').getContext('2d').getImageData(0, 32, 800, 8).data;
var s = '';
for (var i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
return [btoa(s), performance.now(), window.bareRounds || 0];"""


def steps_taken(points):
    """How many steps an attempt has taken when its level points stand at `points`."""
    value, steps = 1000000000, 0
    while value != points:
        value = round(value - value / 100)  # a true division; halves go to the even integer
        steps += 1
        if value == 50 and points != 50:
            raise ValueError("no step count gives %d level points" % points)
    return steps


def status(driver):
    """The steps taken, the page's clock and the bare loop's rounds, all at one moment."""
    data, now, rounds = driver.execute_script(STATUS)
    data = base64.b64decode(data)
    cells = []
    for col in range(30):
        cells.append(read_cell([tuple(data[(gy * WIDTH + col * 8 + gx) * 4:(gy * WIDTH + col * 8 + gx) * 4 + 3])
                                for gy in range(8) for gx in range(8)]))
    match = re.match(r" levelpunkte: ([0-9]+) ", "".join(cells))
    if not match:
        raise AssertionError("no level points in the status line: %r" % "".join(cells))
    return steps_taken(int(match.group(1))), now, rounds


BARE_LOOP = """
window.bareRounds = 0;
(function round() { window.bareRounds++; setTimeout(round, 10); })();"""


def children():
    """Each process's children, from /proc."""
    below = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):  # gone meanwhile
            continue
        below.setdefault(parent, []).append(int(pid))
    return below


def browser_root(driver):
    """The process the browser's tree hangs from, and whether that one is the browser's own: the
    driver's process is not (ChromeDriver starts Chromium, WebKitWebDriver the MiniBrowser), Firefox
    is started directly."""
    if isinstance(driver, browsers.Firefox):
        return driver.process.pid, True
    if isinstance(driver, browsers.WebKit):
        return driver.driver.pid, False
    return driver.service.process.pid, False


def process_kind(command):
    """What a browser's process is for, from its command line's arguments."""
    for argument in command:
        if argument.startswith("--type="):  # Chromium's
            return argument[7:]
    if "-contentproc" in command:  # Firefox's children name their kind last
        return command[-1]
    return os.path.basename(command[0]) if command else "?"


def browser_cpu_seconds(driver):
    """User and system time of each process in the browser's process tree, with its kind."""
    root, counted = browser_root(driver)
    below = children()
    pids, found = [root] if counted else list(below.get(root, [])), {}
    while pids:
        pid = pids.pop()
        pids.extend(below.get(pid, []))
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:  # gone meanwhile
            continue
        # Chromium rewrites its command line as one string, arguments parted by spaces.
        if len(command) == 1:
            command = command[0].split()
        found[pid] = process_kind(command), (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return found


def cpu_while(page, seconds):
    """The browser's CPU, in per cent of one core, over `seconds` of the page's clock, asking only
    the clock meanwhile (a read of the canvas costs the page time of its own); in all, and by kind
    of process. A process that ends meanwhile is lost to the sum; one that starts counts whole."""
    d = page.d
    t0 = d.execute_script("return performance.now()")
    cpu0, wall0 = browser_cpu_seconds(d), time.monotonic()
    page.wait_for(lambda: d.execute_script("return performance.now()") - t0 >= seconds * 1000, "the measure's time")
    cpu1, wall1 = browser_cpu_seconds(d), time.monotonic()
    shares = {}
    for pid, (kind, used) in cpu1.items():
        before = cpu0[pid][1] if pid in cpu0 and cpu0[pid][0] == kind else 0
        shares[kind] = shares.get(kind, 0) + 100 * (used - before) / (wall1 - wall0)
    return sum(shares.values()), shares


def shares_text(total, shares):
    parts = ", ".join("%s %.0f" % (kind, share) for kind, share in sorted(shares.items()) if share >= 0.5)
    return "%.0f %% of one core (%s)" % (total, parts)


def title_colour(page):
    """The colour of the title's first text, which changes with every sweep of the noise."""
    data = page.pixels(29 * 8, 19 * 8, 16 * 8, 8)
    colours = {tuple(data[i:i + 3]) for i in range(0, len(data), 4)} - {(0, 0, 0)}
    return colours.pop() if len(colours) == 1 else None


def title_at_rest(page):
    """The title of a page loaded again, once its noise has swept the screen twice: the page's
    start is over by then."""
    page.open()
    page.wait_text(20, 30, "Pexa presentiert")
    colours = []

    def swept():
        colour = title_colour(page)
        if colour and colour not in colours:
            colours.append(colour)
        return len(colours) == 3  # the first colour seen, and two after it

    page.wait_for(swept, "the noise to sweep the screen twice")


def line_at_speed(page, seconds):
    """Level 1 of the tests' seed: the line's steps a second, the bare loop's rounds a second, and
    the browser's CPU meanwhile."""
    d = page.d
    page.open()
    page.start_level_1()
    at = page.frame()
    # A clear fall: no red near the column the line falls down, and no disc to end the level.
    if any(at(x, y) == RED for x in range(396, 405) for y in range(56, HEIGHT)) or \
            any(at(x, y) == YELLOW for x in range(370, 431) for y in range(56, HEIGHT)):
        sys.exit("seed %d's level 1 has red or the disc in the line's fall: choose the seed again" % SEED)
    d.execute_script(BARE_LOOP)
    n0, t0, r0 = status(d)
    cpu = cpu_while(page, seconds)
    n1, t1, r1 = status(d)
    if page.text(7, 1, 5) in ("LOSER", "WINNE"):
        sys.exit("the level ended during the measure: measure for fewer seconds")
    return (n1 - n0) / ((t1 - t0) / 1000), (r1 - r0) / ((t1 - t0) / 1000), cpu


def measure(engine, seconds, rounds):
    """One engine's block of results, printed as they come."""
    browser = type("Speed", (SiteBrowser,), {"engine": engine})
    browser.setUpClass()
    try:
        d = browser.driver
        page = Page(d, browser.url)
        seeded = Page(d, browser.url + "?seed=%d" % SEED)
        print("%s:" % engine)
        page.open()
        page.wait_text(20, 30, "Pexa presentiert")
        print("  browser CPU on the title just after the first load (the page starting): " +
              shares_text(*cpu_while(page, seconds)))
        titles, lines, ratios = [], [], []
        for _ in range(rounds):
            title_at_rest(page)
            title = cpu_while(page, seconds)
            print("  browser CPU on the title, at rest: " + shares_text(*title))
            steps, bare, line = line_at_speed(seeded, seconds)
            print("  line: %.1f steps/s; bare loop of 10 ms timers: %.1f rounds/s; ratio %.3f" %
                  (steps, bare, steps / bare))
            print("  browser CPU while the line runs: " + shares_text(*line))
            titles.append(title[0])
            lines.append(line[0])
            ratios.append(steps / bare)
        if rounds > 1:
            print("  medians of %d rounds: title at rest %.0f %%, line %.0f %% of one core; line's ratio %.3f" %
                  (rounds, statistics.median(titles), statistics.median(lines), statistics.median(ratios)))
        sys.stdout.flush()
    finally:
        browser.tearDownClass()


def main():
    web_test.SITE = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5
    # A round's figures move by several points from one to the next on a busy 2-core machine: the
    # title and the line are compared by their medians over a few rounds.
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    engines = sys.argv[4].split(",") if len(sys.argv) > 4 else ENGINES
    unknown = set(engines) - set(ENGINES)
    if unknown:
        sys.exit("no such engine: %s (the engines: %s)" % (", ".join(sorted(unknown)), ",".join(ENGINES)))
    for engine in engines:
        measure(engine, seconds, rounds)


if __name__ == "__main__":
    main()
