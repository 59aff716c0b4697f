# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the catalogues (gettext PO files): what the page's build and the
checks need of them, with nothing beyond Python's standard library."""
import ast
import pathlib
from dataclasses import dataclass, field

HERE = pathlib.Path(__file__).resolve().parent


@dataclass
class Entry:
    msgid: str
    msgstr: str = ""
    context: str | None = None
    flags: set[str] = field(default_factory=set)
    comments: list[str] = field(default_factory=list)
    locations: list[str] = field(default_factory=list)
    obsolete: bool = False


def read(path):
    """The entries of a PO file, its header (msgid "") first."""
    entries, entry, part = [], None, None

    def finish():
        nonlocal entry
        if entry is not None and entry.msgid is not None:
            entries.append(entry)
        entry = None

    for raw in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        obsolete = line.startswith("#~")
        if obsolete:
            line = line[2:].strip()
        if not line:
            finish()
            continue
        if line.startswith("#"):
            if entry is not None and entry.msgid is not None and part == "msgstr":
                finish()
            if entry is None:
                entry = Entry(msgid=None)
            if line.startswith("#,"):
                entry.flags |= {flag.strip() for flag in line[2:].split(",")}
            elif line.startswith("#."):
                entry.comments.append(line[2:].strip())
            elif line.startswith("#:"):
                entry.locations += line[2:].split()
            continue
        keyword, _, rest = line.partition(" ")
        if keyword in ("msgctxt", "msgid", "msgstr"):
            if keyword in ("msgctxt", "msgid") and entry is not None and entry.msgid is not None:
                finish()
            if entry is None:
                entry = Entry(msgid=None)
            entry.obsolete = obsolete
            part = keyword
            value = ast.literal_eval(rest)
            if keyword == "msgctxt":
                entry.context = value
            else:
                setattr(entry, keyword, value)
        elif line.startswith('"') and entry is not None:
            value = ast.literal_eval(line)
            if part == "msgctxt":
                entry.context += value
            else:
                setattr(entry, part, getattr(entry, part) + value)
    finish()
    return entries


def languages():
    """The languages there are catalogues for, as po/LINGUAS lists them."""
    return (HERE / "LINGUAS").read_text(encoding="utf-8").split()


def translations(language, folder=None):
    """English word -> its translation, for the finished entries of one
    language (an empty or fuzzy one is left out: the word stays English);
    with `folder`, only the words of the sources under it ("front/")."""
    return {
        e.msgid: e.msgstr
        for e in read(HERE / f"{language}.po")
        if e.msgid and e.msgstr and not e.obsolete and "fuzzy" not in e.flags and e.context is None
        and (folder is None or any(where.startswith(folder) for where in e.locations))
    }


def names():
    """Each language's tag -> (its own name for itself, its direction), from
    po/LANGUAGES: what a list of languages shows, and how a page lays it out."""
    table = {}
    for line in (HERE / "LANGUAGES").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            tag, name, direction = line.split("\t")
            table[tag] = (name, direction)
    return table
