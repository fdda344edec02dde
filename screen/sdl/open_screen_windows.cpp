// open_screen_windows.cpp -- which backend the screen opens on under Windows: SDL, else the
// console the game was started from, else none.
//
// One file per platform, chosen when the program is linked (sdl/open_screen.cpp on the Linux
// desktop). The game is a windowed program, usually started with a double click: then there is no
// console to carry on in, so where no window opens the player is told so in a box, and the game
// ends.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "screen/open_close.h"
#include "screen/screen.h"
#include "screen/sdl/display.h"
#include "screen/terminal/display.h"

namespace screen {

namespace {

// A line for the console the game was started from, if any: through the console's own text
// calls, as a console's code page would garble UTF-8.
void say_on_console(const wchar_t* line) {
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteConsoleW(out, line, static_cast<DWORD>(wcslen(line)), &written, nullptr);
    CloseHandle(out);
}

}  // namespace

bool open_screen(int width, int height, int bits_per_pixel, bool full_screen) {
    if (width != kWidth || height != kHeight || bits_per_pixel != 8) return false;
    if (open_with_backend(&sdl_backend(), true, full_screen)) return true;
    // Started from a console, the game carries on there as on Linux, and says so once, before the
    // game's text takes the console over (double-clicked, there is no console to say it in).
    say_on_console(L"morvaltrek: keine Anzeige zu öffnen, das Spiel läuft im Terminal\r\n");
    if (open_with_backend(&terminal_backend(), false, false)) return false;
    MessageBoxW(nullptr, L"Morvaltrek konnte kein Fenster öffnen.", L"morvaltrek", MB_OK | MB_ICONERROR);
    std::exit(0);  // like every end of the game
}

}  // namespace screen
