# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser the page's tests run in, chosen by QUENDAVIR_BROWSER:
chromium (the default), firefox or webkit. Each start() gives an object
with selenium's WebDriver interface, so that one test drives all three:

- chromium: Debian's Chromium, headless, through chromedriver, with the
  performance log on so that a test can list every request the page made;
- firefox: Debian's Firefox ESR, headless, over WebDriver BiDi through
  puppeteer-core (firefox_driver.py; Debian has no geckodriver);
- webkit: Debian's WebKitGTK through WebKitWebDriver and its MiniBrowser,
  on an X display of its own (Xvfb), as it has no headless mode.

Each starts with a fresh profile (Chromium's with nothing that reaches for
the network, Firefox's with puppeteer's preferences to that end). A test
that an engine's driver cannot run, or that fails there for a reason seen
and not yet mended, is listed in SKIPS with that reason and skipped in that
engine alone."""
import json
import os
import subprocess
import sys
import tempfile
import time
import warnings
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = Path(__file__).resolve().parents[2]
ENGINE = os.environ.get("QUENDAVIR_BROWSER", "chromium")
ENGINES = ("chromium", "firefox", "webkit")

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WEBKIT_DRIVER = "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
# Where scripts/test-web installed puppeteer-core (tests/web/package.json).
WEB_DRIVERS = Path(os.environ.get("QUENDAVIR_WEB_DRIVERS", ROOT / "build/web-drivers"))

# The site's (site_test.py): only Chromium's DevTools say whether a page can
# be installed and why not (Page.getInstallabilityErrors).
INSTALL_CHECK_IN_CHROMIUM_ALONE = "no driver but Chromium's tells whether the browser could install the page"

# Test name -> why it is skipped in the engine.
SKIPS = {
    "chromium": {},
    "firefox": {
        "test_the_browser_can_install_it": INSTALL_CHECK_IN_CHROMIUM_ALONE,
        "test_a_long_decode_leaves_the_page_answering_and_cancel_ends_it":
            "Firefox 153 holds the page's main thread for the whole of the first decode of a 3-million-character "
            "text once the progress area shows (an interval timer in the page stood still 1.9 to 3.5 s, until the "
            "decode's answer came; later decodes in the same page did not stall): the test then sees the progress "
            "only when the decode has ended. Seen on an Intel Xeon (family 6 model 167); on an AMD EPYC (family 25 "
            "model 17) the test passed 8 times of 8. Not mended in the page yet.",
    },
    "webkit": {
        "test_the_browser_can_install_it": INSTALL_CHECK_IN_CHROMIUM_ALONE,
        "test_cancel_ends_a_run_whose_search_workers_never_start":
            "WebKitWebDriver cannot run a script before the page's own, which this test needs to stand in for "
            "the workers.",
        "test_the_browsers_languages_choose_the_pages":
            "WebKitWebDriver cannot run a script before the page's own, which this test needs to stand in for "
            "the browser's languages.",
    },
}


def skip_if_listed(test):
    """Skips `test` (a unittest.TestCase) in an engine SKIPS lists it for."""
    reason = SKIPS[ENGINE].get(test._testMethodName)
    if reason:
        test.skipTest(f"{ENGINE}: {reason}")


def start(width=1000, height=1200):
    if ENGINE not in ENGINES:
        raise SystemExit(f"QUENDAVIR_BROWSER={ENGINE}: not one of {', '.join(ENGINES)}")
    driver = {"chromium": _start_chromium, "firefox": _start_firefox, "webkit": _start_webkit}[ENGINE](width, height)
    print(f"The page's tests in {version(driver)}", file=sys.stderr)
    return driver


def version(driver):
    if ENGINE == "firefox":
        name, _, number = driver.browser_version.partition("/")
        return f"Firefox {number}"
    number = driver.capabilities.get("browserVersion", "?")
    return {"chromium": f"Chromium {number}", "webkit": f"WebKitGTK {number}"}[ENGINE]


def _start_chromium(width, height):
    profile = tempfile.TemporaryDirectory(prefix="quendavir-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--disable-extensions", f"--user-data-dir={profile.name}",
                     f"--window-size={width},{height}"]:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.quendavir_profile = profile  # removed with the driver object
    driver.quendavir_downloads = tempfile.TemporaryDirectory(prefix="quendavir-downloads-")
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": driver.quendavir_downloads.name})
    return driver


def _start_firefox(width, height):
    import firefox_driver

    if not (WEB_DRIVERS / "node_modules/puppeteer-core").is_dir():
        raise SystemExit(f"puppeteer-core is not in {WEB_DRIVERS}: scripts/test-web installs it")
    downloads = tempfile.TemporaryDirectory(prefix="quendavir-downloads-")
    driver = firefox_driver.FirefoxDriver(WEB_DRIVERS, width, height, downloads.name)
    driver.quendavir_downloads = downloads
    return driver


class _Xvfb:
    """An X display of our own for MiniBrowser: the first free number from
    QUENDAVIR_WEBKIT_DISPLAY (90 by default), ended with stop()."""

    def __init__(self):
        number = int(os.environ.get("QUENDAVIR_WEBKIT_DISPLAY", "90"))
        while Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
            number += 1
        self.process = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1400x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.display = f":{number}"
        if not wait_for(lambda: Path(f"/tmp/.X11-unix/X{number}").exists() or self.process.poll() is not None):
            raise RuntimeError(f"Xvfb did not start on {self.display}")
        if self.process.poll() is not None:
            raise RuntimeError(f"Xvfb ended at once on {self.display}")

    def stop(self):
        self.process.terminate()
        self.process.wait()


class _WebKitGTK(webdriver.WebKitGTK):
    """WebKitWebDriver with its display, gone with quit()."""

    def quit(self):
        try:
            super().quit()
        finally:
            self.quendavir_display.stop()


def _start_webkit(width, height):
    display = _Xvfb()
    options = webdriver.WebKitGTKOptions()
    options.binary_location = MINIBROWSER
    # The page's script may read the clipboard back without the paste menu
    # WebKit shows a user: the copy test reads what Copy put there.
    for argument in ["--automation", "--javascript-can-access-clipboard=true"]:
        options.add_argument(argument)
    os.environ["DISPLAY"] = display.display  # WebKitWebDriver starts MiniBrowser with the environment it has
    # MiniBrowser saves a download, without asking, into the user's download
    # folder as GLib finds it (user-dirs.dirs), else into the home folder:
    # a configuration folder of its own names a folder of the test's.
    config = tempfile.TemporaryDirectory(prefix="quendavir-webkit-config-")
    downloads = Path(config.name) / "downloads"
    downloads.mkdir()
    (Path(config.name) / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{downloads}"\n', encoding="utf-8")
    os.environ["XDG_CONFIG_HOME"] = config.name
    try:
        with warnings.catch_warnings():  # selenium 4.8's own use of what it deprecates
            warnings.simplefilter("ignore", DeprecationWarning)
            driver = _WebKitGTK(executable_path=WEBKIT_DRIVER, options=options)
    except BaseException:
        display.stop()
        raise
    driver.quendavir_display = display
    driver.quendavir_config = config  # removed with the driver object
    driver.quendavir_downloads_folder = downloads
    driver.set_window_size(width, height)
    return driver


# Whether requested_urls() lists file: and blob: loads too: Chromium's
# performance log does; Firefox's BiDi network events come only for requests
# that go over a network (http, https, ws), which are the ones that matter.
LISTS_LOCAL_LOADS = ENGINE == "chromium"


def narrow_view(driver, width, height):
    """Shows the page now open at `width` by `height` CSS pixels: in the
    window itself where it can be that narrow; else (WebKitGTK's MiniBrowser
    does not go below about 447 pixels) in an iframe of that size, the page
    opened anew there and the driver switched into it until the next get()."""
    driver.set_window_size(width, height)
    if driver.execute_script("return innerWidth") <= width:
        return
    url = driver.current_url
    folder = tempfile.TemporaryDirectory(prefix="quendavir-narrow-")
    driver.quendavir_narrow = folder  # removed with the next narrow view, or the driver
    wrapper = Path(folder.name) / "narrow.html"
    wrapper.write_text(f'<!DOCTYPE html><body style="margin:0"><iframe id="narrow" src="{url}" '
                       f'style="width:{width}px;height:{height}px;border:0"></iframe>', encoding="utf-8")
    driver.get(wrapper.as_uri())
    driver.switch_to.frame("narrow")


def requested_urls(driver):
    """Every URL the browser asked for since the last call (see
    LISTS_LOCAL_LOADS); None in WebKit, whose WebDriver tells nothing of the
    network."""
    if ENGINE == "firefox":
        return driver.requested_urls()
    if ENGINE == "webkit":
        return None
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def console_errors(driver):
    """The errors the page logged or threw since the last call; None in
    WebKit: WebKitWebDriver has no console log, and a MiniBrowser under
    automation writes none of the page's messages out (not even with
    --enable-write-console-messages-to-stdout, which works without it)."""
    if ENGINE == "chromium":
        return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    if ENGINE == "firefox":
        return [e["message"] for e in driver.console_entries() if e["level"] == "error"]
    return None


def allow_clipboard(driver):
    """Lets the page's script read the clipboard back without asking."""
    if ENGINE == "chromium":
        driver.execute_cdp_cmd("Browser.grantPermissions",
                               {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    # Firefox is started with its testing preference for that (firefox_bridge.mjs).


def downloads(driver):
    """The folder the browser saves a page's downloads into without asking."""
    if ENGINE == "webkit":
        return driver.quendavir_downloads_folder
    return Path(driver.quendavir_downloads.name)


def run_before_each_load(driver, source):
    """Runs the script `source` in every page opened from now on, before the
    page's own scripts; returns what undo_before_each_load() takes. WebDriver
    classic has no such command: a test that needs it is in SKIPS for WebKit."""
    if ENGINE == "chromium":
        return driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})
    if ENGINE == "firefox":
        return driver.run_before_each_load(source)
    raise NotImplementedError("WebKitWebDriver cannot run a script before the page's own")


def undo_before_each_load(driver, added):
    if ENGINE == "chromium":
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", added)
    else:
        driver.undo_before_each_load(added)


def wait_for(condition, timeout=10.0, interval=0.05):
    """Waits until condition() is true; returns its last value."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)
