// no_display_windows.cpp -- no window under Windows (see no_display.h). The game is a windowed
// program, usually started with a double click: then there is no console to carry on in.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "screen/no_display.h"

namespace screen {

// Through the console's own text calls, as a console's code page would garble UTF-8; said before
// the game's text takes the console over, and not at all where there is no console (double-clicked).
void say_playing_in_terminal() {
    const wchar_t* line = L"morvaltrek: keine Anzeige zu öffnen, das Spiel läuft im Terminal\r\n";
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteConsoleW(out, line, static_cast<DWORD>(wcslen(line)), &written, nullptr);
    CloseHandle(out);
}

void no_screen_at_all() {
    MessageBoxW(nullptr, L"Morvaltrek konnte kein Fenster öffnen.", L"morvaltrek", MB_OK | MB_ICONERROR);
    std::exit(0);  // like every end of the game
}

}  // namespace screen
