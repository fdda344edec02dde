// picture.cpp -- the surface as 32-bit pixels, scaled to the display (see picture.h).
#include "screen/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "screen/record.h"

namespace screen {

namespace {

// Blends two pixels of four 8-bit channels, whatever their order; weight 0..256 of b.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t rb = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return rb | ag;
}

}  // namespace

void Picture::build_taps(std::vector<Tap>& taps, int out_len, int src_len, double scale) {
    // Sharp bilinear: inside each source pixel the middle part (all of it at a whole-number
    // scale) shows the pixel flat, and only a band at its edge, as wide as one output pixel of the
    // whole-multiple picture, blends into the neighbour.
    const double prescale = std::max(1.0, std::ceil(scale - 1e-9));
    const double flat = 0.5 - 0.5 / prescale;
    taps.resize(out_len);
    for (int o = 0; o < out_len; ++o) {
        const double t = (o + 0.5) / scale;
        const double cell = std::floor(t);
        const double from_middle = t - cell - 0.5;
        const double f = (from_middle - std::clamp(from_middle, -flat, flat)) * prescale + 0.5;
        const double p = cell + f - 0.5;
        const double base = std::floor(p);
        int first = static_cast<int>(base), second = first + 1;
        auto weight = static_cast<uint16_t>(std::lround((p - base) * 256));
        if (weight == 256) first = second, weight = 0;
        first = std::clamp(first, 0, src_len - 1);
        second = std::clamp(second, 0, src_len - 1);
        taps[o] = {static_cast<int16_t>(first), static_cast<int16_t>(second), weight};
    }
}

void Picture::configure(int out_width, int out_height, const uint32_t colour_of[256]) {
    out_width_ = out_width, out_height_ = out_height;
    std::copy(colour_of, colour_of + 256, colour_.begin());
    const double scale = std::min(double(out_width) / kWidth, double(out_height) / kHeight);
    width_ = std::clamp(static_cast<int>(std::lround(kWidth * scale)), 1, out_width);
    height_ = std::clamp(static_cast<int>(std::lround(kHeight * scale)), 1, out_height);
    left_ = (out_width - width_) / 2;
    top_ = (out_height - height_) / 2;
    build_taps(column_taps_, width_, kWidth, double(width_) / kWidth);
    build_taps(row_taps_, height_, kHeight, double(height_) / kHeight);
    // Which output rows and columns each source row and column reaches.
    const auto reach = [](const std::vector<Tap>& taps, int src_len, std::vector<int>& first, std::vector<int>& last) {
        first.assign(src_len, int(taps.size()));
        last.assign(src_len, -1);
        for (int o = 0; o < int(taps.size()); ++o) {
            for (int src : {int(taps[o].first), taps[o].weight ? int(taps[o].second) : -1}) {
                if (src < 0) continue;
                first[src] = std::min(first[src], o);
                last[src] = std::max(last[src], o);
            }
        }
    };
    reach(row_taps_, kHeight, first_out_row_, last_out_row_);
    reach(column_taps_, kWidth, first_out_col_, last_out_col_);
    for (auto& row : hrow_) row.assign(width_, 0);
    hrow_source_[0] = hrow_source_[1] = -1;
    out_changed_.assign(height_, RowSpan{});
    redraw_all_ = true;
}

void Picture::take_rows(const uint8_t* pixels, RowSpan* changed) {
    for (int y = 0; y < kHeight; ++y) {
        if (changed[y].empty()) continue;
        const int first = changed[y].from, last = changed[y].to;
        changed[y] = RowSpan{};
        const size_t at = static_cast<size_t>(y) * kWidth + first;
        std::memcpy(&shown_[at], pixels + at, static_cast<size_t>(last) - static_cast<size_t>(first) + 1);
        taken_[y].widen(first, last);
        any_taken_ = true;
    }
}

void Picture::take_all(const uint8_t* pixels) {
    std::memcpy(shown_.data(), pixels, shown_.size());
    taken_.fill(RowSpan{0, kWidth - 1});
    any_taken_ = true;
}

const uint32_t* Picture::horizontal(int source_row, int slot, int from, int to) {
    uint32_t* out = hrow_[slot].data();
    if (hrow_source_[slot] == source_row && hrow_from_[slot] <= from && hrow_to_[slot] >= to) return out;
    const uint8_t* src = &shown_[static_cast<size_t>(source_row) * kWidth];
    for (int ox = from; ox <= to; ++ox) {
        const Tap& tap = column_taps_[ox];
        const uint32_t a = colour_[src[tap.first]];
        out[ox] = tap.weight ? blend(a, colour_[src[tap.second]], tap.weight) : a;
    }
    hrow_source_[slot] = source_row;
    hrow_from_[slot] = from;
    hrow_to_[slot] = to;
    return out;
}

// Draws output columns from..to of output row oy (in the picture's own coordinates) into `row`,
// which points at the picture's column 0 of that row.
void Picture::draw_row(int oy, uint32_t* row, int from, int to) {
    if (width_ == kWidth && height_ == kHeight) {  // one to one: the common windowed case
        const uint8_t* src = &shown_[static_cast<size_t>(oy) * kWidth];
        for (int x = from; x <= to; ++x) row[x] = colour_[src[x]];
        return;
    }
    const Tap& tap = row_taps_[oy];
    // The two slots hold the upper and lower source rows, so neighbouring output rows reuse them.
    const uint32_t* upper = horizontal(tap.first, tap.first & 1, from, to);
    if (!tap.weight) {
        std::memcpy(row + from, upper + from, sizeof(uint32_t) * static_cast<size_t>(to - from + 1));
        return;
    }
    const uint32_t* lower = horizontal(tap.second, tap.second & 1, from, to);
    for (int ox = from; ox <= to; ++ox) row[ox] = blend(upper[ox], lower[ox], tap.weight);
}

void Picture::draw(uint32_t* out, int pitch_pixels, std::vector<Rect>& rects) {
    rects.clear();
    if (redraw_all_) {
        // After a new size the border is black and every row is drawn.
        for (int y = 0; y < out_height_; ++y)
            std::fill_n(out + static_cast<size_t>(y) * pitch_pixels, out_width_, colour_[COLOR_BLACK]);
        std::fill(out_changed_.begin(), out_changed_.end(), RowSpan{});
        redraw_all_ = false;
        taken_.fill(RowSpan{});
        any_taken_ = false;
        hrow_source_[0] = hrow_source_[1] = -1;
        for (int oy = 0; oy < height_; ++oy)
            draw_row(oy, out + static_cast<size_t>(oy + top_) * pitch_pixels + left_, 0, width_ - 1);
        rects.push_back({0, 0, out_width_, out_height_});
        return;
    }
    if (!any_taken_) return;
    for (int y = 0; y < kHeight; ++y) {
        if (taken_[y].empty()) continue;
        const RowSpan taken = taken_[y];
        taken_[y] = RowSpan{};
        // The output columns that the taken source columns reach (none, where a picture smaller
        // than the surface skips them).
        int from = width_, to = -1;
        for (int x = taken.from; x <= taken.to; ++x) {
            from = std::min(from, first_out_col_[x]);
            to = std::max(to, last_out_col_[x]);
        }
        if (hrow_source_[0] == y) hrow_source_[0] = -1;
        if (hrow_source_[1] == y) hrow_source_[1] = -1;
        if (to < from) continue;
        for (int oy = first_out_row_[y]; oy <= last_out_row_[y]; ++oy) out_changed_[oy].widen(from, to);
    }
    any_taken_ = false;
    for (int oy = 0; oy < height_; ++oy) {
        if (out_changed_[oy].empty()) continue;
        const int from = out_changed_[oy].from, to = out_changed_[oy].to;
        out_changed_[oy] = RowSpan{};
        draw_row(oy, out + static_cast<size_t>(oy + top_) * pitch_pixels + left_, from, to);
        // Consecutive rows changed in the same columns make one rectangle (the title's band of
        // columns is one); any other row starts a rectangle of its own.
        const int x = left_ + from, y = top_ + oy, w = to - from + 1;
        if (!rects.empty() && rects.back().y + rects.back().h == y && rects.back().x == x && rects.back().w == w)
            ++rects.back().h;
        else rects.push_back({x, y, w, 1});
    }
}

void take_changed_rows_locked(Picture& picture, bool all) {
    if (all) {
        picture.take_all(g_screen.pixels.data());
        g_screen.changed.fill(RowSpan{});
    } else if (g_screen.any_row_changed) {
        picture.take_rows(g_screen.pixels.data(), g_screen.changed.data());
    }
    g_screen.any_row_changed = false;
}

PointerSpot pointer_spot(const Picture& picture, int ox, int oy, bool full_screen) {
    if (picture.width() <= 0 || picture.height() <= 0) return {};
    const double x = std::floor(double(ox - picture.left()) * kWidth / picture.width());
    const double y = std::floor(double(oy - picture.top()) * kHeight / picture.height());
    if (full_screen)
        return {static_cast<int32_t>(std::clamp(x, 0.0, kWidth - 1.0)),
                static_cast<int32_t>(std::clamp(y, 0.0, kHeight - 1.0)), true};
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return {};
    return {static_cast<int32_t>(x), static_cast<int32_t>(y), true};
}

}  // namespace screen
