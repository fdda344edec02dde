// wayland_query.cpp -- questions put to the Wayland compositor itself (see wayland_query.h).
#include "screen/sdl/wayland_query.h"

#include <dirent.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
