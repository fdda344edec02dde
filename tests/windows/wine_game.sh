#!/bin/sh
# wine_game.sh -- the Windows build's morvaltrek.exe (MORVALTREK_EXE) under Wine, started where the
# end-to-end tests start the Linux program (MORVALTREK_PROGRAM names this script).
#
# Wine's server, and its desktop process with the X display it opened, outlive a program by a few
# seconds; each test has an X server of its own, so the last test's Wine must be gone first.
/usr/lib/wine/wineserver -w
exec /usr/lib/wine/wine64 "$MORVALTREK_EXE" "$@"
