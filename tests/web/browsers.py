"""browsers.py -- Firefox and WebKit for the browser tests, each with the small part of selenium's
driver the tests use (get, refresh, execute_script, execute_async_script, find_element by id,
set_window_size, get_screenshot_as_png, quit) and perform_actions, which sends W3C input actions
(keys, a mouse, a finger) as real input.

Firefox is Debian's firefox-esr, spoken to over WebDriver BiDi, the websocket it opens itself
(--remote-debugging-port): Debian has no geckodriver. WebKit is WebKitGTK's MiniBrowser, the engine
of Safari, through Debian's WebKitWebDriver and selenium; the MiniBrowser has no headless mode, so
it gets an Xvfb of its own, with openbox to give its window the focus, and its screenshots are
read off that screen.
"""
import asyncio
import base64
import glob
import io
import json
import math
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import warnings

import websockets
from PIL import ImageGrab
from selenium import webdriver
from selenium.webdriver import WebKitGTKOptions
from selenium.webdriver.remote.command import Command
from selenium.webdriver.remote.remote_connection import RemoteConnection

# How long a browser may take to start, and any one command to answer (a script waiting on the
# page, a navigation): generous, as the machine may be busy.
START_TIMEOUT = 60
COMMAND_TIMEOUT = 120

# Selenium waits for a driver's answer without end by default: a command a browser never answers
# would hold the whole run. (Every selenium driver here is made after this, in this process.)
RemoteConnection.set_timeout(COMMAND_TIMEOUT)


def wait_until(condition, what, timeout=START_TIMEOUT):
    """Until `condition` returns something true, which is returned; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.1)


class BiDiError(Exception):
    pass


class Element:
    """A node of the page, as BiDi shares it between calls."""

    def __init__(self, driver, shared_id):
        self.driver = driver
        self.shared_id = shared_id

    def click(self):
        """A left click with the mouse on the middle of the element."""
        origin = {"type": "element", "element": {"sharedId": self.shared_id}}
        self.driver.perform_actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                      "actions": [{"type": "pointerMove", "x": 0, "y": 0, "origin": origin},
                                                  {"type": "pointerDown", "button": 0},
                                                  {"type": "pointerUp", "button": 0}]}])


# Settings for a browser under test: no first-run pages, no updates or reports, no checks of the
# network for a login page. (Firefox adds its own recommended settings for automation.)
FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "app.update.disabledForTesting": True,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "network.captive-portal-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
}


class Firefox:
    """Headless Firefox with its own profile, its viewport `width` x `height` CSS pixels, driven
    over WebDriver BiDi in its one tab."""

    def __init__(self, profile, width, height):
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in FIREFOX_PREFS.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.log = open(os.path.join(profile, "firefox.log"), "w")
        # Port 0: Firefox takes a free one and writes it into the profile.
        self.process = subprocess.Popen(
            ["firefox-esr", "--headless", "--no-remote", "--profile", profile, "--remote-debugging-port", "0",
             "about:blank"], stdout=self.log, stderr=subprocess.STDOUT)
        self.loop = asyncio.new_event_loop()
        self.socket = None
        self.last_id = 0
        try:
            server = os.path.join(profile, "WebDriverBiDiServer.json")

            def listening():
                if self.process.poll() is not None:
                    raise RuntimeError("firefox-esr ended with %d; see %s" % (self.process.returncode, self.log.name))
                try:
                    with open(server) as f:
                        return json.load(f)["ws_port"]
                except (OSError, ValueError):  # not written yet, or not whole
                    return None

            port = wait_until(listening, "Firefox's WebDriver BiDi port")

            async def connect():  # in the loop: the connection takes the loop it is made in
                return await websockets.connect("ws://127.0.0.1:%d/session" % port, max_size=None)

            self.socket = self.run(connect())
            self.command("session.new", {"capabilities": {}})
            # The tab a headless Firefox opens at its start never has the focus (document.hasFocus()
            # stays false, and the game takes no mouse button without it); a tab opened over BiDi
            # has it, as a player's window has.
            first = self.command("browsingContext.getTree", {})["contexts"][0]["context"]
            self.context = self.command("browsingContext.create", {"type": "tab", "background": False})["context"]
            self.command("browsingContext.close", {"context": first})
            self.set_window_size(width, height)
        except BaseException:
            self.quit()
            raise

    def run(self, coroutine):
        return self.loop.run_until_complete(asyncio.wait_for(coroutine, COMMAND_TIMEOUT))

    def command(self, method, params):
        """Sends a command and returns its result; events are not asked for, so every message
        back is an answer."""
        self.last_id += 1
        self.run(self.socket.send(json.dumps({"id": self.last_id, "method": method, "params": params})))
        while True:
            answer = json.loads(self.run(self.socket.recv()))
            if answer.get("id") == self.last_id:
                break
        if answer.get("type") != "success":
            raise BiDiError("%s: %s: %s" % (method, answer.get("error"), answer.get("message")))
        return answer["result"]

    def quit(self):
        if self.socket:
            try:
                self.command("browser.close", {})
            except Exception:
                pass  # it is going anyway
            self.run(self.socket.close())
            self.socket = None
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.loop.close()
        self.log.close()

    # The part of selenium's driver the tests use.

    def get(self, url):
        self.command("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def refresh(self):
        self.command("browsingContext.reload", {"context": self.context, "wait": "complete"})

    def set_script_timeout(self, seconds):
        pass  # every command waits up to COMMAND_TIMEOUT

    def set_window_size(self, width, height):
        self.command("browsingContext.setViewport",
                     {"context": self.context, "viewport": {"width": width, "height": height}})

    def get_screenshot_as_png(self):
        return base64.b64decode(self.command("browsingContext.captureScreenshot", {"context": self.context})["data"])

    def find_element(self, by, value):
        assert by == "id", by
        element = self.execute_script("return document.getElementById(arguments[0])", value)
        if element is None:
            raise BiDiError("no element with id " + value)
        return element

    def execute_script(self, script, *args):
        return self.call("function() {\n" + script + "\n}", args, False)

    def execute_async_script(self, script, *args):
        """As selenium's: the script is given a last argument to call with its result."""
        return self.call("function() {\n"
                         "    var args = Array.prototype.slice.call(arguments);\n"
                         "    return new Promise(function(resolve) {\n"
                         "        args.push(resolve);\n"
                         "        (function() {\n" + script + "\n}).apply(null, args);\n"
                         "    });\n"
                         "}", args, True)

    def perform_actions(self, actions):
        self.command("input.performActions", {"context": self.context, "actions": actions})

    def call(self, function, args, wait):
        result = self.command("script.callFunction", {
            "functionDeclaration": function, "arguments": [self.local_value(a) for a in args],
            "awaitPromise": wait, "target": {"context": self.context}, "resultOwnership": "none"})
        if result["type"] == "exception":
            raise BiDiError("script: " + result["exceptionDetails"]["text"])
        return self.python_value(result["result"])

    def local_value(self, value):
        if isinstance(value, Element):
            return {"sharedId": value.shared_id}
        if value is None:
            return {"type": "null"}
        if isinstance(value, bool):
            return {"type": "boolean", "value": value}
        if isinstance(value, (int, float)):
            return {"type": "number", "value": value}
        if isinstance(value, str):
            return {"type": "string", "value": value}
        if isinstance(value, (list, tuple)):
            return {"type": "array", "value": [self.local_value(v) for v in value]}
        if isinstance(value, dict):
            return {"type": "object", "value": [[k, self.local_value(v)] for k, v in value.items()]}
        raise TypeError("no script value for %r" % (value,))

    def python_value(self, remote):
        kind, value = remote["type"], remote.get("value")
        if kind in ("string", "boolean"):
            return value
        if kind == "number":
            special = {"NaN": math.nan, "-0": -0.0, "Infinity": math.inf, "-Infinity": -math.inf}
            return special.get(value, value) if isinstance(value, str) else value
        if kind == "array":
            return [self.python_value(v) for v in value]
        if kind == "object":
            return {k if isinstance(k, str) else self.python_value(k): self.python_value(v) for k, v in value}
        if kind == "node":
            return Element(self, remote["sharedId"])
        return None  # undefined, null, and what has no Python value


class W3CActions:
    """perform_actions for a selenium driver: W3C input actions, as BiDi takes them too."""

    def perform_actions(self, actions):
        self.execute(Command.W3C_ACTIONS, {"actions": actions})


class Chromium(W3CActions, webdriver.Chrome):
    """Chromium through ChromeDriver (web_test.start_browser gives its options)."""


class WebKit(W3CActions, webdriver.Remote):
    """WebKitGTK's MiniBrowser through WebKitWebDriver, in an Xvfb of its own with openbox, its
    window `width` x `height`."""

    def __init__(self, width, height):
        self.display = self.window_manager = self.driver = None
        self.folder = tempfile.mkdtemp(prefix="morvaltrek-webkit-")
        try:
            # The screen holds the largest window the tests open, with room for its frame.
            self.display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "2560x1600x24", "-nolisten",
                                             "tcp"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            number = self.display.stdout.readline().decode().strip()
            if not number:
                raise RuntimeError("Xvfb did not start")
            env = dict(os.environ, DISPLAY=":" + number)
            self.x_display = env["DISPLAY"]
            # In its compositing mode WebKitGTK 2.50.6 draws with Skia on the GPU, here Mesa's
            # llvmpipe; on a busy machine its web process then now and then stops on a bounds
            # check in Skia's cache of GPU resources (a trap in libwebkit2gtk in `dmesg`), also
            # with Skia painting on the CPU. Without that mode it paints the page on the CPU into
            # one picture, as players set it where their GPU's drivers fail; the canvas, which
            # the tests read, holds the game's pixels either way.
            env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
            # Without a window manager no window of the display has the focus, and the page
            # never has it (document.hasFocus() stays false): the game then takes no mouse button.
            # Openbox gives it to the browser's window, as a player's desktop does. Its --startup
            # command runs once it has started.
            started = os.path.join(self.folder, "openbox-started")
            self.window_manager = subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + started],
                                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(lambda: os.path.exists(started), "openbox")
            self.port = free_port()
            self.driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port], env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(self.driver_listens, "WebKitWebDriver")
            options = WebKitGTKOptions()
            options.binary_location = minibrowser()
            options.add_argument("--automation")
            with warnings.catch_warnings():
                # selenium's own default capabilities for WebKitGTK name a "platform", and it
                # warns of them itself.
                warnings.filterwarnings("ignore", "platform is not a w3c capability")
                super().__init__(command_executor="http://127.0.0.1:%d" % self.port, options=options)
            self.set_window_size(width, height)
        except BaseException:
            self.stop_processes()
            raise

    def get_screenshot_as_png(self):
        """The page as the screen shows it: the web view's pixels read from this browser's own
        display. WebKitGTK's own screenshot command waits for the page to be drawn again, which a
        page at rest never is without compositing."""
        clients = subprocess.run(["xprop", "-display", self.x_display, "-root", "_NET_CLIENT_LIST"],
                                 capture_output=True, text=True, check=True).stdout
        window = re.findall(r"0x[0-9a-f]+", clients)
        if len(window) != 1:
            raise RuntimeError("not one browser window on the screen: " + clients)
        info = subprocess.run(["xwininfo", "-display", self.x_display, "-id", window[0]],
                              capture_output=True, text=True, check=True).stdout
        left, top, width, height = (int(re.search(field + r":\s*(-?\d+)", info).group(1)) for field in
                                    ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        # The MiniBrowser's web view fills its window below the toolbar.
        inner_width, inner_height = self.execute_script("return [innerWidth, innerHeight]")
        x, y = left + width - inner_width, top + height - inner_height

        def grab():
            return ImageGrab.grab(bbox=(x, y, x + inner_width, y + inner_height), xdisplay=self.x_display)

        # The browser puts what the page has drawn on the screen a little later, on its own: the
        # screen is taken once it holds still, as the tests take it of a page at rest.
        seen = [grab()]

        def still():  # asked every 0.1 s
            seen.append(grab())
            return seen.pop(0).tobytes() == seen[0].tobytes()

        wait_until(still, "the browser's screen to hold still", COMMAND_TIMEOUT)
        shot = seen[0]
        png = io.BytesIO()
        shot.save(png, "PNG")
        return png.getvalue()

    def driver_listens(self):
        if self.driver.poll() is not None:
            raise RuntimeError("WebKitWebDriver ended with %d" % self.driver.returncode)
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", self.port)) == 0

    def quit(self):
        try:
            super().quit()
        finally:
            self.stop_processes()

    def stop_processes(self):
        for process in (self.driver, self.window_manager, self.display):
            if process:
                process.kill()
                process.wait()
                if process.stdout:
                    process.stdout.close()
        self.driver = self.window_manager = self.display = None
        shutil.rmtree(self.folder, ignore_errors=True)


def minibrowser():
    """WebKitGTK's MiniBrowser, in the folder of the API version Debian builds."""
    found = sorted(glob.glob("/usr/lib/*/webkit2gtk-*/MiniBrowser"))
    if not found:
        raise RuntimeError("no MiniBrowser: install webkit2gtk-driver (scripts/setup.sh web-test)")
    return found[-1]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
