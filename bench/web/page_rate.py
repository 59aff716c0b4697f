#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's own rate in headless Chromium: a letter of 20,000 characters
(21 pieces, some 78 million counters), its rate read from the progress area
after some seconds, then cancelled. Usage: page_rate.py PAGE [SECONDS] [WORKERS]
(WORKERS: the page's ?workers=N; by default the page starts one per logical
processor the browser reports). Prints {"workers": N, "counters_per_second": R}."""
import json
import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests/web"))
import browser  # noqa: E402

page = Path(sys.argv[1]).resolve()
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
query = f"?workers={int(sys.argv[3])}" if len(sys.argv) > 3 else ""
driver = browser.start()
try:
    driver.get(page.as_uri() + query)
    browser.wait_for(lambda: driver.execute_script("return document.body.dataset.ready === 'true'"))
    letter = "\n".join(f"Line {i}: a letter that goes on and on, with café and crème {i * 7}." for i in range(400))
    driver.execute_script("txtEnc.value = arguments[0]; txtPass.value = 'rate'; cmdGo.click()", letter[:20000])
    time.sleep(seconds)
    rate = driver.execute_script("return document.getElementById('rate').textContent")
    if not rate:
        raise SystemExit("no rate shown: " + repr(driver.execute_script("return [progressText.textContent, txtDec.value.slice(0, 20), messageText.textContent]")))
    workers = int(driver.execute_script("return document.body.dataset.searchWorkers"))
    driver.execute_script("document.getElementById('cancel').click()")
    value = int(re.sub(r"[^0-9]", "", rate.split(" counters")[0]))
    print(json.dumps({"workers": workers, "counters_per_second": value}))
finally:
    driver.quit()
