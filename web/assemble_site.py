#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the folder that serves the page as a site, for phones, whose
browsers do not run a page opened from disk: index.html (the page itself with
the links to its manifest and icons added in its head, nothing
else), the web app manifest, the icons drawn from the program's own at 192
and 512 pixels (rsvg-convert), the service worker that keeps them all for use
offline, and SHA256SUMS. Every file is a function of its inputs alone, so that
two builds give the same bytes."""
import argparse
import base64
import hashlib
import json
import shutil
import subprocess
from pathlib import Path

HERE = Path(__file__).resolve().parent
ICON_SIZES = (192, 512)
MANIFEST = "manifest.webmanifest"
# What the site's page holds more than the single file: the page's script
# (offline.js) registers the service worker only where the manifest link is,
# so the file opened from disk asks for nothing.
# The icon links: a browser that is given none asks for /favicon.ico, which
# the site does not have; Safari takes the home screen's icon from
# apple-touch-icon.
HEAD_LINKS = (f'<link rel="manifest" href="{MANIFEST}">\n'
              '<link rel="icon" type="image/png" href="icon-192.png">\n'
              '<link rel="apple-touch-icon" href="icon-192.png">\n')


def icon_name(size: int) -> str:
    return f"icon-{size}.png"


def integrity(data: bytes) -> str:
    return "sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode()


def site_page(page: str) -> str:
    head_end = page.find("</head>")
    if head_end < 0 or page.find("<script") < head_end:
        raise SystemExit("the page has no head before its scripts")
    return page[:head_end] + HEAD_LINKS + page[head_end:]


def manifest() -> bytes:
    # The program's name is the only word: it is no sentence to translate.
    return (json.dumps({
        "name": "quendavir",
        "short_name": "quendavir",
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "background_color": "#2b4c7e",
        "theme_color": "#2b4c7e",
        "icons": [{"src": icon_name(size), "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any"}
                  for size in ICON_SIZES],
    }, indent=2) + "\n").encode()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--page", required=True, help="the single-file page (assemble.py's output)")
    parser.add_argument("--icon", required=True, help="the program's icon (SVG)")
    parser.add_argument("--out", required=True, help="the folder to make, replaced whole")
    args = parser.parse_args()

    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)  # nothing of an older build may stay to be served
    out.mkdir(parents=True)
    files = {"index.html": site_page(Path(args.page).read_text(encoding="utf-8")).encode("utf-8"),
             MANIFEST: manifest()}
    for size in ICON_SIZES:
        files[icon_name(size)] = subprocess.run(
            ["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png", args.icon],
            capture_output=True, check=True).stdout

    kept = {"./": integrity(files["index.html"])} | {name: integrity(data) for name, data in files.items()}
    worker = (HERE / "site/service-worker.js").read_text(encoding="utf-8")
    for key, value in [("@PAGE_SHA256@", hashlib.sha256(files["index.html"]).hexdigest()),
                       ("@FILES@", json.dumps(kept, indent=2))]:
        if worker.count(key) != 1:
            raise SystemExit(f"service-worker.js must hold {key} once")
        worker = worker.replace(key, value)
    files["service-worker.js"] = worker.encode("utf-8")

    for name, data in files.items():
        (out / name).write_bytes(data)
    (out / "SHA256SUMS").write_text("".join(f"{hashlib.sha256(files[name]).hexdigest()}  {name}\n"
                                            for name in sorted(files)), encoding="utf-8")


if __name__ == "__main__":
    main()
