// wayland_common.h -- what the tests on Wayland compositors share: a private runtime folder for the
// compositor, the player it runs as, and the shell line that starts the game on it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_common.h"

// The unprivileged user the compositor, the game and the helper programs run as when the tests
// run as root (in CI): sway refuses to run as root, and a desktop is never root's.
constexpr uid_t kWaylandPlayer = 65534;

inline bool running_as_root() { return geteuid() == 0; }

// The command line run as that player when the tests run as root, else as it stands.
inline std::vector<std::string> as_wayland_player(std::vector<std::string> command) {
    if (!running_as_root()) return command;
    const std::string id = std::to_string(kWaylandPlayer);
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    return command;
}

// A new folder that belongs to whoever runs the compositor and the game, with the mode given:
// Wayland wants its runtime folder private (0700).
inline std::string new_player_folder(mode_t mode) {
    std::string folder = new_temp_folder();
    if (running_as_root() && chown(folder.c_str(), kWaylandPlayer, kWaylandPlayer) != 0)
        throw std::runtime_error("cannot hand " + folder + " to the player");
    chmod(folder.c_str(), mode);
    return folder;
}

// The compositor's socket in its runtime folder: the first "wayland-N" (sway) or the name given
// (Weston, mutter), once it and its lock file are there; empty when it does not come.
inline std::string wait_wayland_socket(const std::string& runtime, const std::string& name = "") {
    std::string found;
    xdriver::wait_until(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
                const std::string file = entry.path().filename().string();
                const bool wanted = name.empty() ? file.rfind("wayland-", 0) == 0 : file == name;
                if (wanted && entry.is_socket() && std::filesystem::exists(entry.path().string() + ".lock")) {
                    found = file;
                    return true;
                }
            }
            return false;
        },
        kPatience);
    return found;
}

// The shell line that starts the game (the shell's $0) on a Wayland compositor with no X server
// and no driver chosen for SDL, standard error into the file "errors" in its working folder.
// `prepare` sets the rest of its environment in shell and may use $1 on.
inline std::string wayland_game_script(const std::string& prepare) {
    return "unset DISPLAY SDL_VIDEODRIVER" + (prepare.empty() ? "" : "; " + prepare) +
           // A sanitizer build of the game: the Wayland driver's libraries, which SDL loads and
           // unloads again (EGL and its driver), leave allocations behind whose module is gone by
           // the end, so leaks are not looked for here. The game's own are, in the X11 tests, and the
           // question to the compositor in the Weston test without a seat.
           "; export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\""
           "; exec \"$0\" 2> errors";
}
