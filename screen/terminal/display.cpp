// display.cpp -- the fallback when no display can be had: text in the terminal.
//
// The drawing does nothing here; the console's characters are shown in the terminal and keys are
// read from it one by one (tty.h has the platform's terminal). It must do no harm: the text is
// written at most ten times a second and only when it changed, and a closed input is left alone,
// not spun on.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "screen/terminal/display.h"

#include "screen/cp437.h"
#include "screen/pacing.h"
#include "screen/record.h"
#include "screen/terminal/keys.h"
#include "screen/terminal/tty.h"

namespace screen {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kEscapeWait = std::chrono::milliseconds(30);

struct Terminal {
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::string last_frame;
};

Terminal terminal;

// The sixteen colours in ANSI order: the palette has blue where ANSI has red.
std::string colour_code(uint8_t colour) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (colour >= 16) return "\x1b[37m";
    return "\x1b[" + std::to_string((colour & 8 ? 90 : 30) + kAnsi[colour & 7]) + "m";
}

// The text grid as the terminal shows it. A terminal shorter than the grid shows only the rows
// that hold text, in order, which is all of the game's text. Only the copy of the grid is made
// under the screen lock; asking the terminal its size and encoding the text are not.
std::string compose_frame() {
    std::array<uint8_t, kTextRows * kTextColumns> all_chars, all_colours;
    {
        std::lock_guard guard(g_screen.lock);
        all_chars = g_screen.console.chars;
        all_colours = g_screen.console.colours;
    }
    std::string frame = "\x1b[H";
    const int height = tty_rows();
    const bool compact = height < kTextRows;
    int shown = 0;
    for (int row = 0; row < kTextRows && shown < height; ++row) {
        const uint8_t* chars = &all_chars[static_cast<size_t>(row) * kTextColumns];
        const uint8_t* colours = &all_colours[static_cast<size_t>(row) * kTextColumns];
        int end = kTextColumns;
        while (end > 0 && (chars[end - 1] == ' ' || chars[end - 1] == 0)) --end;
        if (compact && end == 0) continue;
        int colour = -1;
        for (int k = 0; k < end; ++k) {
            if (colours[k] != colour) frame += colour_code(colours[k]), colour = colours[k];
            const char32_t c = unicode_from_cp437(chars[k] ? chars[k] : ' ');
            append_utf8(frame, c < 0x20 ? U' ' : c);
        }
        frame += "\x1b[0m\x1b[K";
        if (++shown < height) frame += "\r\n";
    }
    frame += "\x1b[J";
    return frame;
}

void redraw() {
    std::string frame = compose_frame();
    if (frame == terminal.last_frame) return;
    tty_write(frame);
    terminal.last_frame = std::move(frame);
}

void queue_keys(const std::vector<uint16_t>& keys) {
    if (keys.empty()) return;
    std::lock_guard guard(g_screen.lock);
    for (uint16_t key : keys) queue_key_locked(key);
}

void terminal_thread() {
    TerminalKeys parser;
    bool input_open = true;
    auto next_redraw = Clock::now();
    std::vector<uint16_t> keys;
    std::string bytes;
    while (!terminal.stopping.load()) {
        const auto now = Clock::now();
        if (now >= next_redraw) {
            redraw();
            next_redraw = now + kRedrawInterval;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_redraw - Clock::now());
        if (parser.pending()) wait = std::min<std::chrono::milliseconds>(wait, kEscapeWait);
        const int timeout = static_cast<int>(std::max<int64_t>(wait.count(), 1));
        if (!input_open) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
            continue;
        }
        keys.clear();
        bytes.clear();
        input_open = tty_read(timeout, bytes);
        parser.take(bytes, input_open, keys);
        queue_keys(keys);
    }
}

bool terminal_open(bool) {
    if (!tty_open()) return false;
    tty_write("\x1b[?1049h\x1b[?25l\x1b[2J");
    terminal.last_frame.clear();
    terminal.stopping = false;
    terminal.thread = std::thread(terminal_thread);
    return true;
}

void terminal_close() {
    terminal.stopping = true;
    if (terminal.thread.joinable()) terminal.thread.join();
    tty_write("\x1b[0m\x1b[?25h\x1b[?1049l");
    tty_close();
}

const Backend kTerminalBackend{terminal_open, terminal_close, sleep_by_clock,
                               pace_by_clock, nullptr,        key_wait_by_clock};

}  // namespace

const Backend& terminal_backend() { return kTerminalBackend; }

}  // namespace screen
