// no_display_posix.cpp -- no display on Linux and in the browser (see no_display.h).
#include <cstdio>

#include "screen/no_display.h"

namespace screen {

void say_playing_in_terminal() {
    std::fputs("morvaltrek: keine Anzeige zu öffnen, das Spiel läuft im Terminal\n", stderr);
}

void no_screen_at_all() {}

}  // namespace screen
