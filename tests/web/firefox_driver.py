# SPDX-License-Identifier: GPL-3.0-or-later
"""Firefox ESR with the part of selenium's WebDriver interface the page's
tests use, so that the same test drives Chromium, WebKitGTK and Firefox.
Debian has no geckodriver; Firefox speaks WebDriver BiDi itself, and
firefox_bridge.mjs drives it through puppeteer-core under node. This side
sends one request a line and waits for its answer."""
import json
import os
import subprocess
from pathlib import Path

from selenium.common.exceptions import (JavascriptException, StaleElementReferenceException, TimeoutException,
                                        WebDriverException)
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

BRIDGE = Path(__file__).with_name("firefox_bridge.mjs")

# Selenium's special keys as the names puppeteer presses; modifiers stay down
# until the end of send_keys, or until Keys.NULL, as in WebDriver.
KEY_NAMES = {Keys.TAB: "Tab", Keys.ENTER: "Enter", Keys.RETURN: "Enter", Keys.ESCAPE: "Escape",
             Keys.BACKSPACE: "Backspace", Keys.DELETE: "Delete", Keys.SPACE: " ", Keys.LEFT: "ArrowLeft",
             Keys.RIGHT: "ArrowRight", Keys.UP: "ArrowUp", Keys.DOWN: "ArrowDown", Keys.HOME: "Home",
             Keys.END: "End", Keys.PAGE_UP: "PageUp", Keys.PAGE_DOWN: "PageDown", Keys.INSERT: "Insert",
             **{getattr(Keys, f"F{n}"): f"F{n}" for n in range(1, 13)}}
MODIFIERS = {Keys.SHIFT: "Shift", Keys.CONTROL: "Control", Keys.ALT: "Alt", Keys.META: "Meta"}


def key_actions(*values):
    """send_keys' values as the bridge's key actions."""
    actions, held, text = [], [], ""

    def flush():
        nonlocal text
        if text:
            # With a modifier down each character is a key press (Alt+Shift+E),
            # without one it is typed text.
            actions.extend({"press": c} for c in text) if held else actions.append({"text": text})
            text = ""

    for c in "".join(str(v) for v in values):
        if c in MODIFIERS:
            flush()
            if MODIFIERS[c] not in held:
                held.append(MODIFIERS[c])
                actions.append({"down": MODIFIERS[c]})
        elif c == Keys.NULL:
            flush()
            actions.extend({"up": m} for m in reversed(held))
            held.clear()
        elif c in KEY_NAMES:
            flush()
            actions.append({"press": KEY_NAMES[c]})
        else:
            text += c
    flush()
    actions.extend({"up": m} for m in reversed(held))
    return actions


class FirefoxElement:
    def __init__(self, driver, number):
        self._driver, self._number = driver, number

    def _ask(self, op, **args):
        return self._driver._ask(op, element=self._number, **args)

    def __eq__(self, other):
        return isinstance(other, FirefoxElement) and self._driver.execute_script(
            "return arguments[0] === arguments[1]", self, other)

    def __hash__(self):
        return self._number

    @property
    def id(self):
        return self._number

    def click(self):
        self._ask("click")

    def send_keys(self, *values):
        self._ask("sendKeys", actions=key_actions(*values))

    def clear(self):
        self._ask("clear")

    @property
    def text(self):
        return self._ask("text")

    @property
    def tag_name(self):
        return self._ask("tagName")

    @property
    def accessible_name(self):
        return self._ask("accessibleName")

    @property
    def rect(self):
        return self._ask("rect")

    @property
    def size(self):
        rect = self.rect
        return {"width": rect["width"], "height": rect["height"]}

    @property
    def location(self):
        rect = self.rect
        return {"x": rect["x"], "y": rect["y"]}

    def get_attribute(self, name):
        return self._ask("attribute", name=name)

    def get_dom_attribute(self, name):
        return self._ask("domAttribute", name=name)

    def get_property(self, name):
        return self._ask("property", name=name)

    def is_displayed(self):
        return self._ask("displayed")

    def is_enabled(self):
        return self._ask("enabled")

    def is_selected(self):
        return self._ask("selected")


class _SwitchTo:
    def __init__(self, driver):
        self._driver = driver

    @property
    def active_element(self):
        return FirefoxElement(self._driver, self._driver._ask("active"))


class FirefoxDriver:
    """One Firefox, one page; quit() ends both."""

    def __init__(self, drivers_folder, width, height, downloads=None):
        env = dict(os.environ, QUENDAVIR_WEB_DRIVERS=str(drivers_folder))
        if downloads:
            env["QUENDAVIR_DOWNLOADS"] = str(downloads)
        self._process = subprocess.Popen(["node", str(BRIDGE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         env=env, text=True, encoding="utf-8")
        self._next = 0
        self._script_timeout = 30.0
        self.switch_to = _SwitchTo(self)
        self.name = "firefox"
        self.set_window_size(width, height)
        self.browser_version = self._ask("version")

    def _ask(self, op, **args):
        self._next += 1
        request = dict(args, id=self._next, op=op)
        self._process.stdin.write(json.dumps(request) + "\n")
        self._process.stdin.flush()
        while True:
            line = self._process.stdout.readline()
            if not line:
                raise WebDriverException(f"the Firefox bridge ended (exit status {self._process.wait()})")
            try:
                answer = json.loads(line)
            except ValueError:
                continue  # not an answer: something a library printed
            if answer.get("id") == self._next:
                break
        if "error" in answer:
            kind, message = answer["error"]["kind"], answer["error"]["message"]
            raise {"timeout": TimeoutException, "stale": StaleElementReferenceException}.get(
                kind, JavascriptException if op == "execute" else WebDriverException)(message)
        return answer["value"]

    def _arguments(self, args):
        return [{"element": a._number} if isinstance(a, FirefoxElement) else a for a in args]

    def _result(self, value):
        if isinstance(value, dict) and set(value) == {"element"}:
            return FirefoxElement(self, value["element"])
        if isinstance(value, list):
            return [self._result(v) for v in value]
        return value

    def get(self, url):
        self._ask("get", url=url)

    def refresh(self):
        self._ask("refresh")

    def back(self):
        self._ask("back")

    @property
    def current_url(self):
        return self._ask("url")

    @property
    def title(self):
        return self._ask("title")

    def execute_script(self, script, *args):
        return self._result(self._ask("execute", script=script, args=self._arguments(args), asynchronous=False,
                                      timeout=self._script_timeout * 1000))

    def execute_async_script(self, script, *args):
        return self._result(self._ask("execute", script=script, args=self._arguments(args), asynchronous=True,
                                      timeout=self._script_timeout * 1000))

    def set_script_timeout(self, seconds):
        self._script_timeout = seconds

    def find_element(self, by, value):
        found = self.find_elements(by, value)
        if not found:
            raise WebDriverException(f"no element with {by} {value!r}")
        return found[0]

    def find_elements(self, by, value):
        if by == By.ID:
            numbers = self._ask("find", by="id", value=value)
        elif by == By.CSS_SELECTOR:
            numbers = self._ask("find", by="css selector", value=value)
        else:
            raise WebDriverException(f"finding elements by {by} is not supported in Firefox here")
        return [FirefoxElement(self, n) for n in numbers]

    def set_window_size(self, width, height):
        # The page's viewport: a headless Firefox has no window frame to leave out.
        self._ask("viewport", width=width, height=height)

    def save_screenshot(self, path):
        self._ask("screenshot", path=str(path))
        return True

    def run_before_each_load(self, source):
        return self._ask("beforeLoad", source=source)

    def undo_before_each_load(self, identifier):
        self._ask("undoBeforeLoad", identifier=identifier)

    def console_entries(self):
        return self._ask("console")

    def requested_urls(self):
        return self._ask("requests")

    def quit(self):
        if self._process.poll() is None:
            try:
                self._ask("quit")
            except WebDriverException:
                pass
            self._process.stdin.close()
            try:
                self._process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
