// row_span.h -- the columns of one row that changed since a display last looked: every change
// widens the span, and taking the row empties it again.
#pragma once

#include <algorithm>
#include <cstdint>

namespace screen {

struct RowSpan {
    int16_t from = 0, to = -1;  // inclusive; empty while to < from

    bool empty() const { return to < from; }
    // Takes in columns first..last as well: one span from the leftmost to the rightmost change.
    void widen(int first, int last) {
        if (empty()) {
            from = static_cast<int16_t>(first), to = static_cast<int16_t>(last);
            return;
        }
        from = static_cast<int16_t>(std::min<int>(from, first));
        to = static_cast<int16_t>(std::max<int>(to, last));
    }
};

}  // namespace screen
