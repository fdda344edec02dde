// system.h -- what the SDL backend asks of the system itself, where SDL's answer is not enough.
//
// One file per platform: system_x11.cpp on the Linux desktop, system_windows.cpp on Windows.
#pragma once

#include <SDL.h>

#include <chrono>
#include <string>

namespace screen {

// Points SDL at the video driver of the session the game was started in, so that SDL does not
// probe others that can't be there (each complaining on standard error); false when the session
// has no display at all.
bool choose_video_driver();

// Asks the system to end the game thread's short sleeps on time: the line's pace is a 10 ms
// sleep after every step, and the system's default would stretch each of them.
void use_fine_timer();

// The program file's name without its folder and extension: the window's title.
std::string program_name();

// The window's size as the window system has it, where SDL's answer may be wrong; false when the
// system can't say, and SDL's answer stands.
bool real_window_size(SDL_Window* window, int& width, int& height);

// How long a request for full screen may take to be granted before the game takes the 800 x 600
// window instead. Where a window manager or compositor grants it, the wait is the machine's alone,
// and a busy one took more than a second: the game then went on as a window that the late grant
// turned into a full screen behind its back. Where nothing will, it is short.
std::chrono::milliseconds full_screen_patience(SDL_Window* window);

// Shows the window, made hidden, for the first time; the game asks for full screen after, when it
// starts full screen. Where the system would show it as the 800 x 600 window first and only then
// make it full screen, it is shown full screen at once: under Wine a window manager, still placing
// that first window, sent its answer after the full-screen request, and Wine took it as the last
// word, so that the game started in a window now and then.
void show_new_window(SDL_Window* window, bool full_screen);

// The window has just become the 800 x 600 window, from full screen or at the start: lets go of
// what the system keeps for a full-screen window alone.
void let_go_of_full_screen();

// Whether the right Alt key of the current layout is AltGr, the key that types a layout's third
// characters ("@" on a German keyboard), or a second Alt (as on a US keyboard). SDL reports both
// as right Alt.
bool ask_right_alt_is_altgr(SDL_Window* window);

// Puts rectangles of the window surface on the display, where SDL's own update would wait for the
// window system to finish every picture before the display's thread may go on (X11): here the
// pixels are sent and the thread goes on. False where that can't be done, and SDL's update is used.
bool put_window_rects(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects, int count);
// Lets go of what put_window_rects keeps, before the window goes.
void stop_window_rects();

// The display's thread sleeps between passes until there is something to do: an event from the
// window system for SDL, or a pass the game asked for with wake_event_wait().
// Starts that for the window; false where the window system's events can't be waited on here (the
// thread then makes its passes on a timer).
bool start_event_wait(SDL_Window* window);
// Waits until the window system has events for SDL, wake_event_wait() was called since the last
// wait, or timeout_ms have passed.
void wait_for_events(int timeout_ms);
// Ends the display thread's wait, or the next one if none is under way; from any thread.
void wake_event_wait();
void stop_event_wait();

}  // namespace screen
