#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the web page together: page.html with its style, the module's
JavaScript and WebAssembly (as base64), the page's and the worker's scripts
inline, so that the one file needs nothing else. Its Content-Security-Policy
allows exactly those inline scripts and style (by their SHA-256), WebAssembly,
and workers made from the page's own script; nothing from anywhere else."""
import argparse
import base64
import hashlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def digest(text: str) -> str:
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def inline(text: str, name: str) -> str:
    if "</script" in text.lower() or "</style" in text.lower():
        raise SystemExit(f"{name} holds a closing tag and cannot be put inline")
    return text


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--module", required=True, help="the module's JavaScript (emscripten's output)")
    parser.add_argument("--wasm", required=True, help="the module's WebAssembly")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    read = lambda path: Path(path).read_text(encoding="utf-8")
    style = inline(read(HERE / "page.css"), "page.css")
    module_script = inline(read(args.module) + "\n" + read(HERE / "src/module_api.js"), "module script")
    page_script = inline(read(HERE / "src/counter_search.js") + "\n" + read(HERE / "src/page.js"), "page script")
    worker_script = inline(read(HERE / "src/worker.js"), "worker script")
    wasm = base64.b64encode(Path(args.wasm).read_bytes()).decode()

    csp = "; ".join([
        "default-src 'none'",
        f"script-src {digest(module_script)} {digest(page_script)} 'wasm-unsafe-eval'",
        f"style-src {digest(style)}",
        "worker-src blob:",
        "connect-src 'none'",
        "img-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = read(HERE / "page.html")
    for key, value in [("@CSP@", csp), ("@STYLE@", style), ("@WASM_BASE64@", wasm),
                       ("@WORKER_SCRIPT@", worker_script), ("@MODULE_SCRIPT@", module_script),
                       ("@PAGE_SCRIPT@", page_script)]:
        if page.count(key) != 1:
            raise SystemExit(f"page.html must hold {key} once")
        page = page.replace(key, value)
    out = Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(page, encoding="utf-8")


if __name__ == "__main__":
    main()
