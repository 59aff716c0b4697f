#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page in a browser engine through WebDriver, opened from disk
(browser.py: Chromium, Firefox ESR or WebKitGTK, as QUENDAVIR_BROWSER says):
round trips typed in, known-answer vectors byte for byte, a long text as
pieces and back, refusals, every language of the catalogues (its words,
its direction, nothing clipped at 360 and 1,200 pixels, the browser's
languages choosing), the questions (an empty password, pieces after a
failed search, the code page that holds the text), the front's words on
every control, cancel during a long search and during a long decode, a text
over the length limit, the copy button, files opened (chosen or dropped;
UTF-8, UTF-16, a code page's bytes) and results saved, keyboard use, a 360-pixel screen, no
network request; the module the page and its workers run, the main cases
again with the module without SIMD, the sentence a browser that cannot run
the page shows; and the page against quendavir-cli both ways.

QUENDAVIR_WEB_PAGE names the page (build/web/quendavir.html by default),
QUENDAVIR_CLI the tool (build/test/cli/quendavir-cli); QUENDAVIR_SHOTS, when
set, is a folder for screenshots."""
import base64
import functools
import http.server
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "po"))
import catalogue  # noqa: E402  (po/catalogue.py: the words each language should show)
PAGE = Path(os.environ.get("QUENDAVIR_WEB_PAGE", ROOT / "build/web/quendavir.html")).resolve()
CLI = Path(os.environ.get("QUENDAVIR_CLI", ROOT / "build/test/cli/quendavir-cli")).resolve()
SHOTS = os.environ.get("QUENDAVIR_SHOTS")
NOON = "ENCRYPT:\u02dc\x90\x1e\u00a7\u00dbo\u00d4\u00ecN\u00dd5\u2013\u0192h\x8d\u00ee"  # the README's example


def vectors(name):
    with open(ROOT / "tests/data" / name, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


def as_box(data):
    """A cipher text as a text area holds it, or None when it cannot (a lone CR
    or LF, a NUL)."""
    if "\0" in data or "\r" in data.replace("\r\n", "") or "\n" in data.replace("\r\n", ""):
        return None
    return data.replace("\r\n", "\n")


# 1,190 characters whose single search fails within the first 50,000
# counters (none below 100,000 passes), while its two pieces pass at 18,744
# and 134: with ?searchLimit=50000 the search really fails, in a second.
def may_fail_text():
    sentence = lambda n: ("A letter that goes on, with café and crème, line by line. " * 20)[:n]
    return sentence(780) + "\n" + sentence(409)


MAY_FAIL_PASSWORD = "pieces-7"


def long_letter(length=3000):
    lines, i = [], 0
    while sum(len(l) + 1 for l in lines) < length:
        lines.append(f"Line {i}: the letter goes on, with café, crème and naïve words {i * 7}.")
        i += 1
    return "\n".join(lines)[:length]


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver = browser.start()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        browser.skip_if_listed(self)
        self.driver.set_window_size(1000, 1200)
        self.open_page()

    QUERY = ""  # the address's query for every page the tests open (PortableModulePageTest's)

    def open_page(self, query=""):
        self.driver.get(PAGE.as_uri() + (query or self.QUERY))
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.ready === 'true'")),
                        "the page did not start")

    # ------------------------------------------------------------ helpers

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def el(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def set_box(self, element_id, text):
        self.js("document.getElementById(arguments[0]).value = arguments[1]", element_id, text)

    def value(self, element_id):
        return self.js("return document.getElementById(arguments[0]).value", element_id)

    def start_run(self, mode, text, password, code_page=None):
        """Sets the boxes and presses the button."""
        self.set_box("txtEnc", text)
        self.set_box("txtPass", password)
        if code_page is not None:
            self.js("codepage.value = arguments[0]", str(code_page))
        self.el(f"Option1_{mode}").click()
        self.el("cmdGo").click()

    def wait_for_the_run(self, timeout=120):
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.running !== 'true'"), timeout),
                        "the run did not end")
        return self.value("txtDec")

    def run_page(self, mode, text, password, code_page=None, timeout=120):
        """Sets the boxes, presses the button and waits for the run to end; returns the lower box."""
        self.set_box("txtDec", "")
        self.start_run(mode, text, password, code_page)
        if mode == 0 and password == "":
            self.assertTrue(browser.wait_for(lambda: self.js("return emptyPasswordQuestion.open")))
            self.el("emptyYes").click()
        return self.wait_for_the_run(timeout)

    def question(self, name, timeout=60):
        """The text of the question dialog `name`Question once it is open."""
        self.assertTrue(browser.wait_for(lambda: self.js(f"return {name}Question.open"), timeout), f"no {name} question")
        return self.el(f"{name}Text").text

    def answer(self, key):
        """Answers the open question from the keyboard, where the focus is."""
        self.driver.switch_to.active_element.send_keys(key)

    def message(self):
        """The message box's text, closed with OK; None when none is open."""
        if not self.js("return document.getElementById('message').open"):
            return None
        text = self.el("messageText").text
        self.el("messageOk").click()
        return text

    def cli(self, command, text, password, *options):
        env = dict(os.environ, QV_PASSWORD=password)
        done = subprocess.run([str(CLI), command, "--password-env", "QV_PASSWORD", *options], input=text.encode(),
                              capture_output=True, env=env, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        return done.stdout.decode()

    def open_file(self, data, name="letter.txt", drop=False):
        """Hands the page a file as the chooser of Open file gives it (drop:
        as a file dropped on the upper box) and waits until the page has read
        it; returns the note under the box. The File is made in the page: the
        object a chooser or a drop hands over, which every engine's driver can
        make (a real chooser: test_a_file_chosen_with_the_button_...)."""
        self.js("opened.textContent = ''")
        self.js("""const [base64, name, drop] = arguments;
                   const transfer = new DataTransfer();
                   transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
                   if (drop) {
                     for (const type of ['dragenter', 'dragover', 'drop'])
                       txtEnc.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
                   } else {
                     openFileInput.files = transfer.files;
                     openFileInput.dispatchEvent(new Event('change', { bubbles: true }));
                   }""", base64.b64encode(data).decode(), name, drop)
        return self.opened_note()

    def opened_note(self):
        self.assertTrue(browser.wait_for(lambda: self.js("return opened.textContent || message.open")),
                        "the file was not read")
        return self.js("return opened.textContent")

    def save_result(self):
        """Presses Save result; returns the name the page gave the file and
        its bytes: those of the file the browser saved (into
        browser.downloads()), which must be those of the Blob the page made.
        A save the page's Content-Security-Policy refused would fail here."""
        self.js("""if (!window.saves) {
                     window.saves = [];
                     window.violations = [];
                     const made = URL.createObjectURL;
                     URL.createObjectURL = (blob) => { saves.push({ blob }); return made.call(URL, blob); };
                     const click = HTMLAnchorElement.prototype.click;
                     HTMLAnchorElement.prototype.click = function () { saves.at(-1).name = this.download; return click.call(this); };
                     document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
                   }
                   saves.length = 0;""")
        self.el("save").click()
        name, made = self.driver.execute_async_script("""const done = arguments[arguments.length - 1];
            const saved = saves.at(-1);
            saved.blob.arrayBuffer().then((b) => done([saved.name, btoa(Array.from(new Uint8Array(b), (c) => String.fromCharCode(c)).join(''))]));""")
        made = base64.b64decode(made)
        self.assertEqual(self.js("return violations"), [], "the page's policy refused the save")
        folder = browser.downloads(self.driver)
        if folder is not None:
            written = folder / name
            # The browser writes a partial file first (.crdownload, .part), then names it.
            self.assertTrue(browser.wait_for(lambda: written.exists() and not [f for f in folder.iterdir() if f != written]
                                             and written.stat().st_size == len(made), 20),
                            f"no {name} saved: {list(folder.iterdir())}")
            self.assertEqual(written.read_bytes(), made)
            written.unlink()
        return name, made

    # ------------------------------------------------------------ tests

    def test_controls_have_the_windows_ids_and_labels(self):
        for element_id in ["txtEnc", "txtPass", "Option1_0", "Option1_1", "cmdGo", "txtDec", "lblHint",
                           "codepage", "progress", "cancel", "copy"]:
            self.assertTrue(self.driver.find_elements(By.ID, element_id), element_id)
        # Every control has an accessible name.
        unnamed = self.js("""
            return [...document.querySelectorAll('textarea, input, select, button')]
              .filter(c => !(c.labels && c.labels.length && c.labels[0].textContent.trim()) && !c.textContent.trim()
                           && !c.getAttribute('aria-label'))
              .map(c => c.id || c.outerHTML);""")
        self.assertEqual(unnamed, [])
        self.assertEqual(self.el("txtPass").get_attribute("type"), "password")
        self.assertEqual(self.el("txtPass").get_attribute("maxlength"), "30")
        # The front's words: the names a screen reader reads, and what each control does.
        names = {"txtEnc": "Text", "txtPass": "Password", "Option1_0": "Encode", "Option1_1": "Decode",
                 "cmdGo": "Encode", "codepage": "Code page", "txtDec": "Result", "copy": "Copy result",
                 "Frame1": "Mode", "openFile": "Open file", "save": "Save result"}
        for element_id, name in names.items():
            self.assertEqual(self.el(element_id).accessible_name, name, element_id)
        # The questions' answers (named by their text once a question shows).
        self.assertEqual(self.js("return [...document.querySelectorAll('dialog button')].map(b => b.textContent)"),
                         ["OK", "Yes", "No", "Yes", "No", "Yes", "No"])
        self.assertEqual(self.el("txtPassDescription").text, "At most 30 characters. Enter encodes or decodes")
        self.assertEqual(self.js("return txtPass.getAttribute('aria-describedby')"), "txtPassDescription")
        self.assertEqual(self.el("cmdGo").get_attribute("title"), "Encode this text")
        self.assertEqual(self.el("txtEnc").get_attribute("placeholder"), "Type or paste the text to encode")
        self.el("Option1_1").click()
        self.assertEqual(self.el("cmdGo").text, "Decode")
        self.assertEqual(self.el("cmdGo").get_attribute("title"), "Decode this text")
        self.assertEqual(self.el("txtEnc").get_attribute("placeholder"), "Paste the encoded text to decode")
        self.assertEqual(self.el("Option1_0").get_attribute("accesskey"), "e")
        self.assertEqual(self.js("return [...codepage.options].map(o => Number(o.value))"),
                         [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258])
        # Each code page named by what it writes, the front's names.
        self.assertEqual(self.js("return [...codepage.options].map(o => o.text)"),
                         ["874 Thai", "1250 Central European", "1251 Cyrillic", "1252 Western European", "1253 Greek",
                          "1254 Turkish", "1255 Hebrew", "1256 Arabic", "1257 Baltic", "1258 Vietnamese"])

    def mode_shown(self):
        """The chosen radio, the button's caption and title, the upper box's placeholder, and whether they answer."""
        return self.js("""return [Option1_1.checked ? 1 : 0, cmdGo.textContent, cmdGo.title, txtEnc.placeholder,
                                  cmdGo.disabled || Option1_0.disabled || Option1_1.disabled || codepage.disabled]""")

    def press_and_decode_noon(self):
        self.set_box("txtDec", "")
        self.set_box("txtEnc", NOON)
        self.set_box("txtPass", "lantern-42")
        self.el("cmdGo").click()
        return self.wait_for_the_run()

    def test_the_button_follows_the_mode_the_browser_gives_back(self):
        decode = [1, "Decode", "Decode this text", "Paste the encoded text to decode", False]
        # Back to the page: Chromium loads it anew and gives the radios back as
        # they were left, before the page's script starts.
        self.el("Option1_1").click()
        # Firefox opens no data: address at the top level; about:blank is anywhere.
        self.driver.get("about:blank")
        self.driver.back()
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.ready === 'true'")))
        if browser.ENGINE == "chromium":  # WebKit tells a page shown from its history as "navigate"
            self.assertEqual(self.js("return performance.getEntriesByType('navigation')[0].type"), "back_forward")
        self.assertEqual(self.mode_shown(), decode)
        self.assertEqual(self.press_and_decode_noon(), "Meet me at noon.")
        # Firefox gives them back once the page's script has run, and may give
        # back the disabled flags of a run under way too; so does any browser
        # that shows a page kept whole in its history. Done here by hand, as a
        # browser does it (no change event), then the page shown: the state
        # is read again from the controls.
        self.open_page()
        self.js("""Option1_1.checked = true;
                   for (const c of [cmdGo, Option1_0, Option1_1, codepage]) c.disabled = true;
                   window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }));""")
        self.assertEqual(self.mode_shown(), decode)
        self.assertEqual(self.press_and_decode_noon(), "Meet me at noon.")
        # A reload starts afresh in Chromium (Encode) and keeps the chosen
        # mode in Firefox (Decode): either way radio and button agree.
        self.driver.refresh()
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.ready === 'true'")))
        self.assertIn(self.mode_shown(),
                      [[0, "Encode", "Encode this text", "Type or paste the text to encode", False], decode])

    def test_a_page_left_during_a_search_comes_back_cancelled(self):
        # Leaving the page ends its workers; a browser that keeps the page
        # whole in its history and shows it again finds the run ended as
        # Cancel ends it: no message, the result as it was, every control
        # answering. The two events are sent as the browser sends them.
        self.set_box("txtDec", "kept")
        self.set_box("txtEnc", long_letter(6000))
        self.set_box("txtPass", "leave-me")
        self.el("cmdGo").click()
        self.assertTrue(browser.wait_for(lambda: self.el("progress").is_displayed(), 5))
        self.js("""window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
                   window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }));""")
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.running !== 'true'"), 5))
        self.assertIsNone(self.message())
        self.assertEqual(self.value("txtDec"), "kept")
        self.assertEqual(self.mode_shown(), [0, "Encode", "Encode this text", "Type or paste the text to encode", False])
        self.assertEqual(self.run_page(0, "Meet me at noon.", "lantern-42"), NOON)

    def test_round_trips_typed_into_the_page(self):
        self.el("txtEnc").send_keys("Meet me at noon.")
        self.el("txtPass").send_keys("lantern-42")
        self.el("cmdGo").click()
        self.assertEqual(browser.wait_for(lambda: self.value("txtDec")), NOON)
        for text, password in [("Zwei Zeilen\nmit Umlauten: äöü ß €", "pw-2"), ("x", "ÿ" * 30)]:
            encoded = self.run_page(0, text, password)
            self.assertEqual(encoded.count("\n"), 0)
            self.assertEqual(self.run_page(1, encoded, password), text)

    def test_known_answer_vectors_byte_for_byte(self):
        cases = [dict(v, codepage=1252) for v in vectors("envelope.jsonl")] + vectors("envelope-codepages.jsonl")
        checked = 0
        for v in cases:
            box = as_box(v["data"])
            if box is None:
                continue
            with self.subTest(counter=v["counter"], codepage=v["codepage"]):
                self.assertEqual(self.run_page(0, box, v["password"], v["codepage"]), v["encoded"])
                self.assertEqual(self.run_page(1, v["encoded"], v["password"], v["codepage"]), box)
            checked += 1
        self.assertGreater(checked, 40)

    def test_long_text_as_pieces_and_back(self):
        text = long_letter()
        encoded = self.run_page(0, text, "pieces-pw", timeout=300)
        pieces = encoded.split("\n\n")
        self.assertGreaterEqual(len(pieces), 4)
        self.assertIn(f"encoded as {len(pieces)} pieces", self.el("lblHint").text)
        self.assertEqual(self.run_page(1, encoded, "pieces-pw"), text)
        self.assertFalse(self.el("lblHint").is_displayed())
        # The same bytes as the tool's.
        self.assertEqual(encoded + "\n", self.cli("encode", text, "pieces-pw", "--pieces", "--crlf"))

    def test_the_page_holds_structure_and_the_module_the_words(self):
        # page.html itself: no sentence outside its scripts, only the program's name.
        import html.parser

        class Words(html.parser.HTMLParser):
            def __init__(self):
                super().__init__()
                self.inside, self.words = [], []

            def handle_starttag(self, tag, attrs):
                if tag not in {"meta", "input", "br"}:  # no end tag
                    self.inside.append(tag)

            def handle_endtag(self, tag):
                self.inside.pop()

            def handle_data(self, data):
                # @NAME@: what assemble.py puts in, the front's words included.
                if data.strip() and not set(self.inside) & {"script", "style"} and not re.fullmatch(r"@[A-Z_]+@", data):
                    self.words.append(data.strip())

        words = Words()
        words.feed((ROOT / "web/page.html").read_text(encoding="utf-8"))
        self.assertEqual(set(words.words), {"quendavir"})
        self.assertIn("Encodes a text under a password", self.el("intro").text)

    def test_the_sentence_for_a_browser_that_cannot_run_the_page(self):
        # Running, the page hides it and shows its boxes.
        self.assertFalse(self.el("pageNeedsBrowser").is_displayed())
        self.assertTrue(self.el("frmOsn").is_displayed())
        # Before any script runs, the page's HTML shows the sentence alone, as a
        # browser without JavaScript does.
        built = PAGE.read_text(encoding="utf-8")
        self.assertRegex(built, r'<p id="pageNeedsBrowser"[^>]*>This browser cannot run this page: it needs '
                                r'JavaScript and WebAssembly, as in Chrome or Edge 97, Firefox 102, Safari 16 ')
        self.assertNotRegex(re.search(r"<p id=\"pageNeedsBrowser\"[^>]*>", built)[0], "hidden")
        self.assertRegex(built, r'<main id="frmOsn"[^>]*\bhidden\b')
        # A browser without WebAssembly, and one that refuses to compile it
        # under the page's policy: as one that does not know 'wasm-unsafe-eval'
        # (Chrome before 97, Safari before 16) does, with the policy without it.
        with tempfile.TemporaryDirectory() as folder:
            refusing = Path(folder) / PAGE.name
            refusing.write_text(built.replace(" 'wasm-unsafe-eval'", "", 1), encoding="utf-8")
            for case, address, before in [("no WebAssembly", PAGE.as_uri(), "delete globalThis.WebAssembly;"),
                                          ("a policy without 'wasm-unsafe-eval'", refusing.as_uri(), "")]:
                with self.subTest(case=case):
                    if before and browser.ENGINE == "webkit":
                        continue  # WebKitGTK's driver cannot run a script before the page's own
                    added = browser.run_before_each_load(self.driver, before) if before else None
                    try:
                        self.driver.get(address)
                        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.ready === 'failed'")))
                        self.assertTrue(self.el("pageNeedsBrowser").is_displayed())
                        self.assertIn("This browser cannot run this page", self.el("pageNeedsBrowser").text)
                        self.assertFalse(self.el("frmOsn").is_displayed())
                    finally:
                        if added is not None:
                            browser.undo_before_each_load(self.driver, added)
        browser.console_errors(self.driver)  # the failures' messages, which the other tests do not expect

    def test_workers_run_the_module_the_page_chose(self):
        # Headless Chromium runs SIMD, so the page takes the SIMD module unless told otherwise.
        kind = "portable" if "module=portable" in self.QUERY else "simd"
        self.assertEqual(self.js("return document.body.dataset.module"), kind)
        # The bytes each worker is handed are that module's.
        self.js("""window.handedOver = [];
                   const post = Worker.prototype.postMessage;
                   Worker.prototype.postMessage = function (message, ...rest) {
                     if (message.type === 'start') handedOver.push(message.wasm);
                     return post.call(this, message, ...rest);
                   };""")
        self.assertEqual(self.run_page(0, "Meet me at noon.", "lantern-42"), NOON)
        same = self.js("""const chosen = document.getElementById(arguments[0]).textContent.trim();
                          const other = document.getElementById(arguments[1]).textContent.trim();
                          const base64 = (bytes) => btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
                          return handedOver.map((bytes) => [base64(bytes) === chosen, base64(bytes) === other]);""",
                       *(["moduleWasmPortable", "moduleWasm"] if kind == "portable" else ["moduleWasm", "moduleWasmPortable"]))
        self.assertTrue(same)
        self.assertEqual(set(map(tuple, same)), {(True, False)})

    def test_the_address_sets_the_number_of_search_workers(self):
        count_starts = """window.started = 0;
                          const post = Worker.prototype.postMessage;
                          Worker.prototype.postMessage = function (message, ...rest) {
                            if (message.type === 'start') started++;
                            return post.call(this, message, ...rest);
                          };"""
        # By default one per logical processor the browser reports.
        self.assertEqual(self.js("return document.body.dataset.searchWorkers"),
                         str(self.js("return navigator.hardwareConcurrency")))
        # Above the cap, the cap: each worker holds a module of its own.
        self.open_page("?workers=500")
        self.assertEqual(self.js("return document.body.dataset.searchWorkers"), "16")
        for query, workers in (("?workers=3", 3), ("?workers=1", 1)):
            self.open_page(query)
            self.assertEqual(self.js("return document.body.dataset.searchWorkers"), str(workers))
            self.js(count_starts)
            self.assertEqual(self.run_page(0, "Meet me at noon.", "lantern-42"), NOON)
            self.assertEqual(self.js("return started"), workers, query)

    def test_text_the_code_page_cannot_hold_offers_the_one_that_does(self):
        refusal = ('The text holds "Ж" (U+0416) at position 14, which cannot be written in code page 1252.'
                   '\n\nCode page 1251 can hold the whole text.')
        self.set_box("txtDec", "kept")
        self.start_run(0, "Hello,\nworld Ж", "pw", 1252)
        self.assertEqual(self.question("codePage"), refusal + "\n\nSwitch to code page 1251 and encode the text again?")
        self.assertEqual(self.el("codePageQuestion").get_attribute("role"), "alertdialog")
        self.assertEqual(self.js("return document.activeElement.id"), "codePageYes")  # the default: Yes
        self.answer(Keys.ESCAPE)  # Escape answers No: nothing more, nothing changed
        self.wait_for_the_run()
        self.assertIsNone(self.message())
        self.assertEqual(self.js("return codepage.value"), "1252")
        self.assertEqual(self.value("txtEnc"), "Hello,\nworld Ж")  # nothing typed is lost
        # Yes switches the code page and encodes.
        self.start_run(0, "Hello,\nworld Ж", "pw", 1252)
        self.question("codePage")
        self.answer(Keys.ENTER)
        encoded = self.wait_for_the_run()
        self.assertEqual(self.js("return codepage.value"), "1251")
        self.assertEqual(encoded + "\n", self.cli("encode", "Hello,\nworld Ж", "pw", "--crlf", "--codepage", "1251"))
        # A text encoded in 1251 and decoded under 1252 offers 1251 as well.
        self.start_run(1, encoded, "pw", 1252)
        self.assertIn("Switch to code page 1251 and decode the text again?", self.question("codePage"))
        self.el("codePageYes").click()
        self.assertEqual(self.wait_for_the_run(), "Hello,\nworld Ж")
        self.assertEqual(self.js("return codepage.value"), "1251")
        # A refusal nothing mends is told as it is.
        self.run_page(1, "short", "pw")
        self.assertIn("too short", self.message())
        self.assertFalse(self.js("return codePageQuestion.open"))

    def test_a_failed_single_search_offers_pieces(self):
        text = may_fail_text()
        # From 1,100 characters the progress says the search may fail.
        self.set_box("txtDec", "kept")
        self.start_run(0, text, MAY_FAIL_PASSWORD)
        self.assertTrue(browser.wait_for(lambda: self.el("progress").is_displayed(), 5))
        self.assertTrue(browser.wait_for(lambda: "may not fit one encoded text" in self.el("progressText").text, 5),
                        self.el("progressText").text)
        self.el("cancel").click()
        self.wait_for_the_run()

        self.open_page("?searchLimit=50000")
        self.set_box("txtDec", "kept")
        self.start_run(0, text, MAY_FAIL_PASSWORD)
        question = self.question("pieces")
        self.assertTrue(question.startswith("The text could not be encoded."), question)
        self.assertTrue(question.endswith("Encode the text as pieces?"), question)
        self.assertEqual(self.el("piecesQuestion").get_attribute("role"), "alertdialog")
        self.assertEqual(self.js("return document.activeElement.id"), "piecesYes")  # the default: Yes
        self.answer(Keys.TAB)  # the answers are reached by the keyboard
        self.assertEqual(self.js("return document.activeElement.id"), "piecesNo")
        self.answer(Keys.ENTER)  # No: nothing more
        self.wait_for_the_run()
        self.assertIsNone(self.message())
        self.assertEqual(self.value("txtDec"), "kept")

        self.start_run(0, text, MAY_FAIL_PASSWORD)
        self.question("pieces")
        self.answer(Keys.ENTER)  # Yes: pieces, each searched within the same cut limit
        encoded = self.wait_for_the_run()
        self.assertEqual(len(encoded.split("\n\n")), 2, encoded)
        self.assertIn("encoded as 2 pieces", self.el("lblHint").text)
        self.assertEqual(encoded + "\n", self.cli("encode", text, MAY_FAIL_PASSWORD, "--pieces", "--crlf"))
        self.assertEqual(self.run_page(1, encoded, MAY_FAIL_PASSWORD), text)

    def test_wrong_password_hint(self):
        encoded = self.run_page(0, "A sentence long enough to show the hint when decoded wrongly.", "right")
        self.run_page(1, encoded, "wrong")
        self.assertEqual(self.el("lblHint").text, "The password may be wrong, or this may not be an encoded text.")
        self.el("txtDec").send_keys("x")  # the note goes with a change of the box
        self.assertFalse(self.el("lblHint").is_displayed())

    def test_empty_password_asks_first_and_no_is_the_default(self):
        self.set_box("txtEnc", "open to all")
        self.el("cmdGo").click()
        self.assertTrue(browser.wait_for(lambda: self.js("return emptyPasswordQuestion.open")))
        self.assertEqual(self.js("return document.activeElement.id"), "emptyNo")
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)  # the default: No
        self.assertTrue(browser.wait_for(lambda: not self.js("return emptyPasswordQuestion.open")))
        time.sleep(0.3)
        self.assertEqual(self.value("txtDec"), "")
        self.el("cmdGo").click()
        browser.wait_for(lambda: self.js("return emptyPasswordQuestion.open"))
        self.el("emptyYes").click()
        self.assertTrue(browser.wait_for(lambda: self.value("txtDec")))
        self.assertEqual(self.run_page(1, self.value("txtDec"), ""), "open to all")  # decoding asks nothing

    def test_keyboard_alone(self):
        self.el("txtEnc").send_keys("by keyboard")
        active = lambda: self.js("return document.activeElement.id")
        order = []
        for _ in range(7):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            order.append(active())
            # A visible focus on every control reached.
            self.assertEqual(self.js("return getComputedStyle(document.activeElement).outlineStyle"), "solid", active())
        self.assertEqual(order, ["txtPass", "Option1_0", "cmdGo", "codepage", "copy", "save", "txtDec"])
        self.el("txtPass").send_keys("kb-pw", Keys.ENTER)  # Enter in the password field runs
        self.assertTrue(browser.wait_for(lambda: self.value("txtDec")))
        self.assertEqual(self.cli("decode", self.value("txtDec"), "kb-pw", "--exact"), "by keyboard")

    def test_cancel_during_a_long_search_and_the_page_stays_responsive(self):
        self.set_box("txtDec", "kept")
        # Seven pieces of up to 960 characters: some 25 million counters.
        self.set_box("txtEnc", long_letter(6000))
        self.set_box("txtPass", "cancel-me")
        self.el("cmdGo").click()
        self.assertTrue(browser.wait_for(lambda: self.el("progress").is_displayed(), 5))
        self.assertTrue(browser.wait_for(lambda: "counters tried" in self.el("progressText").text, 5))
        started = time.monotonic()
        self.js("return 1")
        self.assertLess(time.monotonic() - started, 0.5, "the page did not answer during the search")
        # No file comes into the box meanwhile: the button is off, and a file dropped on the box is not read.
        self.assertFalse(self.el("openFile").is_enabled())
        self.js("""const transfer = new DataTransfer();
                   transfer.items.add(new File(['dropped'], 'dropped.txt'));
                   txtEnc.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));""")
        started = time.monotonic()
        self.el("cancel").click()
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.running !== 'true'"), 2))
        self.assertLess(time.monotonic() - started, 0.5)
        self.assertFalse(self.el("progress").is_displayed())
        self.assertEqual(self.value("txtDec"), "kept")
        self.assertIsNone(self.message())
        self.assertEqual([self.value("txtEnc"), self.js("return opened.textContent")], [long_letter(6000), ""])
        self.assertTrue(self.el("openFile").is_enabled())
        # A new run starts fresh workers; Escape cancels as well.
        self.assertEqual(self.run_page(0, "Meet me at noon.", "lantern-42"), NOON)
        self.set_box("txtEnc", long_letter(6000))
        self.el("cmdGo").click()
        self.assertTrue(browser.wait_for(lambda: self.el("progress").is_displayed(), 5))
        self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.running !== 'true'"), 2))
        self.assertEqual(self.value("txtDec"), NOON)

    def test_cancel_ends_a_run_whose_search_workers_never_start(self):
        # Workers whose modules never answer, as one that cannot start in a
        # browser short of memory: Cancel still ends the run, at once.
        never = ("window.Worker = class { postMessage() {} terminate() {} addEventListener() {} "
                 "removeEventListener() {} };")
        added = browser.run_before_each_load(self.driver, never)
        try:
            self.open_page()
            self.set_box("txtDec", "kept")
            self.start_run(0, "Meet me at noon.", "lantern-42")
            self.assertTrue(browser.wait_for(lambda: self.el("progress").is_displayed(), 5))
            self.el("cancel").click()
            self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.running !== 'true'"), 2),
                            "Cancel did not end a run whose workers were starting")
            self.assertEqual(self.value("txtDec"), "kept")
            self.assertIsNone(self.message())
        finally:
            browser.undo_before_each_load(self.driver, added)

    def fill_with_pieces(self, characters):
        """Fills the upper box, in the page, with a known piece repeated as
        pieces (nothing of that size crosses WebDriver); returns the piece's
        text as it decodes."""
        piece = next(v for v in vectors("envelope.jsonl") if v["counter"] == 39408)
        self.fill_box("""const [piece, characters] = arguments;
                         txtEnc.value = Array(Math.ceil(characters / (piece.length + 2))).fill(piece).join('\\n\\n')
                                          .slice(0, characters);""", piece["encoded"], characters)
        self.set_box("txtPass", piece["password"])
        return piece["data"].replace("\r\n", "\n")

    def fill_box(self, script, *args):
        """Runs a script that fills a box with a long text, then waits until
        the browser has laid it out and painted it: seconds for millions of
        characters, which are the browser's, not the page's."""
        self.driver.set_script_timeout(120)
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];" + script +
            "txtEnc.offsetHeight; requestAnimationFrame(() => setTimeout(done, 0));", *args)

    # The time in the page from running `action` to the end of the run under way, in seconds.
    def seconds_until_the_run_ends(self, action):
        # The action is put in the script's source: the page's Content-Security-Policy
        # forbids making a function from a string, and WebKit applies it to a driver's script.
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const started = performance.now();
            """ + action + """;
            const check = () => document.body.dataset.running !== 'true' ? done((performance.now() - started) / 1000)
                                                                          : setTimeout(check, 2);
            check();""")

    def test_a_long_decode_leaves_the_page_answering_and_cancel_ends_it(self):
        self.set_box("txtDec", "kept")
        # Pieces of a header alone, each decoded on its own: seconds of work
        # (about 1 s a million characters under node on the build machine)
        # for an empty result.
        characters = 3_145_720
        self.fill_box("txtEnc.value = 'ENCRYPT:\\n\\n'.repeat(arguments[0] / 10);", characters)
        self.set_box("txtPass", "long text key")
        self.el("Option1_1").click()
        for cancel in ["document.getElementById('cancel').click()",
                       "document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))"]:
            with self.subTest(cancel=cancel):
                self.js("setTimeout(() => cmdGo.click(), 0)")
                self.assertTrue(browser.wait_for(lambda: self.js("return !progress.hidden"), 5), "no progress area")
                self.assertEqual(self.el("progressText").text,
                                 f"Decoding {characters:,} characters.\nCancel stops it and leaves the result as it was.")
                self.assertEqual(self.js("return document.activeElement.id"), "cancel")
                self.el("txtPass").send_keys("z")  # the boxes take nothing new meanwhile
                self.assertEqual(self.value("txtPass"), "long text key")
                self.assertEqual(self.js("return document.body.dataset.running"), "true", "the decode ended first")
                started = time.monotonic()
                self.js("return 1")
                self.assertLess(time.monotonic() - started, 0.5, "the page did not answer during the decode")
                self.assertLess(self.seconds_until_the_run_ends(cancel), 0.2)
                self.assertTrue(self.js("return progress.hidden"))
                self.assertEqual(self.js("return txtEnc.value.length"), characters)
                self.assertEqual(self.value("txtDec"), "kept")
                self.assertIsNone(self.message())
        # A new decode starts a fresh worker, and a long text decodes whole.
        self.assertEqual(self.run_page(1, NOON, "lantern-42"), "Meet me at noon.")
        piece = self.fill_with_pieces(200_000)
        self.js("setTimeout(() => cmdGo.click(), 0)")
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.running !== 'true'"), 60))
        self.assertIsNone(self.message())
        self.assertEqual(self.js("return txtDec.value.slice(0, arguments[0].length)", piece), piece)

    def test_a_text_over_the_limit_is_refused_at_once(self):
        # 33,554,433 characters in lines of 100, one past the limit.
        self.fill_box("txtEnc.value = ('x'.repeat(99) + '\\n').repeat(335544) + 'x'.repeat(33);")
        self.assertEqual(self.js("return txtEnc.value.length"), 33_554_433)
        self.set_box("txtDec", "kept")
        self.set_box("txtPass", "")
        for mode in [1, 0]:  # encoding asks nothing of an empty password first
            with self.subTest(mode=mode):
                self.el(f"Option1_{mode}").click()
                # The refusal comes within the button's own handler, before any copy of the text.
                seconds, shown = self.js("""const started = performance.now(); cmdGo.click();
                                            return [(performance.now() - started) / 1000, message.open]""")
                self.assertTrue(shown)
                # Opening the message restyles the page, a box of 32 million characters with it: some
                # tenths of a second of the browser's own; a decode of the text would take tens.
                self.assertLess(seconds, 2.0)
                self.assertEqual(self.message(),
                                 "The text holds 33,554,433 characters, more than 33,554,432, the most this page takes.")
                self.assertFalse(self.js("return emptyPasswordQuestion.open"))
                self.assertEqual(self.value("txtDec"), "kept")

    def test_a_right_to_left_text_lays_out_so_and_keeps_its_order(self):
        # Each box takes its direction from the text it holds; in the text
        # areas each paragraph from its own.
        self.assertEqual(self.el("txtPass").get_attribute("dir"), "auto")
        for element_id in ["txtEnc", "txtDec"]:
            self.assertEqual(self.js("return getComputedStyle(document.getElementById(arguments[0])).unicodeBidi",
                                     element_id), "plaintext", element_id)
        direction = lambda element_id: self.js("return getComputedStyle(document.getElementById(arguments[0])).direction",
                                               element_id)
        browser.allow_clipboard(self.driver)
        text, password = "שלום, עולם!\nשורה שנייה 2", "סיסמה"
        encoded = self.run_page(0, text, password, 1255)
        self.assertEqual([direction("txtEnc"), direction("txtPass"), direction("txtDec")], ["rtl", "rtl", "ltr"])
        # The encoded text is the tool's, character for character, in the same order.
        self.assertEqual(encoded + "\n", self.cli("encode", text, password, "--crlf", "--codepage", "1255"))
        # Decoded, the Hebrew text is laid out right to left; copied out, it is
        # the same characters in the same order.
        self.assertEqual(self.run_page(1, encoded, password, 1255), text)
        self.assertEqual(direction("txtDec"), "rtl")
        self.el("copy").click()
        browser.wait_for(lambda: self.el("copied").text)
        copied = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, e => done(String(e)))")
        self.assertEqual(copied, text)
        # Typing turns a box as its first letter goes, and a Latin text in the
        # same boxes turns them back.
        self.set_box("txtDec", "")
        self.el("txtDec").send_keys("1. ש")
        self.assertEqual(direction("txtDec"), "rtl")
        self.el("txtDec").send_keys(Keys.HOME, "a")
        self.assertEqual(direction("txtDec"), "ltr")
        self.assertEqual(self.run_page(0, "Meet me at noon.", "lantern-42", 1252), NOON)
        self.assertEqual([direction("txtEnc"), direction("txtDec")], ["ltr", "ltr"])

    def test_copy_button_keeps_every_character(self):
        browser.allow_clipboard(self.driver)
        self.assertEqual(self.run_page(0, "Meet me at noon.", "lantern-42"), NOON)
        self.el("copy").click()
        self.assertEqual(browser.wait_for(lambda: self.el("copied").text), "Copied 24 characters.")
        copied = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, e => done(String(e)))")
        self.assertEqual(copied, NOON)

    def test_a_file_opened_encoded_saved_and_decoded_comes_back_byte_for_byte(self):
        # A letter as the legacy platform's editors wrote it, CR LF and all,
        # with the control characters a file may hold.
        text = "Grüße aus Köln,\r\n\tmit Tab,\x00NUL,\x01\x1b\x7f und 5 €.\r\n"
        original = text.encode("utf-8")
        self.js("codepage.value = '1252'")
        self.set_box("txtPass", "kölsch")
        self.assertEqual(self.open_file(original, "brief.txt"), 'Opened "brief.txt": 43 characters, read as UTF-8.')
        self.assertEqual(self.value("txtEnc"), text.replace("\r\n", "\n"))  # the box's line breaks, every other character kept
        self.el("Option1_0").click()
        self.el("cmdGo").click()
        encoded = self.wait_for_the_run()
        name, saved = self.save_result()
        self.assertEqual((name, saved), ("encoded.txt", encoded.encode("utf-8")))
        # The tool encodes the file's bytes, as they are, to the same text.
        self.assertEqual(encoded + "\n", self.cli("encode", text, "kölsch", "--exact"))

        # The saved file, dropped on the box, decodes back to the letter's bytes.
        self.set_box("txtEnc", "")
        self.set_box("txtDec", "")
        self.assertEqual(self.open_file(saved, name, drop=True),
                         f'Opened "encoded.txt": {len(encoded)} characters, read as UTF-8.')
        self.el("Option1_1").click()
        self.el("cmdGo").click()
        self.assertEqual(self.wait_for_the_run(), text.replace("\r\n", "\n"))
        self.assertEqual(self.save_result(), ("decoded.txt", original))
        # Edited, the result is saved as the box shows it, under the mode's name.
        self.set_box("txtDec", "edited\nby hand")
        self.assertEqual(self.save_result(), ("decoded.txt", b"edited\r\nby hand"))

    def test_files_in_utf16_and_in_a_code_pages_bytes(self):
        letter = "Привет,\r\nмир!\t"
        cases = [  # file, code page chosen, what the box shows, how it was read
            ("\ufeff" .encode("utf-8") + letter.encode("utf-8"), 1252, letter, "UTF-8"),
            (b"\xff\xfe" + (letter + "😀").encode("utf-16-le"), 1252, letter + "😀", "UTF-16 (little endian)"),
            (b"\xfe\xff" + letter.encode("utf-16-be"), 1252, letter, "UTF-16 (big endian)"),
            (letter.encode("cp1251"), 1251, letter, "code page 1251 Cyrillic, as it is not UTF-8"),
            # Not UTF-8, so the code page chosen says what the bytes are.
            (letter.encode("cp1251"), 1252, letter.encode("cp1251").decode("cp1252"),
             "code page 1252 Western European, as it is not UTF-8"),
        ]
        for data, code_page, shown, read_as in cases:
            with self.subTest(read_as=read_as):
                self.js("codepage.value = arguments[0]", str(code_page))
                note = self.open_file(data, "letter.txt", drop=code_page == 1251)
                box = shown.replace("\r\n", "\n")
                # Counted as the page counts a text: in UTF-16 units, as JavaScript does.
                self.assertEqual(note, f'Opened "letter.txt": {len(box.encode("utf-16-le")) // 2} characters, '
                                       f'read as {read_as}.')
                self.assertEqual(self.value("txtEnc"), box)
        # The letter in 1251's bytes encodes as the tool encodes the same letter.
        self.js("codepage.value = '1251'")
        self.open_file(letter.encode("cp1251"))
        self.assertEqual(self.run_page(0, self.value("txtEnc"), "пароль"),
                         self.cli("encode", letter, "пароль", "--exact", "--codepage", "1251").rstrip("\n"))
        # A file larger than any text the page takes is refused before it is read.
        self.js("""opened.textContent = '';
                   const transfer = new DataTransfer();
                   transfer.items.add(new File([new Uint8Array(3 * 33554432 + 1)], 'big.txt'));
                   openFileInput.files = transfer.files;
                   openFileInput.dispatchEvent(new Event('change'));""")
        self.assertTrue(browser.wait_for(lambda: self.js("return message.open")))
        self.assertEqual(self.message(),
                         'The file "big.txt" holds 100,663,297 bytes, more than 100,663,296, the most this page opens.')
        # A file the browser cannot read (gone, say, since it was chosen) is told so, in the browser's words.
        self.js("Blob.prototype.arrayBuffer = () => Promise.reject(new DOMException('It is gone.', 'NotReadableError'))")
        self.open_file(b"never read", "gone.txt")
        self.assertEqual(self.message(), 'The file "gone.txt" could not be read: It is gone.')
        self.assertEqual(self.value("txtEnc"), letter.replace("\r\n", "\n"))

    def test_a_file_chosen_with_the_button_from_the_keyboard(self):
        # The button is reached by the keyboard, and opens the file chooser.
        self.js("""window.choosers = 0;
                   const click = HTMLInputElement.prototype.click;
                   HTMLInputElement.prototype.click = function () { if (this.type === 'file') choosers++; };""")
        self.el("txtEnc").click()
        self.driver.switch_to.active_element.send_keys(Keys.SHIFT, Keys.TAB)
        self.assertEqual(self.js("return document.activeElement.id"), "openFile")
        self.assertEqual(self.el("openFile").get_attribute("title"),
                         "Open a text file into the Text box, or drop one on the box: UTF-8, UTF-16 with a byte order "
                         "mark, or else one byte a character in the chosen code page")
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.assertEqual(self.js("return choosers"), 1)
        if browser.ENGINE == "firefox":
            return  # the bridge to Firefox has no file chooser; open_file() stands in for it in the other tests
        # A file chosen in the browser's own chooser, as WebDriver hands it.
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "chosen.txt"
            path.write_bytes("Chosen\r\nfile".encode("utf-8"))
            self.el("openFileInput").send_keys(str(path))
            self.assertEqual(self.opened_note(), 'Opened "chosen.txt": 11 characters, read as UTF-8.')
        self.assertEqual(self.value("txtEnc"), "Chosen\nfile")

    def test_phone_screen_of_360_pixels(self):
        browser.narrow_view(self.driver, 360, 800)
        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.ready === 'true'")))
        width = self.js("return window.innerWidth")
        self.assertLessEqual(width, 360)
        self.assertLessEqual(self.js("return document.documentElement.scrollWidth"), width)
        for element_id in ["txtEnc", "txtPass", "cmdGo", "txtDec", "codepage"]:
            right = self.js("return document.getElementById(arguments[0]).getBoundingClientRect().right", element_id)
            self.assertLessEqual(right, width, element_id)
        if SHOTS:
            self.run_page(0, "Meet me at noon.", "lantern-42")
            self.driver.save_screenshot(str(Path(SHOTS) / "page-360.png"))

    def test_every_language_shows_its_words_in_its_direction_unclipped(self):
        names = catalogue.names()
        for tag, (_, direction) in names.items():
            words = catalogue.translations(tag, "front/") if tag != "en" else {}
            said = lambda english: words.get(english, english)
            for width in (1200, 360):
                with self.subTest(language=tag, width=width):
                    self.driver.set_window_size(1000, 1200)
                    self.open_page(f"?lang={tag}")
                    if width == 360:
                        browser.narrow_view(self.driver, 360, 800)
                        self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.ready === 'true'")))
                    else:
                        self.driver.set_window_size(width, 1000)
                    html = self.js("return [document.documentElement.lang, document.documentElement.dir]")
                    self.assertEqual(html, [tag.replace("_", "-"), direction])
                    self.assertEqual(self.el("txtEncLabel").text, said("Text"))
                    self.assertEqual(self.el("languageLabel").text, said("Language"))
                    self.assertEqual(self.el("cmdGo").text, said("&Encode").replace("&", ""))
                    self.assertEqual(self.js("return Option1_1.parentElement.innerText").strip(),
                                     said("&Decode").replace("&", ""))
                    self.assertTrue(self.js("return codepage.querySelector('option[value=\"1251\"]').text")
                                    .endswith(said("Cyrillic")))
                    # Nothing reaches past the page's sides, and no caption is cut within its control.
                    cut = self.js("""
                        const width = document.documentElement.clientWidth, cut = [];
                        for (const e of document.querySelectorAll('main *, header *')) {
                          if (!e.getClientRects().length) continue;
                          const r = e.getBoundingClientRect();
                          if (r.left < -0.5 || r.right > width + 0.5) cut.push(e.id || e.tagName + ' outside');
                          // An inline box has no client width of its own (CSS): its block's is checked.
                          if (/^(BUTTON|LABEL|LEGEND|H1|P|SPAN)$/.test(e.tagName) &&
                              getComputedStyle(e).display !== 'inline' && e.scrollWidth > e.clientWidth + 1)
                            cut.push((e.id || e.tagName) + ' cut');
                        }
                        return cut;""")
                    self.assertEqual(cut, [])
                    if SHOTS and tag in ("ru", "ar", "th"):
                        self.driver.save_screenshot(str(Path(SHOTS) / f"page-{tag}-{width}.png"))

    def test_a_language_keeps_the_encoded_text_and_the_list_changes_it(self):
        # The cipher's text is the same characters in the same order in a right-to-left page.
        self.open_page("?lang=ar")
        self.assertEqual(self.run_page(0, "Meet me at noon.", "lantern-42"), NOON)
        self.assertEqual(self.run_page(1, NOON, "lantern-42"), "Meet me at noon.")
        # The list speaks the chosen language from then on.
        german = catalogue.translations("de", "front/")
        self.js("language.value = 'de'; language.dispatchEvent(new Event('change'))")
        self.assertEqual(self.el("txtDecLabel").text, german["Result"])
        self.assertEqual(self.js("return [document.documentElement.lang, document.documentElement.dir]"), ["de", "ltr"])

    def test_the_browsers_languages_choose_the_pages(self):
        try:
            added = None
            for languages, chosen in [(["pt-PT", "pt"], "pt-BR"), (["iw-IL"], "he"), (["xx", "uk-UA"], "uk"),
                                      (["ja", "zh"], "en")]:
                if added is not None:
                    browser.undo_before_each_load(self.driver, added)
                added = browser.run_before_each_load(
                    self.driver, f"Object.defineProperty(navigator, 'languages', {{get: () => {json.dumps(languages)}}})")
                self.open_page()
                self.assertEqual(self.js("return document.documentElement.lang"), chosen, languages)
        finally:
            if added is not None:
                browser.undo_before_each_load(self.driver, added)

    def test_page_encodes_what_the_tool_decodes_and_the_reverse(self):
        for code_page, text, password in [(1252, "Grüße aus Köln,\nbis bald!", "kölsch"),
                                          (1251, "Привет,\nмир", "пароль"), (1253, "Καλημέρα", "κλειδί")]:
            with self.subTest(code_page=code_page):
                encoded = self.run_page(0, text, password, code_page)
                self.assertEqual(encoded + "\n",
                                 self.cli("encode", text, password, "--crlf", "--codepage", str(code_page)))
                self.assertEqual(self.cli("decode", encoded, password, "--exact", "--codepage", str(code_page)),
                                 text.replace("\n", "\r\n"))
                # By default as a text file: the lines with LF, and one after the last.
                self.assertEqual(self.cli("decode", encoded, password, "--codepage", str(code_page)), text + "\n")
                # A text file of the same lines encodes as the page does.
                self.assertEqual(encoded + "\n", self.cli("encode", text + "\n", password, "--codepage", str(code_page)))
                by_tool = self.cli("encode", text + " (tool)", password, "--crlf", "--codepage", str(code_page))
                self.assertEqual(self.run_page(1, by_tool.rstrip("\n"), password, code_page), text + " (tool)")

    def test_served_by_a_web_server(self):
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(PAGE.parent))
        handler.log_message = lambda *args: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            self.driver.get(f"http://127.0.0.1:{server.server_address[1]}/{PAGE.name}")
            self.assertTrue(browser.wait_for(lambda: self.js("return document.body.dataset.ready === 'true'")))
            self.assertEqual(self.run_page(0, "Meet me at noon.", "lantern-42"), NOON)
            self.assertEqual(self.run_page(1, NOON, "lantern-42"), "Meet me at noon.")
        finally:
            server.shutdown()
            server.server_close()

    def test_no_network_request_and_nothing_stored(self):
        browser.requested_urls(self.driver)  # what loading the page asked for is checked below
        self.driver.get(PAGE.as_uri())
        browser.wait_for(lambda: self.js("return document.body.dataset.ready === 'true'"))
        self.run_page(0, long_letter(1300), "net-pw", timeout=300)
        urls = browser.requested_urls(self.driver)
        if urls is not None:  # None: the engine's driver tells nothing of the network
            if browser.LISTS_LOCAL_LOADS:
                self.assertTrue(urls)  # the list is live: it holds the page's own loads
            self.assertEqual([u for u in urls if not u.startswith(("file:", "blob:"))], [])
        self.assertEqual(self.js("return performance.getEntriesByType('resource').map(e => e.name)"), [])
        self.assertEqual(self.js("return [document.cookie, localStorage.length, sessionStorage.length]"), ["", 0, 0])
        errors = browser.console_errors(self.driver)
        if errors is not None:  # None: the engine's driver shows no console
            self.assertEqual(errors, [])
        csp = self.js("return document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
        self.assertIn("default-src 'none'", csp)
        self.assertIn("connect-src 'none'", csp)


class PortableModulePageTest(PageTest):
    """The main cases again with the module built without SIMD, which a
    browser without it runs (?module=portable takes it where SIMD runs too)."""
    QUERY = "?module=portable"
    CASES = ["test_round_trips_typed_into_the_page", "test_known_answer_vectors_byte_for_byte",
             "test_long_text_as_pieces_and_back", "test_workers_run_the_module_the_page_chose"]


def load_tests(loader, tests, pattern):
    suite = loader.loadTestsFromTestCase(PageTest)
    suite.addTests(PortableModulePageTest(name) for name in PortableModulePageTest.CASES)
    return suite


if __name__ == "__main__":
    unittest.main(verbosity=2)
