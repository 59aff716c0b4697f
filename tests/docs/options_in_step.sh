#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the options that a program's --help names differ from those its
# manual page names, and prints the difference.
# Usage: options_in_step.sh MANUAL_PAGE PROGRAM
# (PROGRAM may come after an emulator that runs it, such as qemu-aarch64.)
set -euo pipefail
page=$1
shift

# Every -x, --long-name and -qtstyle word that starts a word: at the start of
# a line or after a blank, comma, bracket, bar or parenthesis, so that
# "single-byte" and "UTF-8" are not taken for options.
option_names() {
  grep -oE '(^|[][[:blank:],|(])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]+//' | sort -u
}

# roff writes a minus as \- and switches fonts with \fB, \fI, \fR and \fP.
from_help=$("$@" --help | option_names)
from_page=$(sed -E 's/\\-/-/g; s/\\f[BIRP]//g' "$page" | option_names)

if [[ $from_help != "$from_page" ]]; then
  echo "The options of $* --help and of $page differ (< only in --help, > only in the page):"
  diff <(echo "$from_help") <(echo "$from_page") | grep '^[<>]'
  exit 1
fi
echo "$(wc -l <<<"$from_help") options in step: $(tr '\n' ' ' <<<"$from_help")"
