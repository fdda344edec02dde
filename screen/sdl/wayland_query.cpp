// wayland_query.cpp -- questions put to the Wayland compositor itself (see wayland_query.h).
#include "screen/sdl/wayland_query.h"

#include <wayland-client.h>

#include <cstring>

namespace screen {

namespace {

void global_added(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}

void global_removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener{global_added, global_removed};

}  // namespace

bool wayland_has_seat() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    // One round trip brings every global the compositor has now.
    if (registry && wl_registry_add_listener(registry, &kListener, &seat) == 0) wl_display_roundtrip(display);
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return seat;
}

}  // namespace screen
