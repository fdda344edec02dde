// screen.h -- the screen and input services the game is written against.
//
// One 800 x 600 surface of palette indices, a text console drawn into it in 8 x 8 cells,
// a keyboard queue, the mouse state and the pacing of the game. Everything here is plain
// free functions; the game includes this header and nothing of the display library.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTextColumns = 100;
constexpr int kTextRows = 75;

constexpr int COLOR_BLACK = 0;
constexpr int COLOR_RED = 4;
constexpr int COLOR_YELLOW = 14;
constexpr int COLOR_WHITE = 15;

// --- graphics screen ---

// Brings the screen up: full screen first, a window when that fails, the terminal when no
// display can be had at all. Only 800 x 600 x 8 is accepted. Registers close_screen to
// run at program exit. Returns false when only the terminal is left.
bool open_screen(int width, int height, int bits_per_pixel, bool full_screen);
// Stores colour mod 256 at the nearest pixel (halves away from zero); off the surface: nothing.
void set_pixel(float x, float y, int32_t colour);
// The palette index at the nearest pixel, or -1 off the surface or with no screen open.
int32_t get_pixel(float x, float y);
// A solid Bresenham line from the first point to the second, clipped to the surface.
void draw_line(float x1, float y1, float x2, float y2, int32_t colour);
// A one-pixel circle outline; pixels off the surface are skipped one by one.
void draw_circle(float cx, float cy, float radius, int32_t colour);
// Fills the surface with the text background and puts the text cursor home.
void clear_screen();
// Gives the display back. Runs by itself at program exit; harmless when nothing is open.
void close_screen();

// --- text console ---

// Moves the cursor; 0 keeps the row or column, values off the 100 x 75 grid change nothing.
void locate(int row, int column);
// Sets the foreground, and the background when one is given (each mod 256).
void set_color(int32_t foreground);
void set_color(int32_t foreground, int32_t background);
// Writes text (code page 437 bytes) from the cursor on, then CR LF when end_line is set.
void print_text(const std::string& text, bool end_line);
// Writes the display form of a number: " 5", "-5"; then CR LF when end_line is set.
void print_number(int32_t value, bool end_line);
// The display form alone, as print_number writes it.
std::string number_form(int32_t value);

// --- keyboard ---

// The oldest queued key: "" when none waits, one byte for a character key, "\xFF" plus the
// code for an extended key. Clears the key-arrived mark. Never waits.
std::string poll_key();
// Returns once a key has arrived since the last poll_key or wait_key; leaves it queued.
void wait_key();

// --- mouse and pacing ---

// x, y, wheel and buttons of the pointer, and whether it is confined to the screen: never, so 0.
// All five are -1, and the result false, when the screen lacks the focus, the pointer is outside
// the picture in a window, or the game runs in the terminal, which has no pointer.
bool query_mouse(int32_t& x, int32_t& y, int32_t& wheel, int32_t& buttons, int32_t& confined);
// Sleeps the game thread; keys go on arriving and stay queued.
void sleep_ms(int32_t ms);
// Paces a loop to one round every ms milliseconds at most: returns once ms have passed since the
// moment the previous call aimed at, so the round's own work counts toward the interval. After a
// stall the loop goes on from now, without a burst of rounds to catch up.
void pace_ms(int32_t ms);

}  // namespace screen
