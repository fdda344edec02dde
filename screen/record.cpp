// record.cpp -- the one screen record (see record.h), and the marks that tell the display what to show.
#include "screen/record.h"

namespace screen {

ScreenState g_screen;

void mark_all_rows_locked() {
    g_screen.row_changed.fill(true);
    g_screen.changed_from.fill(0);
    g_screen.changed_to.fill(kWidth - 1);
    g_screen.any_row_changed = true;
}

}  // namespace screen
