#!/bin/sh
# wine_game.sh -- the Windows build's morvaltrek.exe (MORVALTREK_EXE) under Wine, started where the
# end-to-end tests start the Linux program (MORVALTREK_PROGRAM names this script).
#
# Wine's server, and its desktop process with the X display it opened, outlive a program by a few
# seconds; each test has an X server of its own, so the last test's Wine must be gone first.
#
# With MORVALTREK_CONSOLE set, the game is started from a console, as a player types its name in
# cmd: Wine's cmd runs in the test's terminal, and the game shares cmd's console.
/usr/lib/wine/wineserver -w
if [ -n "$MORVALTREK_CONSOLE" ]; then
  exec /usr/lib/wine/wine64 cmd /c "$(/usr/lib/wine/wine64 winepath -w "$MORVALTREK_EXE")" "$@"
fi
exec /usr/lib/wine/wine64 "$MORVALTREK_EXE" "$@"
