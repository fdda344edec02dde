// tty_windows.cpp -- the console the program was started from, as the game's terminal.
//
// The game is a windowed program: double-clicked, it has no console, and there is no terminal to
// fall back on. Started from a console (cmd, PowerShell, Windows Terminal), it joins that one at
// start (end_signal_windows.cpp) and shows its text there with the terminal's escape sequences,
// which consoles understand since Windows 10. A console that can't take them is not used: the
// text would be garbled by them.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "screen/terminal/console_keys.h"
#include "screen/terminal/tty.h"

namespace screen {

namespace {

struct Tty {
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD in_mode = 0, out_mode = 0;  // as found, put back at the end
};

Tty tty;

// The console's own input and screen, whatever standard input and output were made.
HANDLE open_console_device(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

void release_handles() {
    if (tty.in != INVALID_HANDLE_VALUE) CloseHandle(tty.in);
    if (tty.out != INVALID_HANDLE_VALUE) CloseHandle(tty.out);
    tty = Tty{};
}

}  // namespace

bool tty_open() {
    // Joined already, or now: either way the console is ours to use.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return false;
    tty.in = open_console_device(L"CONIN$");
    tty.out = open_console_device(L"CONOUT$");
    if (tty.in == INVALID_HANDLE_VALUE || tty.out == INVALID_HANDLE_VALUE || !GetConsoleMode(tty.in, &tty.in_mode) ||
        !GetConsoleMode(tty.out, &tty.out_mode)) {
        release_handles();
        return false;
    }
    if (!SetConsoleMode(tty.out,
                        ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN)) {
        release_handles();
        return false;
    }
    // Keys one by one and unechoed, as escape sequences where the console makes them; Ctrl+C stays
    // the console's, which ends the game cleanly.
    if (!SetConsoleMode(tty.in, ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT))
        SetConsoleMode(tty.in, ENABLE_PROCESSED_INPUT);
    return true;
}

void tty_close() {
    if (tty.out == INVALID_HANDLE_VALUE) return;
    SetConsoleMode(tty.in, tty.in_mode);
    SetConsoleMode(tty.out, tty.out_mode);
    release_handles();
}

int tty_rows() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(tty.out, &info) && info.srWindow.Bottom >= info.srWindow.Top)
        return info.srWindow.Bottom - info.srWindow.Top + 1;
    return 25;
}

void tty_write(const std::string& text) {
    // The text is UTF-8; the console takes UTF-16 whatever its code page.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    DWORD done = 0;
    for (DWORD written = 0; done < wide.size(); done += written)
        if (!WriteConsoleW(tty.out, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
            written == 0)
            return;  // the console is gone; nothing to be done about it
}

// The console's input is a queue of records, key releases, focus and mouse among them; only the
// pressed keys count. So the records are taken as they come, never with a read that could wait
// for a key while the game needs its turn.
bool tty_read(int timeout_ms, std::string& bytes) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const size_t before = bytes.size();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const DWORD wait = WaitForSingleObject(tty.in, static_cast<DWORD>(std::max<int64_t>(left.count(), 0)));
        if (wait == WAIT_TIMEOUT) return true;
        if (wait != WAIT_OBJECT_0) return false;
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (!ReadConsoleInputW(tty.in, records, 64, &count)) return false;
        for (DWORD i = 0; i < count; ++i) {
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            if (records[i].EventType != KEY_EVENT || !key.bKeyDown) continue;
            const DWORD state = key.dwControlKeyState;
            for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n)
                append_console_key(bytes, static_cast<char16_t>(key.uChar.UnicodeChar), key.wVirtualKeyCode,
                                   (state & SHIFT_PRESSED) != 0, (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
                                   (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0);
        }
        if (bytes.size() > before || Clock::now() >= deadline) return true;
    }
}

}  // namespace screen
