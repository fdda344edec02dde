// picture.h -- turns the 8-bit surface into 32-bit pixels, scaled to fit the display and sharp.
//
// No display library here: the SDL display hands in its window surface's memory, and the
// benchmarks hand in a plain buffer. A whole-number scale repeats pixels; any other scale repeats
// them to the next whole multiple and smooths only the last step ("sharp bilinear"), so edges stay
// crisp without a blur of the whole picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "screen/mouse.h"
#include "screen/row_span.h"
#include "screen/screen.h"

namespace screen {

// A rectangle of output pixels, in the output's own coordinates.
struct Rect {
    int x, y, w, h;
};

class Picture {
public:
    // out_width x out_height pixels of 32 bits with 8-bit channels; colour_of maps palette
    // indices into that pixel format. The picture keeps 4:3, is centred and fills the output.
    void configure(int out_width, int out_height, const uint32_t colour_of[256]);

    // Takes what changed from `pixels` (the surface) into the picture's own copy: the span of
    // each row in `changed` (one per surface row), and empties the spans. Call with the screen
    // lock held; it is a plain copy.
    void take_rows(const uint8_t* pixels, RowSpan* changed);
    void take_all(const uint8_t* pixels);

    // Draws every output pixel that what was taken touches (all of them, borders included, after
    // configure), and lists the rectangles drawn in `rects`: consecutive rows changed in the same
    // columns make one rectangle.
    // Needs no lock.
    void draw(uint32_t* out, int pitch_pixels, std::vector<Rect>& rects);

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct Tap {
        int16_t first, second;  // source pixels
        uint16_t weight;        // of the second, 0..256
    };
    void build_taps(std::vector<Tap>& taps, int out_len, int src_len, double scale);
    void draw_row(int oy, uint32_t* row, int from, int to);
    const uint32_t* horizontal(int source_row, int slot, int from, int to);

    int out_width_ = 0, out_height_ = 0;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::array<uint32_t, 256> colour_{};
    std::array<uint8_t, kWidth * kHeight> shown_{};
    std::array<RowSpan, kHeight> taken_{};
    bool any_taken_ = false;
    bool redraw_all_ = true;
    std::vector<Tap> column_taps_, row_taps_;
    std::vector<int> first_out_row_, last_out_row_;  // per source row
    std::vector<int> first_out_col_, last_out_col_;  // per source column
    // Two source rows scaled across, each for the output columns hrow_from_..hrow_to_.
    std::vector<uint32_t> hrow_[2];
    int hrow_source_[2] = {-1, -1};
    int hrow_from_[2] = {0, 0}, hrow_to_[2] = {-1, -1};
    std::vector<RowSpan> out_changed_;  // per output row: the columns to draw
};

// Takes what the game changed since the last take from the screen record into the picture and
// clears the marks; everything when `all`. Call with the screen lock held: it is the one copy a
// display makes under the lock, on the desktop and in the browser alike.
void take_changed_rows_locked(Picture& picture, bool all);

// The surface pixel under output pixel (ox, oy), with the picture placed as `picture` has it. In a
// window the screen is the picture alone: its black border, and whatever lies beyond the window
// (SDL reports that while a button is held), are off the screen. Full screen covers the whole
// display, so there a pointer over the border lies on the picture's nearest edge.
PointerSpot pointer_spot(const Picture& picture, int ox, int oy, bool full_screen);

}  // namespace screen
