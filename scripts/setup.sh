#!/usr/bin/env bash
# setup.sh -- installs what the game needs on Debian or Ubuntu: "run" to play, "test" for the tests,
# "fuzz" for the fuzzers, "package" to build the .deb. Only missing packages are installed, so a
# second run does nothing.
set -euo pipefail

packages=(g++ cmake make pkg-config libsdl2-dev libx11-dev)
case "${1:-run}" in
  run) ;;
  # Xvfb, openbox and XTest for the end-to-end tests; x11-xserver-utils for xset, x11-xkb-utils
  # for setxkbmap (the key tests switch keyboard layouts).
  test) packages+=(libgtest-dev libbenchmark-dev xvfb openbox xdotool libx11-dev libxtst-dev x11-xserver-utils x11-xkb-utils) ;;
  fuzz) packages+=(clang libclang-rt-dev) ;;
  # dpkg-shlibdeps (dpkg-dev, which calls file) works out the package's dependencies.
  package) packages+=(dpkg-dev file gzip) ;;
  *) echo "usage: $0 run|test|fuzz|package" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
