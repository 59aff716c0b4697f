# SPDX-License-Identifier: GPL-3.0-or-later
# What the scripts share. Each goes to the repository's top folder first, then
#   source scripts/lib/common.sh

# Runs a command and prints how long it took: stage "TSan build" cmake --build ...
stage() {
  local name=$1; shift
  local start=$SECONDS
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

# Runs a command with its standard output dropped: stage "configure" quiet cmake --preset ...
quiet() {
  "$@" >/dev/null
}

# Runs a command as root: directly when root already, else through sudo.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages named that are not installed yet (package:arch
# names too), after refreshing the package lists; does nothing when none is missing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}" >&2
  # Through env: sudo would drop an exported DEBIAN_FRONTEND.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
