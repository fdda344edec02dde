#!/usr/bin/env bash
# run_tests.sh -- the Windows build tested under Wine (`make windows-test`).
#
#   tests/windows/run_tests.sh WINDOWS_TEST_BUILD LINUX_TEST_BUILD
#
# First the unit tests, cross-compiled, under wine64. Then the end-to-end tests of the Linux build,
# each on its own Xvfb, driving the Windows test build's morvaltrek.exe through Wine instead of the
# Linux program: real X input, the real screen read back. Wine keeps its state in a prefix of its
# own in the build folder, made on the first run (about 10 s); Mono and Gecko are not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
windows_build=$(realpath "$1")
linux_build=$(realpath "$2")

export WINEPREFIX=$windows_build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The 64-bit loader: the plain `wine` wrapper looks for the 32-bit part, which is not installed.
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing a Wine prefix in $WINEPREFIX"
  env -u DISPLAY "$wine" wineboot --init > /dev/null 2>&1
fi

echo "== unit tests under Wine"
(cd "$windows_build" && env -u DISPLAY "$wine" tests/windows/unit_tests.exe --gtest_brief=1)
/usr/lib/wine/wineserver -w  # the next Wine starts afresh, on the test's own X server

# The end-to-end tests whose program may be any build of the game. Those of the POSIX save (files
# of other users, kills during a save), the terminal, a second window manager's focus and the
# X server's depths belong to the Linux program alone, and so do those that count on a full-screen
# request going ungranted without a window manager (Wine grants it). Signals become the console's
# Ctrl+C on Windows, and a program the tests start has no console.
e2e=(
  'TitleEndToEnd.ShowsTheTitleOverNoiseTakesKeysAndEndsOnEscape'
  'TitleEndToEnd.AltEnterSwitchesBetweenFullScreenAndWindow'
  'TitleEndToEnd.AClickOnTheWindowsCloseBoxLeavesTheGameItsKeys'
  'GameEndToEnd.*'
  'KeysEndToEnd.OnAUsLayoutRightAltIsAnAltAndItsKeysQueueNothing'
  'KeysEndToEnd.OnAGermanLayoutAltGrTypesItsCharacters'
  'WindowsEndToEnd.*'
)
# Wine's first start of a windowed program on a display sets up its desktop and X driver in the
# prefix and takes seconds more than the next ones, more still on a busy machine: the game is
# started once here, before any test counts time, and ended as soon as its window is there.
echo "== Wine warmed up: the game started once on Xvfb"
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  "$1" "$2" &
  for _ in $(seq 240); do
    xwininfo -root -tree | grep -q "\"morvaltrek\"" && break
    sleep 0.5
  done
  /usr/lib/wine/wineserver -k
  wait' warm-up "$wine" "$windows_build/morvaltrek.exe" || true

echo "== end-to-end under Wine on Xvfb"
filter=$(IFS=:; echo "${e2e[*]}")
MORVALTREK_PROGRAM=$root/tests/windows/wine_game.sh MORVALTREK_EXE=$windows_build/morvaltrek.exe \
  "$linux_build/tests/e2e_tests" --gtest_filter="$filter" --gtest_brief=1
