#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the window's controls from the AT-SPI tree, the window started in
# LANGUAGE, and checks that a screen reader hears the catalogue's words
# (po/LANGUAGE.po: an entry still untranslated is skipped, its word stays
# English), and that in a right-to-left language the layout is mirrored.
# Usage: accessibility_language.py LANGUAGE; exits 1 on a mismatch, 2 when
# the program never shows up, 77 when the catalogue has none of the words.
import pathlib
import sys

import pyatspi

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "po"))
import catalogue  # noqa: E402
from accessibility_tree import find_application, spoken_name  # noqa: E402

# role, the English word its name is said from; in the Tab order.
CONTROLS = [
    ("text", "Text"),
    ("password text", "Password"),
    ("push button", "&Encode"),
    ("radio button", "&Encode"),
    ("radio button", "&Decode"),
    ("combo box", "&Code page"),
    ("text", "Result"),
]
RIGHT_TO_LEFT = {"ar", "he"}


def without_access_key(caption):
    # As front::WithoutAccessKey: "&&" is one "&", any other "&" goes.
    out, i = [], 0
    while i < len(caption):
        if caption[i] == "&":
            i += 1
            if i < len(caption) and caption[i] == "&":
                out.append("&")
                i += 1
            continue
        out.append(caption[i])
        i += 1
    return "".join(out)


def controls(node, found):
    roles = {role for role, _ in CONTROLS}
    for child in node:
        if child is None:
            continue
        if child.getRoleName() in roles and child.getState().contains(pyatspi.STATE_SHOWING):
            extents = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            found.append((child.getRoleName(), spoken_name(child), extents.x, extents.width))
        controls(child, found)


def main():
    language = sys.argv[1]
    words = catalogue.translations(language)
    app = find_application("quendavir", 20)
    if app is None:
        print("quendavir did not show up on the AT-SPI bus", file=sys.stderr)
        return 2
    found = []
    controls(app, found)
    for role, name, x, width in found:
        print(f"{role:14} | {name:24} | x {x}, width {width}")
    failures = []
    if [role for role, *_ in found] != [role for role, _ in CONTROLS]:
        failures.append(f"controls {[role for role, *_ in found]}")
        found = []
    checked = 0
    for (role, english), (_, name, _, _) in zip(CONTROLS, found):
        if english not in words:
            print(f"skipped: {english!r} is not translated yet")
            continue
        checked += 1
        wanted = without_access_key(words[english])
        if name != wanted:
            failures.append(f"{role} says {name!r}, the catalogue {wanted!r}")
    if checked == 0 and not failures:
        # Nothing translated: the window stays English, laid out left to right.
        print(f"skipped: po/{language}.po has none of the window's words yet")
        return 77
    if found:
        by_word = {(role, english): (x, width) for (role, english), (_, _, x, width) in zip(CONTROLS, found)}
        password_x, password_width = by_word[("password text", "Password")]
        option_x, option_width = by_word[("radio button", "&Encode")]
        if language in RIGHT_TO_LEFT:
            # Mirrored: the options' frame on the left of the password box.
            if option_x + option_width > password_x:
                failures.append(f"option at x {option_x} is not left of the password box at x {password_x}")
        elif option_x < password_x + password_width:
            failures.append(f"option at x {option_x} is not right of the password box at x {password_x}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
