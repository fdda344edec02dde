// record.cpp -- the one screen record (see record.h), and the marks that tell the display what to show.
#include "screen/record.h"

namespace screen {

ScreenState g_screen;

void mark_all_rows_locked() {
    g_screen.changed.fill(RowSpan{0, kWidth - 1});
    g_screen.any_row_changed = true;
}

}  // namespace screen
