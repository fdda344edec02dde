#!/usr/bin/env bash
# setup.sh -- installs what the game (and, with "test", its tests) needs on Debian or Ubuntu.
# Only missing packages are installed, so a second run does nothing.
set -euo pipefail

packages=(g++ cmake make pkg-config libsdl2-dev)
if [ "${1:-run}" = test ]; then
  # Xvfb, openbox and XTest for the end-to-end tests; x11-xserver-utils for xset.
  packages+=(libgtest-dev libbenchmark-dev xvfb openbox xdotool libx11-dev libxtst-dev x11-xserver-utils)
fi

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
