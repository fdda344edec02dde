// system_windows.cpp -- the SDL backend's questions on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <SDL_syswm.h>

#include "screen/sdl/system.h"

namespace screen {

// Windows always has its one video driver.
bool choose_video_driver() { return true; }

void use_fine_timer() {
    // Windows' timer ticks every 15.6 ms unless a program asks for more: a 10 ms sleep would take
    // 15.6 ms, and the line would crawl at 64 steps a second instead of 100. One millisecond for
    // as long as the game runs; the system lets go of it when the process ends. (Wine sleeps
    // precisely whatever is asked, so only a real Windows shows the difference.)
    static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)asked;
}

std::string program_name() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = length > 0 && length < MAX_PATH ? std::wstring(path, length) : L"morvaltrek";
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    // SDL takes the title in UTF-8.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), nullptr, 0, nullptr, nullptr);
    std::string title(size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), title.data(), bytes, nullptr, nullptr);
    return title.empty() ? "morvaltrek" : title;
}

// Windows grants a full-screen window its size before SDL reports it; SDL's answer stands.
bool real_window_size(SDL_Window*, int&, int&) { return false; }

// Windows grants a full-screen window its size at once. Under Wine on a busy X server the size
// came through only once the window manager had answered, more than a second later.
std::chrono::milliseconds full_screen_patience(SDL_Window*) { return std::chrono::seconds(10); }

// SDL makes a window full screen only once it is shown, so Windows would show the window with its
// frame first. Told beforehand, SDL keeps the full screen for the showing; here the hidden window
// gets the style and the place SDL gives a full-screen window, and appears as it stays. Under Wine
// the window manager then places a full-screen window from the start, and has no earlier answer to
// send after the request. The size SDL hears of is the display's, and its 800 x 600 for the window
// stays as it was.
void show_new_window(SDL_Window* window, bool full_screen) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (full_screen && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WINDOWS &&
        GetMonitorInfoW(MonitorFromWindow(info.info.win.window, MONITOR_DEFAULTTONEAREST), &monitor) &&
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        const HWND hwnd = info.info.win.window;
        const LONG framed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
        SetWindowLongW(hwnd, GWL_STYLE, (GetWindowLongW(hwnd, GWL_STYLE) & ~framed) | WS_POPUP | WS_MINIMIZEBOX);
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    SDL_ShowWindow(window);
}

// Wine keeps the pointer inside a full-screen window from its first click or focus on (a pointer
// grab of its own on the X server) and still holds it when the window has become a window again.
// A click on the window manager's close box then went to Wine rather than to the frame; Wine took
// it for a click on its desktop, which took the keyboard from the game until it was clicked again.
// Wine lets go of its grab when the program sets a bound of its own and lifts it. One pixel short
// of the screens on the side away from the pointer moves nothing; on Windows, which holds no such
// grab, the pair changes nothing at all.
void let_go_of_full_screen() {
    RECT bound{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    bound.right = bound.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    bound.bottom = bound.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    POINT pointer{};
    GetCursorPos(&pointer);
    if (pointer.y < bound.bottom - 1) --bound.bottom;
    else ++bound.top;
    if (ClipCursor(&bound)) ClipCursor(nullptr);
}

// Windows sends AltGr as left Ctrl plus right Alt, and its characters as text; a right Alt that is
// a plain Alt (a US layout) types no text at all. So right Alt held with a text is always AltGr.
bool ask_right_alt_is_altgr(SDL_Window*) { return true; }

// The window's messages come to the display's thread, which made it; the game sets an event.
namespace {
HANDLE wake_event = nullptr;
}  // namespace

bool start_event_wait(SDL_Window*) {
    wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return wake_event != nullptr;
}

void wait_for_events(int timeout_ms) {
    // Messages already looked at but not yet taken count too (MWMO_INPUTAVAILABLE).
    MsgWaitForMultipleObjectsEx(1, &wake_event, static_cast<DWORD>(timeout_ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void wake_event_wait() { SetEvent(wake_event); }

void stop_event_wait() {
    if (wake_event) CloseHandle(wake_event);
    wake_event = nullptr;
}

// SDL's own update is used on Windows.
bool put_window_rects(SDL_Window*, SDL_Surface*, const SDL_Rect*, int) { return false; }
void stop_window_rects() {}

}  // namespace screen
