#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The site folder (scripts/build-web's build/web/site), served over HTTP
from this machine as a phone would reach it, in a browser engine
(browser.py, as QUENDAVIR_BROWSER says: Chromium, Firefox ESR, WebKitGTK,
the engine of the phones' Safari): the page
installs (manifest, icons, service worker), works offline after the first
visit, asks for nothing but its own files, and a new build replaces what an
older one kept. And the folder itself: the same page as the single file with
only the head links added, a manifest whose icons exist at their sizes,
SHA256SUMS that holds for every file.

QUENDAVIR_WEB_PAGE names the single-file page (build/web/quendavir.html by
default); the site is the folder `site` beside it."""
import functools
import hashlib
import http.server
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path
from urllib.parse import urljoin

from selenium.webdriver.common.by import By

import browser

ROOT = Path(__file__).resolve().parents[2]
PAGE = Path(os.environ.get("QUENDAVIR_WEB_PAGE", ROOT / "build/web/quendavir.html")).resolve()
SITE = PAGE.parent / "site"
# What index.html holds more than the single file (web/assemble_site.py).
HEAD_LINKS = ('<link rel="manifest" href="manifest.webmanifest">\n'
              '<link rel="icon" type="image/png" href="icon-192.png">\n'
              '<link rel="apple-touch-icon" href="icon-192.png">\n')


def png_size(path):
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path.name} is no PNG")
    return struct.unpack(">II", data[16:24])


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class RedirectingHandler(QuietHandler):
    """As many hosts serve a site: /index.html sent on to the folder's address."""

    def do_GET(self):
        if self.path.split("?")[0].endswith("/index.html"):
            self.send_response(301)
            self.send_header("Location", self.path.replace("index.html", "", 1))
            self.end_headers()
            return
        super().do_GET()


class Server:
    """A static server for `folder` on a free port of 127.0.0.1, as any web
    server would serve the site; stop() cuts it off."""

    def __init__(self, folder, handler=QuietHandler):
        handler = functools.partial(handler, directory=str(folder))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None


class SiteFolderTest(unittest.TestCase):
    def test_index_is_the_single_file_page_with_its_head_links(self):
        index = (SITE / "index.html").read_bytes()
        single = PAGE.read_bytes()
        self.assertEqual(index.count(HEAD_LINKS.encode()), 1)
        self.assertEqual(index.replace(HEAD_LINKS.encode(), b""), single)
        self.assertLess(index.index(HEAD_LINKS.encode()), index.index(b"</head>"))
        self.assertFalse(b"<link" in single, "the file opened from disk links nothing")

    def test_manifest_names_icons_that_exist_at_their_sizes(self):
        manifest = json.loads((SITE / "manifest.webmanifest").read_text(encoding="utf-8"))
        self.assertEqual(manifest["name"], "quendavir")
        self.assertEqual(manifest["display"], "standalone")
        self.assertEqual(manifest["start_url"], "./")
        sizes = set()
        for icon in manifest["icons"]:
            with self.subTest(icon=icon["src"]):
                self.assertEqual(icon["type"], "image/png")
                width, height = png_size(SITE / icon["src"])
                self.assertEqual(icon["sizes"], f"{width}x{height}")
                sizes.add(width)
        self.assertTrue({192, 512} <= sizes, "a home screen and a splash screen need 192 and 512 pixels")

    def test_sha256sums_holds_for_every_file_of_the_folder(self):
        done = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=SITE, capture_output=True,
                              text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        listed = {line.split("  ", 1)[1] for line in (SITE / "SHA256SUMS").read_text().splitlines()}
        self.assertEqual(listed | {"SHA256SUMS"}, {p.name for p in SITE.iterdir()})


class SiteInBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver = browser.start()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        # A copy of the folder per test, served afresh, in a fresh origin (a
        # new port): no test finds what another kept.
        self.folder = tempfile.TemporaryDirectory(prefix="quendavir-site-")
        self.site = Path(self.folder.name) / "site"
        shutil.copytree(SITE, self.site)
        self.server = Server(self.site)
        self.addCleanup(self.folder.cleanup)
        self.addCleanup(self.server.stop)
        self.addCleanup(self.online)
        browser.requested_urls(self.driver)
        browser.console_errors(self.driver)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def offline(self):
        """The network cut off: the server is stopped; Chromium is set
        offline as well (DevTools), which the other drivers cannot do."""
        self.server.stop()
        if browser.ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Network.enable", {})
            self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def online(self):
        if browser.ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def open(self, url):
        self.driver.get(url)
        self.wait_until_ready()

    def wait_until_ready(self):
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.ready") in ("true", "failed"),
                                         30))
        self.assertEqual(self.js("return document.body.dataset.ready"), "true", "the page did not start")

    def wait_until_controlled(self):
        """Waits until the service worker serves this page, its files kept."""
        self.assertTrue(browser.wait_for(lambda: self.js("return navigator.serviceWorker.controller !== null"), 60),
                        "no service worker came to serve the page")

    def kept(self):
        """The caches' names and, for each, the paths it holds."""
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const kept = {};
              for (const name of await caches.keys())
                kept[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname).sort();
              return kept;
            })().then(done, (e) => done(String(e)));""")

    def run_page(self, mode, text, password):
        """Sets the boxes, presses the button, waits for the run; returns the result box."""
        self.js("txtEnc.value = arguments[0]; txtPass.value = arguments[1]; txtDec.value = '';", text, password)
        self.driver.find_element(By.ID, f"Option1_{mode}").click()
        self.driver.find_element(By.ID, "cmdGo").click()
        self.assertTrue(browser.wait_for(lambda: self.js("return txtDec.value !== ''"), 120), "the run gave nothing")
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.running !== 'true'"), 10))
        return self.js("return txtDec.value")

    def round_trip(self, text, password):
        encoded = self.run_page(0, text, password)
        self.assertNotEqual(encoded, text)
        return self.run_page(1, encoded, password)

    def assert_no_console_error(self):
        errors = browser.console_errors(self.driver)
        if errors is not None:  # None: WebKit's driver shows no console
            self.assertEqual(errors, [])

    def page_sha256(self):
        return hashlib.sha256((self.site / "index.html").read_bytes()).hexdigest()

    def test_works_offline_after_the_first_visit(self):
        self.open(self.server.url)
        self.wait_until_controlled()
        cache = f"quendavir {self.server.url} {self.page_sha256()}"
        folder = ["/", "/icon-192.png", "/icon-512.png", "/index.html", "/manifest.webmanifest"]
        self.assertEqual(self.kept(), {cache: folder})
        # Nothing asked of a network but the site's own files. (Chromium's log
        # holds the browser's own pages too, chrome: and the like, which go
        # nowhere; the service worker's own fetches may be in it, or not.)
        urls = browser.requested_urls(self.driver)
        if urls is not None:  # None: WebKit's driver tells nothing of the network
            urls = [u for u in urls if u.startswith(("http:", "https:", "ws:", "wss:"))]
            self.assertIn(self.server.url, urls)
            self.assertLessEqual({u.removeprefix(self.server.url) for u in urls},
                                 {"", "index.html", "manifest.webmanifest", "icon-192.png", "icon-512.png",
                                  "service-worker.js"})
        self.assert_no_console_error()

        self.offline()
        self.driver.refresh()
        self.wait_until_ready()
        self.assertEqual(self.round_trip("Offline, on a phone: ça marche.", "home-screen"),
                         "Offline, on a phone: ça marche.")
        # The same page under a query, and the module without SIMD it names, from the cache too.
        self.open(self.server.url + "?module=portable")
        self.assertEqual(self.js("return document.body.dataset.module"), "portable")
        self.assertEqual(self.round_trip("x", "pw"), "x")
        self.open(self.server.url + "index.html")
        self.assert_no_console_error()
        # A file the site does not have is not made up: the worker asks the network, which is gone.
        self.assertEqual(self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('not-in-the-site.txt').then((r) => done('answered ' + r.status), (e) => done(e.name));"""),
                         "TypeError")

    def test_works_offline_from_a_server_that_redirects_index_html(self):
        # What the worker keeps for index.html came by a redirect; a browser
        # refuses a redirected answer to a page's load unless it is kept as a
        # plain one.
        self.server.stop()
        self.server = Server(self.site, RedirectingHandler)
        self.addCleanup(self.server.stop)
        self.open(self.server.url + "index.html")
        self.assertEqual(self.driver.current_url, self.server.url)
        self.wait_until_controlled()
        self.offline()
        for address in ["", "index.html"]:
            with self.subTest(address=address):
                self.open(self.server.url + address)
                self.assertEqual(self.round_trip("Redirected once, kept as it is.", "r"),
                                 "Redirected once, kept as it is.")

    def test_a_new_build_replaces_what_the_older_kept(self):
        self.open(self.server.url)
        self.wait_until_controlled()
        old = self.page_sha256()
        # A new build served where the old one was: the page changed by a comment.
        newer = Path(self.folder.name) / "newer.html"
        newer.write_bytes(PAGE.read_bytes().replace(b"</body>", b"<!-- a later build -->\n</body>", 1))
        subprocess.run(["python3", ROOT / "web/assemble_site.py", "--page", newer, "--icon",
                        ROOT / "app/icons/quendavir.svg", "--out", self.site], check=True)
        self.assertNotEqual(self.page_sha256(), old)
        cache = f"quendavir {self.server.url} {self.page_sha256()}"
        # The browser looks for a new worker on each visit; the new one takes
        # over and drops the old cache.
        self.open(self.server.url)
        self.assertTrue(browser.wait_for(lambda: list(self.kept()) == [cache], 60), self.kept())
        self.offline()
        self.open(self.server.url)
        self.assertIn("<!-- a later build -->", self.js("return document.documentElement.outerHTML"))

    def test_the_browser_can_install_it(self):
        browser.skip_if_listed(self)
        self.open(self.server.url)
        self.wait_until_controlled()
        manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest["url"], urljoin(self.server.url, "manifest.webmanifest"))
        self.assertEqual(manifest["errors"], [])
        # Chromium's own checks: a manifest it parsed, icons it could fetch
        # under the page's policy, a service worker, a secure origin.
        self.assertEqual(self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"], [])
        self.assert_no_console_error()


if __name__ == "__main__":
    unittest.main(verbosity=2)
