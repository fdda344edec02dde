#!/usr/bin/env bash
# setup.sh -- installs what the game needs on Debian or Ubuntu: "run" to play, "test" for the tests,
# "fuzz" for the fuzzers, "package" to build the .deb, "web" for the game in the browser,
# "web-test" for its tests, "windows" for the Windows build and its tests under Wine. Only missing
# packages are installed, so a second run does nothing.
set -euo pipefail

packages=(g++ cmake make libsdl2-dev libx11-dev libwayland-dev)
case "${1:-run}" in
  run) ;;
  # GoogleTest and Google Benchmark; Xvfb, openbox and XTest for the end-to-end tests,
  # x11-xkb-utils for setxkbmap (the key tests switch keyboard layouts), zlib for their PNGs; clang
  # and its sanitizers' runtime for the sanitizers' build of the tests, clang-tidy for `make tidy`,
  # clang-format for `make format-check`; Weston, a Wayland compositor the end-to-end tests run the
  # game under; sway, a second one the game plays whole games on, with wtype (keys), wayvnc (its
  # virtual pointer) and grim (screenshots); mutter, GNOME's, headless in a D-Bus session of its
  # own (dbus-daemon's dbus-run-session), given keys through its remote desktop over D-Bus
  # (libdbus-1-dev).
  test) packages+=(libgtest-dev libbenchmark-dev xvfb openbox libxtst-dev x11-xkb-utils zlib1g-dev clang
                   libclang-rt-dev clang-tidy clang-format weston sway wtype grim wayvnc mutter dbus-daemon
                   libdbus-1-dev) ;;
  fuzz) packages+=(clang libclang-rt-dev) ;;
  # dpkg-shlibdeps (dpkg-dev, which calls file) works out the package's dependencies; lintian,
  # desktop-file-validate and appstreamcli check the package as a distribution would.
  package) packages+=(dpkg-dev file gzip lintian desktop-file-utils appstream) ;;
  # Emscripten builds the browser's module.
  web) packages+=(emscripten) ;;
  # Chromium, its driver and selenium play it in the tests, and Pillow reads their screenshots;
  # Firefox is driven over WebDriver BiDi's websocket (python3-websockets), WebKitGTK through its
  # driver, whose MiniBrowser needs a display (Xvfb) and a window manager to have the focus (openbox);
  # xprop and xwininfo (x11-utils) find its window when the tests read its screen.
  web-test) packages+=(emscripten chromium chromium-driver python3-selenium python3-pil firefox-esr
                       python3-websockets webkit2gtk-driver xvfb openbox x11-utils) ;;
  # The MinGW-w64 compiler in its POSIX thread model (std::thread); dpkg-dev and xz-utils unpack
  # Debian's source of SDL2 (tools/windows_sdl.sh), googletest is GoogleTest's source for the
  # Windows unit tests, wine64 and Xvfb run them and the game, and xwininfo (x11-utils) sees the
  # game's window when Wine is warmed up.
  windows) packages+=(g++-mingw-w64-x86-64-posix dpkg-dev xz-utils googletest wine64 xvfb x11-utils) ;;
  *) echo "usage: $0 run|test|fuzz|package|web|web-test|windows" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get > /dev/null; then
  echo "This machine has no apt-get. Install these packages (Debian's names) by hand, then run" >&2
  echo "the command again: ${missing[*]}" >&2
  exit 1
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  # -n: without a terminal to ask for a password on, fail at once rather than hang.
  command -v sudo > /dev/null || { echo "Not root and no sudo: install as root: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo -n)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine's automatic updates may hold apt's locks for a while: wait for them.
lock_wait=(-o DPkg::Lock::Timeout=600)
for attempt in $(seq 60); do
  "${sudo[@]}" apt-get "${lock_wait[@]}" update -qq && break
  [ "$attempt" -lt 60 ] || exit 1
  echo "apt-get update failed (apt busy?); trying again in 10 s" >&2
  sleep 10
done
"${sudo[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
