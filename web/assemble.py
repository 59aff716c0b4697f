#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the web page together: page.html with its style, the module's
JavaScript and its two WebAssembly builds (with SIMD and without, as base64),
the page's and the worker's scripts inline, so that the one file needs nothing
else; and the front's sentence for a browser that cannot run the page, read
from the module under node, as the page's HTML shows it before any script
runs. Its Content-Security-Policy allows exactly those inline scripts and
style (by their SHA-256), WebAssembly, workers made from the page's own
script, and, for the site made from the page (assemble_site.py), its service
worker and manifest from its own origin; nothing from anywhere else."""
import argparse
import base64
import hashlib
import html
import json
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "po"))
import catalogue  # noqa: E402  (po/catalogue.py, the catalogues' reader)


def catalogues() -> str:
    """Each language's name, direction and the front's words translated, as
    JSON for the page: English first, then the catalogues in po/LANGUAGES'
    order. Only the front's words: the page says no other."""
    table = {}
    for tag, (name, direction) in catalogue.names().items():
        words = {} if tag == "en" else catalogue.translations(tag, "front/")
        table[tag] = {"name": name, "dir": direction, "words": dict(sorted(words.items()))}
    return json.dumps(table, ensure_ascii=False, separators=(",", ":")).replace("</", "<\\/")


def digest(text: str) -> str:
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def inline(text: str, name: str) -> str:
    if "</script" in text.lower() or "</style" in text.lower():
        raise SystemExit(f"{name} holds a closing tag and cannot be put inline")
    return text


def page_needs_browser(module: str, wasm: str) -> str:
    """The front's sentence for a browser that cannot run the page, from the
    module itself (qv_words), so that it is said once, in the front."""
    script = """
        const [moduleJs, wasm, apiJs] = process.argv.slice(1);
        const { quendavirApi } = require(apiJs);
        require(moduleJs)({ wasmBinary: require("fs").readFileSync(wasm), print() {}, printErr() {} })
          .then((M) => process.stdout.write(JSON.stringify(quendavirApi(M).words.pageNeedsBrowser)));"""
    done = subprocess.run(["node", "-e", script, str(Path(module).resolve()), str(Path(wasm).resolve()),
                           str(HERE / "src/module_api.js")], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--module", required=True, help="the module's JavaScript (emscripten's output)")
    parser.add_argument("--wasm", required=True, help="the module's WebAssembly, built with SIMD")
    parser.add_argument("--module-portable", required=True,
                        help="the JavaScript of the module built without SIMD, which must be the same")
    parser.add_argument("--wasm-portable", required=True, help="the module's WebAssembly, built without SIMD")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    # The page holds one module script for both builds: emscripten gives the
    # same one when the two differ only in SIMD, and the page relies on it.
    if Path(args.module).read_bytes() != Path(args.module_portable).read_bytes():
        raise SystemExit("the module's JavaScript differs between the SIMD and the portable build")

    read = lambda path: Path(path).read_text(encoding="utf-8")
    style = inline(read(HERE / "page.css"), "page.css")
    module_script = inline(read(args.module) + "\n" + read(HERE / "src/module_api.js"), "module script")
    page_script = inline(read(HERE / "src/counter_search.js") + "\n" + read(HERE / "src/page.js"), "page script")
    worker_script = inline(read(HERE / "src/worker.js"), "worker script")
    wasm = base64.b64encode(Path(args.wasm).read_bytes()).decode()
    wasm_portable = base64.b64encode(Path(args.wasm_portable).read_bytes()).decode()
    # offline.js first: the site's page keeps itself offline even where the
    # module cannot start.
    page_script = inline("\n".join([read(HERE / "src/offline.js"), read(HERE / "src/module_choice.js"), page_script]),
                         "page script")
    needs_browser = html.escape(page_needs_browser(args.module_portable, args.wasm_portable))

    csp = "; ".join([
        "default-src 'none'",
        f"script-src {digest(module_script)} {digest(page_script)} 'wasm-unsafe-eval'",
        f"style-src {digest(style)}",
        # The site's service worker and manifest (assemble_site.py), from the
        # page's own origin; the file opened from disk names neither.
        "worker-src blob: 'self'",
        "manifest-src 'self'",
        "connect-src 'none'",
        "img-src 'self'",  # the site's icons, which the browser fetches under the page's policy
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = read(HERE / "page.html")
    for key, value in [("@CSP@", csp), ("@STYLE@", style), ("@WASM_BASE64@", wasm),
                       ("@WASM_PORTABLE_BASE64@", wasm_portable), ("@PAGE_NEEDS_BROWSER@", needs_browser),
                       ("@WORKER_SCRIPT@", worker_script), ("@MODULE_SCRIPT@", module_script),
                       ("@PAGE_SCRIPT@", page_script), ("@CATALOGUES@", catalogues())]:
        if page.count(key) != 1:
            raise SystemExit(f"page.html must hold {key} once")
        page = page.replace(key, value)
    out = Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(page, encoding="utf-8")


if __name__ == "__main__":
    main()
