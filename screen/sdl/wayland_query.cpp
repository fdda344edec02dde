// wayland_query.cpp -- questions put to the Wayland compositor itself (see wayland_query.h).
#include "screen/sdl/wayland_query.h"

#include <dirent.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace screen {

namespace {

// One seat as the compositor describes it: whether it has a keyboard, and whether that keyboard
// came with a keymap SDL can read.
struct Seat {
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    bool has_keyboard = false;
    bool keymap = false;
};

using Seats = std::vector<std::unique_ptr<Seat>>;

void capabilities(void* data, wl_seat*, uint32_t caps) {
    static_cast<Seat*>(data)->has_keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}

void seat_name(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener{capabilities, seat_name};

void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t) {
    static_cast<Seat*>(data)->keymap = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1;
    close(fd);
}
void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener{keymap, enter, leave, key, modifiers, repeat_info};

void global_added(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") != 0) return;
    // Version 1 has all that is asked here: the capabilities and the keyboard's keymap.
    auto seat = std::make_unique<Seat>();
    seat->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (seat->seat) wl_seat_add_listener(seat->seat, &kSeatListener, seat.get());
    static_cast<Seats*>(data)->push_back(std::move(seat));
}

void global_removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{global_added, global_removed};

// SDL takes every seat the compositor offers and keeps the modifier keys of each keyboard in a
// state made from the keyboard's keymap, of xkb's format only: without one, it crashes at the
// first modifiers the compositor sends. sway's seat is so once a virtual keyboard has come and
// gone while another stays: the seat keeps a keyboard but has no keymap to send for it.
bool seats_usable(wl_display* display, Seats& seats) {
    // A round trip for the globals, whose seats are bound as they come; one for each seat's
    // capabilities, sent at its binding; one for each keyboard's keymap, sent as it is asked for.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return false;
    for (const auto& seat : seats) {
        if (!seat->seat) return false;
        if (!seat->has_keyboard) continue;
        seat->keyboard = wl_seat_get_keyboard(seat->seat);
        if (seat->keyboard) wl_keyboard_add_listener(seat->keyboard, &kKeyboardListener, seat.get());
    }
    if (wl_display_roundtrip(display) < 0) return false;
    bool usable = !seats.empty();
    for (const auto& seat : seats) usable = usable && (!seat->has_keyboard || seat->keymap);
    return usable;
}

}  // namespace

bool wayland_seat_usable() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    Seats seats;
    wl_registry* registry = wl_display_get_registry(display);
    const bool usable =
        registry && wl_registry_add_listener(registry, &kRegistryListener, &seats) == 0 && seats_usable(display, seats);
    for (const auto& seat : seats) {
        if (seat->keyboard) wl_keyboard_destroy(seat->keyboard);
        if (seat->seat) wl_seat_destroy(seat->seat);
    }
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return usable;
}

bool decoration_plugin_installed() {
    // Where libdecor looks: its own folder beside the library (found when the game was built),
    // unless LIBDECOR_PLUGIN_DIR says otherwise, as libdecor itself lets it.
    const char* chosen = std::getenv("LIBDECOR_PLUGIN_DIR");
    const std::string folder = chosen && *chosen ? chosen : MORVALTREK_LIBDECOR_PLUGINS;
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind("libdecor-", 0) == 0 && name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace screen
