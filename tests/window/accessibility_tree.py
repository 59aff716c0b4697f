#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the window's controls from the AT-SPI tree, as a screen reader sees
# them, and checks each one's role, name and description, and that they come
# in the order Tab goes through them (EXPECTED's order). Prints the tree's
# controls; exits 1 on a mismatch, 2 when the program never shows up.
import sys
import time

import pyatspi

EXPECTED = [
    # role, name, description; in the Tab order
    ("text", "Text", "The text to encode, or the encoded text to decode"),
    ("password text", "Password", "At most 30 characters. Enter encodes or decodes"),
    ("push button", "Encode", "Encode this text (Ctrl+Enter)"),
    ("radio button", "Encode", "The button encodes the text"),
    ("radio button", "Decode", "The button decodes the text"),
    ("combo box", "Code page", "The code page the encoded texts are written in; the one they were encoded in decodes them"),
    ("text", "Result", "The encoded or decoded text; copy it from here"),
]


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def spoken_name(node):
    # Qt names a list box by its value (the code page's number); a screen
    # reader says the caption it is labelled by first.
    if node.getRoleName() != "combo box":
        return node.name
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name
    return node.name


def walk(node, found):
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        showing = child.getState().contains(pyatspi.STATE_SHOWING)
        if showing and role in ("text", "password text", "push button", "radio button", "combo box", "panel", "label"):
            found.append((role, spoken_name(child), child.description))
        walk(child, found)


def main():
    app = find_application("quendavir", 20)
    if app is None:
        print("quendavir did not show up on the AT-SPI bus", file=sys.stderr)
        return 2
    windows = [window.name for window in app if window is not None]
    found = []
    walk(app, found)
    print(f"{'window':14} | {', '.join(windows)}")
    for role, name, description in found:
        print(f"{role:14} | {name:10} | {description}")
    failures = []
    if windows != ["quendavir"]:
        failures.append(f"window names {windows}")
    controls = [
        entry for entry in found if entry[0] in ("text", "password text", "push button", "radio button", "combo box")
    ]
    for wanted in EXPECTED:
        if wanted not in controls:
            failures.append(f"missing {wanted}")
    order = [(role, name) for role, name, _ in controls]
    tab_order = [(role, name) for role, name, _ in EXPECTED]
    if order != tab_order:
        failures.append(f"tree order {order}, not the Tab order {tab_order}")
    for role, name, description in controls:
        if not name or not description:
            failures.append(f"no name or description: {role} {name!r} {description!r}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
