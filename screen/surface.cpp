// surface.cpp -- the 800 x 600 surface of palette indices: pixels, lines, circles, clearing.
//
// The surface is the game's world: rails, obstacles and the target exist only as these bytes, and
// the game finds them again by reading single pixels. So every drawing here paints an exact set
// of pixels, and every one takes the screen lock once for all of its pixels, so the display never
// shows half a line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "screen/record.h"

namespace screen {

namespace {

// Nearest whole number, halves away from zero. Far-off values (and NaN) are pinned a long way off
// the surface, where they stay off it without overflowing an int.
inline int to_pixel(double v) {
    constexpr double kFar = 1e9;
    if (!(v > -kFar && v < kFar)) return v > 0 ? static_cast<int>(kFar) : -static_cast<int>(kFar);
    // For the game's float coordinates v + 0.5 is exact in a double, so this rounds truly, and it
    // is cheaper than lround on set_pixel's hot path.
    return v > 0 ? static_cast<int>(v + 0.5) : static_cast<int>(v - 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

inline void plot_locked(int x, int y, uint8_t colour) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kWidth) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(kHeight))
        return;
    g_screen.pixels[static_cast<size_t>(y) * kWidth + x] = colour;
    mark_changed_locked(y, x, x);
}

// Cohen-Sutherland outcodes against 0..799 x 0..599.
enum : int { kInside = 0, kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

int outcode(double x, double y) {
    int code = kInside;
    if (x < 0) code |= kLeft;
    else if (x > kWidth - 1) code |= kRight;
    if (y < 0) code |= kTop;
    else if (y > kHeight - 1) code |= kBottom;
    return code;
}

// Clips the segment to the surface; false when nothing of it lies on the surface.
bool clip_line(double& x1, double& y1, double& x2, double& y2) {
    int code1 = outcode(x1, y1), code2 = outcode(x2, y2);
    for (;;) {
        if (!(code1 | code2)) return true;
        if (code1 & code2) return false;
        int out = code1 ? code1 : code2;
        double x = 0, y = 0;
        if (out & kBottom) {
            x = x1 + (x2 - x1) * (kHeight - 1 - y1) / (y2 - y1);
            y = kHeight - 1;
        } else if (out & kTop) {
            x = x1 + (x2 - x1) * (0 - y1) / (y2 - y1);
            y = 0;
        } else if (out & kRight) {
            y = y1 + (y2 - y1) * (kWidth - 1 - x1) / (x2 - x1);
            x = kWidth - 1;
        } else {
            y = y1 + (y2 - y1) * (0 - x1) / (x2 - x1);
            x = 0;
        }
        if (out == code1) {
            x1 = x, y1 = y;
            code1 = outcode(x1, y1);
        } else {
            x2 = x, y2 = y;
            code2 = outcode(x2, y2);
        }
    }
}

// Bresenham from (x1, y1) to (x2, y2), both ends included. A decision value of exactly 0 steps
// the minor axis, so the order of the ends matters and is kept.
void rasterise_locked(int x1, int y1, int x2, int y2, uint8_t colour) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1;
    if (dx >= dy) {
        int d = 2 * dy - dx;
        for (int i = 0; i <= dx; ++i) {
            plot_locked(x, y, colour);
            if (d >= 0) y += sy, d -= 2 * dx;
            x += sx, d += 2 * dy;
        }
    } else {
        int d = 2 * dx - dy;
        for (int i = 0; i <= dy; ++i) {
            plot_locked(x, y, colour);
            if (d >= 0) x += sx, d -= 2 * dy;
            y += sy, d += 2 * dx;
        }
    }
}

}  // namespace

void set_pixel(float x, float y, int32_t colour) {
    const int px = to_pixel(x), py = to_pixel(y);
    std::lock_guard guard(g_screen.lock);
    if (g_screen.has_surface) plot_locked(px, py, static_cast<uint8_t>(colour));
}

int32_t get_pixel(float x, float y) {
    const int px = to_pixel(x), py = to_pixel(y);
    std::lock_guard guard(g_screen.lock);
    if (!g_screen.has_surface || static_cast<unsigned>(px) >= static_cast<unsigned>(kWidth) ||
        static_cast<unsigned>(py) >= static_cast<unsigned>(kHeight))
        return -1;
    return g_screen.pixels[static_cast<size_t>(py) * kWidth + px];
}

void draw_line(float x1, float y1, float x2, float y2, int32_t colour) {
    double ax = to_pixel(x1), ay = to_pixel(y1), bx = to_pixel(x2), by = to_pixel(y2);
    if (!clip_line(ax, ay, bx, by)) return;
    std::lock_guard guard(g_screen.lock);
    if (!g_screen.has_surface) return;
    rasterise_locked(to_pixel(ax), to_pixel(ay), to_pixel(bx), to_pixel(by), static_cast<uint8_t>(colour));
}

void draw_circle(float cx, float cy, float radius, int32_t colour) {
    const int x0 = to_pixel(cx), y0 = to_pixel(cy);
    const int r = std::clamp(to_pixel(radius), 0, 1 << 20);
    const auto c = static_cast<uint8_t>(colour);
    std::lock_guard guard(g_screen.lock);
    if (!g_screen.has_surface) return;
    plot_locked(x0 - r, y0, c);
    plot_locked(x0 + r, y0, c);
    // Walks one octant pair at a time with the error terms of R^3 scale; 64 bits keep them exact.
    int xl = x0 - r, xr = x0 + r, yd = y0, yu = y0, k = r;
    const int64_t q = int64_t{r} * r;
    int64_t e = q * r, ex = 2 * q * r, ey = 0;
    while (k > 0) {
        if (e > 0) ++yd, --yu, ey += 2 * q, e -= ey;
        if (e <= 0) --k, ++xl, --xr, ex -= 2 * q, e += ex;
        plot_locked(xl, yd, c);
        plot_locked(xr, yd, c);
        plot_locked(xl, yu, c);
        plot_locked(xr, yu, c);
    }
}

void clear_screen() {
    std::lock_guard guard(g_screen.lock);
    Console& con = g_screen.console;
    if (g_screen.has_surface) g_screen.pixels.fill(con.background);
    con.chars.fill(' ');
    con.colours.fill(con.background);
    con.row = 1, con.column = 1;
    mark_all_rows_locked();
}

}  // namespace screen
