#!/bin/sh
# wine_game.sh -- the Windows build's morvaltrek.exe (MORVALTREK_EXE) under Wine, started where the
# end-to-end tests start the Linux program (MORVALTREK_PROGRAM names this script).
exec /usr/lib/wine/wine64 "$MORVALTREK_EXE" "$@"
