#!/usr/bin/env bash
# check_deb.sh -- builds the Debian package in BUILD_DIR, installs it with apt-get, proves the
# installed game starts (in the terminal, without a display), and removes it again.
# Needs dpkg-dev and file (for CPack's dependency list); uses sudo when not root.
# Usage: tools/check_deb.sh BUILD_DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVALTREK_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/morvaltrek_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/morvaltrek_*.deb)

dpkg-deb -I "$deb"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0 (>=' || { echo "no versioned SDL2 dependency" >&2; exit 1; }
listing=$(dpkg-deb -c "$deb")
echo "$listing"
for f in usr/bin/morvaltrek usr/share/applications/morvaltrek.desktop \
         usr/share/icons/hicolor/32x32/apps/morvaltrek.png usr/share/man/man6/morvaltrek.6.gz; do
  grep -q " \./$f\$" <<< "$listing" || { echo "missing from the package: $f" >&2; exit 1; }
done
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$src/data/morvaltrek.desktop"; fi
if command -v python3 > /dev/null; then "$src/tools/make_icon.py" --check; fi

export DEBIAN_FRONTEND=noninteractive
trap '$sudo apt-get remove -y -qq morvaltrek > /dev/null || true' EXIT
$sudo apt-get install -y -qq "$deb"
command -v morvaltrek
if command -v man > /dev/null; then man -w morvaltrek; fi

# In a scratch folder, so no high-score file lands anywhere that matters. Ending by the timeout
# (124) is the expected way out; the title text proves it got that far.
run=$(mktemp -d)
status=0
(cd "$run" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 3 morvaltrek < /dev/null > out 2>&1) || status=$?
grep -q "Morvaltrek Release V1.0" "$run/out" || { echo "no title screen (exit $status)" >&2; exit 1; }
[ "$status" -eq 0 ] || [ "$status" -eq 124 ] || { echo "morvaltrek exited with $status" >&2; exit 1; }
rm -rf "$run"
echo "check_deb: $(basename "$deb") is fine"
