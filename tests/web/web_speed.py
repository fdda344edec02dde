#!/usr/bin/python3
"""web_speed.py -- how fast the line runs in the browser, and what it costs; a measure, not a test.

The line runs level 1 in headless Chromium; its steps are counted by the level points in the
status line, read off the canvas at both ends of the measure (they shrink by a hundredth a step). In the same page and over the same time a bare loop of
10 ms timers counts its rounds: the most a loop that sleeps 10 ms a step could make. The browser's
CPU time is that of all its processes, from /proc.

Usage: web_speed.py SITE_FOLDER [SECONDS]
"""
import base64
import os
import re
import sys
import time

import web_test
from web_test import HEIGHT, RED, WIDTH, YELLOW, BrowserGame, Page, read_cell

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


def browser_cpu_seconds(profile):
    """User and system time of every process of this browser (its command line names the profile)."""
    total = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if profile.encode() not in f.read():
                    continue
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return total / os.sysconf("SC_CLK_TCK")


def main():
    web_test.SITE = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5
    BrowserGame.setUpClass()
    try:
        d = BrowserGame.driver
        page = Page(d, BrowserGame.url)
        # The title: the browser's CPU while the noise sweeps, asking only the clock meanwhile.
        page.open()
        page.wait_text(20, 30, "Pexa presentiert")
        t0 = d.execute_script("return performance.now()")
        cpu0, wall0 = browser_cpu_seconds(BrowserGame.profile), time.monotonic()
        page.wait_for(lambda: d.execute_script("return performance.now()") - t0 >= seconds * 1000,
                      "the measure's time")
        cpu1, wall1 = browser_cpu_seconds(BrowserGame.profile), time.monotonic()
        print("browser CPU on the title: %.0f %% of one core" % (100 * (cpu1 - cpu0) / (wall1 - wall0)))
        for attempt in range(20):
            page.open()
            page.start_level_1()
            at = page.frame()
            # A clear fall: no red near the column the line falls down, and no disc to end the level.
            if any(at(x, y) == RED for x in range(396, 405) for y in range(56, HEIGHT)):
                continue
            if any(at(x, y) == YELLOW for x in range(370, 431) for y in range(56, HEIGHT)):
                continue
            d.execute_script(BARE_LOOP)
            n0, t0, r0 = status(d)
            cpu0, wall0 = browser_cpu_seconds(BrowserGame.profile), time.monotonic()
            # Only the clock is asked meanwhile: a read of the canvas costs the page time of its own.
            page.wait_for(lambda: d.execute_script("return performance.now()") - t0 >= seconds * 1000,
                          "the measure's time")
            n1, t1, r1 = status(d)
            cpu1, wall1 = browser_cpu_seconds(BrowserGame.profile), time.monotonic()
            if page.text(7, 1, 5) in ("LOSER", "WINNE"):
                continue  # the attempt ended during the measure
            steps = (n1 - n0) / ((t1 - t0) / 1000)
            bare = (r1 - r0) / ((t1 - t0) / 1000)
            print("line: %.1f steps/s; bare loop of 10 ms timers: %.1f rounds/s; ratio %.3f" %
                  (steps, bare, steps / bare))
            print("browser CPU while the line runs: %.0f %% of one core" %
                  (100 * (cpu1 - cpu0) / (wall1 - wall0)))
            return
        sys.exit("no level with a clear fall in 20 attempts")
    finally:
        BrowserGame.tearDownClass()


if __name__ == "__main__":
    main()
