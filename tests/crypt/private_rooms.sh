#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a program reaches into the library's rooms (crypt/src): the
# programs, their front, the web page and the fuzz targets see only the public headers in
# crypt/include/quendavir/. The library's own white-box tests and benchmarks
# (tests/, bench/) reach the rooms through the CMake target
# quendavir_crypt_internals, and only they may link it.
# Usage: private_rooms.sh SOURCE_ROOT
set -euo pipefail
root=$1
cd "$root"

status=0
outside=(app cli front window web fuzz)

# Every header of a room, as the library's sources include it ("search/md5_lanes.h").
mapfile -t headers < <(cd crypt/src && find . -name '*.h' | sed 's|^\./||' | sort)
for header in "${headers[@]}"; do
  if hits=$(grep -rnF --include='*.cpp' --include='*.h' "\"$header\"" "${outside[@]}"); then
    printf 'includes the library'"'"'s private header %s:\n%s\n' "$header" "$hits"
    status=1
  fi
done

# A path into crypt/src in a source or build file outside the library.
if hits=$(grep -rnE --include='*.cpp' --include='*.h' --include='CMakeLists.txt' --include='*.cmake' \
  'crypt/src' "${outside[@]}" tests bench CMakeLists.txt cmake); then
  printf 'names crypt/src (link quendavir_crypt_internals instead, from tests/ or bench/ only):\n%s\n' "$hits"
  status=1
fi

# The white-box target, linked from anywhere but the tests and benchmarks.
if hits=$(grep -rn --include='CMakeLists.txt' --include='*.cmake' 'quendavir_crypt_internals' \
  "${outside[@]}" CMakeLists.txt cmake); then
  printf 'links the library'"'"'s internals outside tests/ and bench/:\n%s\n' "$hits"
  status=1
fi

exit $status
