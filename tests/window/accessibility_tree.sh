#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the window on a virtual X display with the AT-SPI bus in a D-Bus
# session of its own, and reads its accessibility tree with CHECK
# (accessibility_tree.py by default), the window in LANGUAGE where one is
# given (CHECK is given it too).
# Usage: accessibility_tree.sh PROGRAM [CHECK [LANGUAGE]]; exits 77 (skipped)
# when Xvfb, the AT-SPI bus or python3-pyatspi are missing.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
check=${2:-$here/accessibility_tree.py}
language=${3:-}

if [[ -z ${QUENDAVIR_A11Y_INNER:-} ]]; then
  for tool in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
  done
  /usr/bin/python3 -c "import pyatspi" 2> /dev/null || { echo "skipped: python3-pyatspi is missing" >&2; exit 77; }
  QUENDAVIR_A11Y_INNER=1 exec dbus-run-session -- "$0" "$@"
fi

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
}
trap cleanup EXIT

# A display number of our own: the first free one from 90, or from
# QUENDAVIR_A11Y_DISPLAY where a machine hands out display numbers.
display=${QUENDAVIR_A11Y_DISPLAY:-90}
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done

/usr/libexec/at-spi-bus-launcher --launch-immediately > /dev/null 2>&1 &
pids+=($!)
sleep 1

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
home=$(mktemp -d)
pids_home=$home
if [[ -n $language ]]; then
  # As a desktop in that language sets it; LANGUAGE comes first.
  export LANGUAGE=$language LANG=C.UTF-8 LC_ALL=
fi
XDG_DATA_HOME=$home "$program" > /dev/null 2>&1 &
pids+=($!)
status=0
/usr/bin/python3 "$check" ${language:+"$language"} || status=$?
rm -rf "$pids_home"
exit "$status"
