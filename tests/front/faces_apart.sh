#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a face stands on another face's sources, or when the front they
# share depends on Qt: the window, the web page and the tool meet only in
# front/ (and the library below it).
# Usage: faces_apart.sh SOURCE_ROOT
set -euo pipefail
cd "$1"
status=0

report() {
  printf '%s:\n%s\n' "$1" "$2"
  status=1
}

for face in web cli; do
  if hits=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.js' --include='CMakeLists.txt' \
    '(\.\./|/)window/(src|include)|quendavir/window/' "$face"); then
    report "$face/ names the window's sources" "$hits"
  fi
done
if hits=$(grep -rnE --include='*.cpp' --include='*.h' --include='CMakeLists.txt' \
  '\.\./(cli|web)/|#include <Q|Qt6::' front); then
  report "front/ depends on a face or on Qt" "$hits"
fi
exit $status
