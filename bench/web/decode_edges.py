#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page at the edges of decoding, in headless Chromium: for texts of 1, 10
and 32 Mi characters (MILLIONS times 1,048,576; 32 Mi is the page's limit), a
known 768-character piece repeated, pieces separated by empty lines, so the
result is nearly as long as the text. For each: the time from the button to
the result shown, and to the end of the page's own work (before the browser
lays the result out); the main thread's longest stall; the renderer's peak
memory (VmHWM of the browser's renderer processes, a fresh browser for each
size; also before the decode, the text in its box). Then how long Cancel
takes to end a decode of the largest text one second after the button (in
the page, and as WebDriver saw it: a page busy on its main thread runs
nothing else until it is free).

    bench/web/decode_edges.py PAGE [MILLIONS...]

Prints the CPU, then one JSON line per figure. Each figure is one run."""
import json
import os
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests/web"))
import browser  # noqa: E402

PIECE = next(v for v in map(json.loads, open(ROOT / "tests/data/envelope.jsonl"))
             if v["counter"] == 39408 and v["password"] == "long text key")

# Waits in the page for the run under way to end; gives its time in ms as the page saw it.
WAIT_FOR_END = """
const done = arguments[arguments.length - 1];
const started = arguments[0];
const check = () => {
  if (document.body.dataset.running !== 'true') done(performance.now() - window[started]);
  else setTimeout(check, 5);
};
check();"""


def cpu():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip() + f", {os.cpu_count()} cores"
    return "unknown CPU"


def renderers(driver):
    """The renderer processes of this driver's browser (other browsers may run beside it)."""
    parents = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            status = open(f"/proc/{pid}/status").read()
            cmdline = open(f"/proc/{pid}/cmdline", "rb").read()
        except OSError:
            continue
        ppid = int(status.split("PPid:", 1)[1].split()[0])
        parents[int(pid)] = (ppid, b"--type=renderer" in cmdline)
    root = driver.service.process.pid

    def descends(pid):
        while pid > 1:
            if pid == root:
                return True
            pid = parents.get(pid, (0, False))[0]
        return False

    return [pid for pid, (_, renderer) in parents.items() if renderer and descends(pid)]


def peak_kib(pids):
    total = 0
    for pid in pids:
        try:
            for line in open(f"/proc/{pid}/status"):
                if line.startswith("VmHWM:"):
                    total = max(total, int(line.split()[1]))
        except OSError:
            pass
    return total


def load(driver, page, characters):
    driver.get(page.as_uri())
    browser.wait_for(lambda: driver.execute_script("return document.body.dataset.ready === 'true'"), 30)
    driver.set_script_timeout(600)
    # The text is made in the page: nothing of its size crosses WebDriver.
    # The browser lays the box out and paints it before anything is timed:
    # seconds for millions of characters, which a paste would cost as well.
    driver.execute_async_script("""
        const [piece, characters, done] = arguments;
        const count = Math.ceil(characters / (piece.length + 2));
        txtEnc.value = Array(count).fill(piece).join('\\n\\n').slice(0, characters);
        txtPass.value = 'long text key';
        Option1_1.click();
        txtEnc.offsetHeight;
        requestAnimationFrame(() => setTimeout(done, 0));""", PIECE["encoded"], characters)


def decode(page, characters):
    driver = browser.start()
    try:
        load(driver, page, characters)
        pids = renderers(driver)
        loaded = peak_kib(pids)
        # The longest the page's main thread went without running a timer: how long it could not answer.
        driver.execute_script("""
            window.qvStall = 0; let last = performance.now();
            window.qvTicker = setInterval(() => {
              const now = performance.now(); qvStall = Math.max(qvStall, now - last); last = now; }, 10);
            // The run's end as the page's code sees it, before the browser lays the result out.
            new MutationObserver(() => { if (document.body.dataset.running === 'false' && !window.qvEnded)
                                           window.qvEnded = performance.now() - qvStarted; })
              .observe(document.body, {attributes: true});
            window.qvStarted = performance.now(); setTimeout(() => cmdGo.click(), 0);""")
        ms = driver.execute_async_script(WAIT_FOR_END, "qvStarted")
        result = driver.execute_script(
            "clearInterval(qvTicker); return [txtDec.value.length, messageText.textContent, qvStall, qvEnded]")
        return {"characters": characters, "decode_s": round(ms / 1000, 2), "run_ended_s": round(result[3] / 1000, 2),
                "longest_stall_s": round(result[2] / 1000, 2), "result_characters": result[0],
                "message": result[1][:120], "renderer_peak_mib": round(peak_kib(pids) / 1024),
                "renderer_peak_before_mib": round(loaded / 1024), "renderers": len(pids)}
    finally:
        driver.quit()


def cancel(page, characters):
    driver = browser.start()
    try:
        load(driver, page, characters)
        # ChromeDriver answers a command only once the page's main thread is
        # free: a page that decodes there holds the click's own answer until
        # the decode is over. Cancel counts from one second after the click
        # was sent, however long WebDriver took to deliver it.
        clicked = time.monotonic()
        driver.execute_script("setTimeout(() => cmdGo.click(), 0)")
        time.sleep(max(0.0, clicked + 1 - time.monotonic()))
        started = clicked + 1
        running = driver.execute_script("return document.body.dataset.running") == "true"
        ms = driver.execute_async_script(
            "window.qvCancel = performance.now(); document.getElementById('cancel').click();" + WAIT_FOR_END,
            "qvCancel")
        return {"characters": characters, "running_at_cancel": running, "cancel_s": round(ms / 1000, 3),
                "cancel_wall_s": round(time.monotonic() - started, 3),
                "box_kept": driver.execute_script("return txtEnc.value.length") == characters}
    finally:
        driver.quit()


def main():
    page = Path(sys.argv[1]).resolve()
    millions = [float(m) for m in sys.argv[2:]] or [1, 10, 32]
    print(f"CPU: {cpu()}; load average: {open('/proc/loadavg').read().split()[:3]}")
    for m in millions:
        print(json.dumps(decode(page, int(m * 1024 * 1024))), flush=True)
    print(json.dumps(cancel(page, int(max(millions) * 1024 * 1024))), flush=True)


if __name__ == "__main__":
    main()
