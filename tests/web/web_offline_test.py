#!/usr/bin/python3
"""web_offline_test.py -- the game installed and played without a network.

A copy of the site players get (make web) is served, so that the test can stop its server (the
network is gone) and change the copy as a new build would, in Chromium, Firefox and WebKit.
Installability is Chromium's own check, asked through the DevTools protocol.

Usage: web_offline_test.py TEST_SITE_FOLDER PLAYERS_SITE_FOLDER [unittest arguments]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request

import web_test
from web_test import TIMEOUT, Page, free_port, start_browser, start_server, stop_server

# The caches the page's origin holds, and whether a worker answers for the page.
KEEP_TIMEOUT = 120
KEPT = """
var done = arguments[arguments.length - 1];
navigator.serviceWorker.ready.then(function() { return caches.keys(); }).then(function(names) {
    done({names: names, controlled: !!navigator.serviceWorker.controller});
}, function(error) { done({error: String(error)}); });"""

# Each icon of the manifest, loaded as the browser loads it: its declared size and the size it has.
ICONS = """
var done = arguments[arguments.length - 1];
fetch(document.querySelector('link[rel=manifest]').href).then(function(r) { return r.json(); })
.then(function(manifest) {
    return Promise.all(manifest.icons.map(function(icon) {
        return new Promise(function(resolve) {
            var image = new Image();
            image.onload = function() {
                resolve([icon.sizes, image.naturalWidth + 'x' + image.naturalHeight]);
            };
            image.onerror = function() { resolve([icon.sizes, 'not loaded']); };
            image.src = new URL(icon.src, document.querySelector('link[rel=manifest]').href);
        });
    }));
}).then(done, function(error) { done(String(error)); });"""


class KeptForOffline:
    """The site players get, kept by the browser and played without the network: a browser of
    its own for every test, started with the kind of browser the class names (see
    web_test.start_browser). Played in every engine, by the classes below."""
    engine = "chromium"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="morvaltrek-site-")
        self.site = os.path.join(self.folder, "site")
        shutil.copytree(web_test.PLAYERS_SITE, self.site)
        self.port = free_port()
        self.server, self.url = start_server(self.site, self.port)
        self.profile = tempfile.mkdtemp(prefix="morvaltrek-chromium-")
        self.driver = start_browser(self.profile, engine=self.engine)
        self.driver.set_script_timeout(TIMEOUT)
        self.page = Page(self.driver, self.url)

    def tearDown(self):
        self.driver.quit()
        if self.server:
            stop_server(self.server)
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.folder, ignore_errors=True)

    def version(self):
        with open(os.path.join(self.site, "sw.js")) as f:
            return re.search(r"'morvaltrek-([0-9a-f]+)'", f.read()).group(1)

    def wait_kept(self, version):
        """Until the worker answers for the page and this build's cache is the only one."""
        def kept():
            state = self.driver.execute_async_script(KEPT)
            return state.get("controlled") and state.get("names") == ["morvaltrek-" + version]
        # Chromium checks for a new worker after the page's load, and installs it in the background:
        # 8 to 14 s with one core busy beside, more than 30 s now and then in a whole run.
        self.page.wait_for(kept, "the page to be kept as build " + version, timeout=KEEP_TIMEOUT)

    def offline(self):
        stop_server(self.server)
        self.server = None
        with self.assertRaises(OSError):
            urllib.request.urlopen(self.url, timeout=2)

    def test_the_title_plays_offline_and_a_new_build_replaces_the_kept_one(self):
        p = self.page
        p.open()
        p.wait_text(20, 30, "Pexa presentiert")
        first = self.version()
        self.wait_kept(first)
        self.offline()
        self.driver.refresh()
        p.wait_text(20, 30, "Pexa presentiert")
        p.wait_text(35, 48, "Level : 1")
        # A new build: the page changed, and the worker's version with it.
        with open(os.path.join(self.site, "index.html")) as f:
            html = f.read()
        with open(os.path.join(self.site, "index.html"), "w") as f:
            f.write(html.replace("<title>", '<meta name="build" content="second">\n<title>'))
        subprocess.run(["cmake", "-DWEB_SITE=" + self.site,
                        "-DWEB_WORKER=" + os.path.join(web_test.SOURCE, "web", "sw.js"),
                        "-P", os.path.join(web_test.SOURCE, "cmake", "web_site.cmake")], check=True)
        second = self.version()
        self.assertNotEqual(second, first)
        self.server, _ = start_server(self.site, self.port)
        build = "var m = document.querySelector('meta[name=build]'); return m && m.content;"
        self.driver.refresh()
        p.wait_text(20, 30, "Pexa presentiert")
        self.assertEqual(self.driver.execute_script(build), "second")
        self.wait_kept(second)
        # Offline again, the new build is what loads.
        self.offline()
        self.driver.refresh()
        p.wait_text(20, 30, "Pexa presentiert")
        self.assertEqual(self.driver.execute_script(build), "second")


class OfflineGame(KeptForOffline, unittest.TestCase):
    """In Chromium, also its own check that the page may be installed."""

    def test_chromium_finds_the_page_installable_and_its_icons_load(self):
        p = self.page
        p.open()
        p.wait_text(20, 30, "Pexa presentiert")
        self.wait_kept(self.version())
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        self.assertEqual(errors.get("installabilityErrors"), [])
        self.assertEqual(self.driver.execute_async_script(ICONS), [["192x192", "192x192"], ["512x512", "512x512"]])
        with urllib.request.urlopen(self.url + "favicon.ico", timeout=TIMEOUT) as answer:
            self.assertEqual(answer.read(4), b"\0\0\1\0")


class FirefoxOffline(KeptForOffline, unittest.TestCase):
    engine = "firefox"


class WebKitOffline(KeptForOffline, unittest.TestCase):
    engine = "webkit"


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + web_test.take_sites(sys.argv, "web_offline_test.py"), verbosity=2)
