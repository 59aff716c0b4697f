#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the catalogues: the template holds every word the sources mark, and
each language's catalogue translates every word, keeps its placeholders and
line breaks, and gives each caption one access key, none alike among the
captions of one window. Exits 1 naming each fault.
Usage: po/check.py [LANGUAGE ...]   (every language of po/LINGUAS by default;
--no-template skips the template check, which needs xgettext)"""
import collections
import re
import subprocess
import sys
import tempfile

import catalogue

# The captions one window shows together, each with an access key.
WINDOWS = {"the main window": ["&Encode", "&Decode", "&Code page"]}


def placeholders(text):
    """%1 ... %9, each as often as it comes; "%%" is a percent sign."""
    return collections.Counter(re.findall(r"%[1-9]", text.replace("%%", "")))


def access_keys(text):
    """The characters each single & marks ("&&" is a literal &)."""
    return [m.group(1) for m in re.finditer(r"(?<!&)&([^&\s])", text.replace("&&", ""))]


def check_template(faults):
    with tempfile.TemporaryDirectory() as folder:
        fresh = f"{folder}/fresh.pot"
        subprocess.run([str(catalogue.HERE / "update"), "--pot-only", fresh], check=True)
        wanted = [(e.context, e.msgid) for e in catalogue.read(fresh) if e.msgid]
    kept = [(e.context, e.msgid) for e in catalogue.read(catalogue.HERE / "quendavir.pot") if e.msgid]
    if wanted != kept:
        missing = [m for _, m in sorted(set(wanted) - set(kept), key=str)]
        stale = [m for _, m in sorted(set(kept) - set(wanted), key=str)]
        faults.append(f"po/quendavir.pot is not the sources' words (run po/update): new {missing[:5]}, "
                      f"gone {stale[:5]}")


def check_language(language, english, faults):
    entries = {e.msgid: e for e in catalogue.read(catalogue.HERE / f"{language}.po") if e.msgid and not e.obsolete}
    for msgid in english:
        entry = entries.get(msgid)
        where = f"{language}.po: {msgid[:60]!r}"
        if entry is None:
            faults.append(f"{where}: missing (run po/update)")
            continue
        if not entry.msgstr or "fuzzy" in entry.flags:
            faults.append(f"{where}: unfinished")
            continue
        if placeholders(entry.msgstr) != placeholders(msgid):
            faults.append(f"{where}: placeholders {sorted(placeholders(entry.msgstr).elements())}, "
                          f"English has {sorted(placeholders(msgid).elements())}")
        if entry.msgstr.count("\n\n") != msgid.count("\n\n"):
            faults.append(f"{where}: the paragraphs (empty lines) differ from the English")
        if access_keys(msgid) and len(access_keys(entry.msgstr)) != 1:
            faults.append(f"{where}: a caption needs exactly one access key (&), has {access_keys(entry.msgstr)}")
    for window, captions in WINDOWS.items():
        keys = [access_keys(entries[c].msgstr) for c in captions if c in entries and entries[c].msgstr]
        letters = [k[0].casefold() for k in keys if len(k) == 1]
        if len(letters) != len(set(letters)):
            faults.append(f"{language}.po: two captions of {window} share an access key: {letters}")


def main(args):
    faults = []
    template = "--no-template" not in args
    languages = [a for a in args if not a.startswith("--")] or catalogue.languages()
    if template:
        check_template(faults)
    if catalogue.languages() != [tag for tag in catalogue.names() if tag != "en"]:
        faults.append("po/LINGUAS and po/LANGUAGES name different languages")
    english = [e.msgid for e in catalogue.read(catalogue.HERE / "quendavir.pot") if e.msgid]
    for language in languages:
        check_language(language, english, faults)
        result = subprocess.run(["msgfmt", "--check", "-o", "/dev/null", str(catalogue.HERE / f"{language}.po")],
                                capture_output=True, text=True)
        if result.returncode:
            faults.append(f"{language}.po: msgfmt --check: {result.stderr.strip()}")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} faults in {len(languages)} catalogues" if faults else
          f"catalogues complete: {', '.join(languages)} ({len(english)} words)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
