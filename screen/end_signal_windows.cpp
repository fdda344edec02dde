// end_signal_windows.cpp -- Ctrl+C, Ctrl+Break and a closed console end the program as Escape on
// the title does.
//
// The game is a windowed program: double-clicked, it has no console. Started from one, it joins
// that console, so that Ctrl+C there ends it and a save's complaint is seen there.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "screen/end_signal.h"

namespace screen {

namespace {

BOOL WINAPI on_console_event(DWORD event) {
    g_end_requested.store(true);
    // A closed console, a logoff or a shutdown ends the process as soon as this returns: the
    // handler waits instead, so that the game thread can end it itself (within a step) and give
    // the display back. The system gives a handler 5 seconds.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(5000);
    return TRUE;
}

}  // namespace

void install_end_signal_handlers() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Standard error was nowhere until now; a save that writes nothing says why there.
        FILE* ignored = nullptr;
        if (freopen_s(&ignored, "CONOUT$", "w", stderr) == 0) setvbuf(stderr, nullptr, _IONBF, 0);
    }
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace screen
