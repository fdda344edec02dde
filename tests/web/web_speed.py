#!/usr/bin/python3
"""web_speed.py -- how fast the line runs in the browser, and what it costs; a measure, not a test.

The line falls straight down level 1 in headless Chromium, one pixel a step; its head is read off
the canvas at both ends of the measure. In the same page and over the same time a bare loop of
10 ms timers counts its rounds: the most a loop that sleeps 10 ms a step could make. The browser's
CPU time is that of all its processes, from /proc.

Usage: web_speed.py SITE_FOLDER [SECONDS]
"""
import os
import sys
import time

import web_test
from web_test import HEIGHT, RED, YELLOW, BrowserGame, Page

HEAD = """
var c = document.getElementById('screen').getContext('2d');
var d = c.getImageData(400, 0, 1, 600).data;
var y = 56;
while (y + 1 < 600 && d[(y + 1) * 4] == 255 && d[(y + 1) * 4 + 1] == 255 && d[(y + 1) * 4 + 2] == 255) y++;
return [y, performance.now(), window.bareRounds || 0];"""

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
            y0, t0, r0 = d.execute_script(HEAD)
            cpu0, wall0 = browser_cpu_seconds(BrowserGame.profile), time.monotonic()
            page.wait_for(lambda: d.execute_script(HEAD)[1] - t0 >= seconds * 1000, "the measure's time")
            y1, t1, r1 = d.execute_script(HEAD)
            cpu1, wall1 = browser_cpu_seconds(BrowserGame.profile), time.monotonic()
            if y1 >= HEIGHT - 2:
                continue  # ran off the bottom during the measure
            steps = (y1 - y0) / ((t1 - t0) / 1000)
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
