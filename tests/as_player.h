// as_player.h -- runs a part of a test as an ordinary player, in a forked child, optionally
// stopped and killed at a chosen system call.
//
// The tests run as root, who may write anything, so whatever depends on who a player is (a file
// shared through a group, a sticky folder, a folder that takes no new file) is tried in a child
// that gives up root first. The parent sets the files up and checks them afterwards.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

struct Player {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // the supplementary groups, the player's own one included
};

// Only root can make files of several users and then become each of them.
inline bool can_become_players() { return geteuid() == 0; }

// The players of the file tests. Anna and Ben both belong to the group "players"; root is there
// for the player who once ran the game with sudo.
constexpr gid_t kPlayers = 65530;
inline const Player kAnna{65534, 65534, {65534, kPlayers}};
inline const Player kBen{65533, 65533, {65533, kPlayers}};
inline const Player kRoot{0, 0, {0}};

// Who owns a file or folder, and its mode.
struct Owned {
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

inline bool place(const char* path, Owned o) { return chown(path, o.uid, o.gid) == 0 && chmod(path, o.mode) == 0; }

namespace as_player_detail {

constexpr int kCannotBecome = 121;
constexpr int kCannotTrace = 122;

// In a forked child only: takes on the player's identity for good.
inline void become(const Player& player) {
    if (setgroups(player.groups.size(), player.groups.data()) != 0 || setgid(player.gid) != 0 ||
        setuid(player.uid) != 0)
        _exit(kCannotBecome);
    umask(022);
}

// The child's exit code, or -signal when a signal ended it.
inline int outcome(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

}  // namespace as_player_detail

// Starts `work` in a child, as the player when one is given (else as the test itself), and
// returns the child's process id without waiting for it.
inline pid_t start_as(const Player* player, const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        if (player) as_player_detail::become(*player);
        _exit(work());
    }
    return child;
}

// Waits for a child of start_as: work's result, or 121 when the player could not be become, or
// minus the signal that ended the child.
inline int wait_for_child(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return as_player_detail::outcome(status);
}

// Runs `work` as the player in a child and returns its exit code, as wait_for_child says.
inline int run_as(const Player& player, const std::function<int()>& work) {
    return wait_for_child(start_as(&player, work));
}

enum class Stop { killed, finished, untraceable };

// Runs `work` as the player in a traced child and kills it at its stop-th stop: stop 0 is just
// before `work` begins, and every system call gives two more, one before it runs and one after.
// So killing at stop 0, 1, 2 ... in turn leaves the files as they are at every moment between two
// system calls, where a real kill or a crash can catch a program. `finished` means the child
// ended by itself before that stop.
inline Stop run_as_killed_at(const Player& player, int stop, const std::function<void()>& work) {
    const pid_t child = fork();
    if (child < 0) return Stop::untraceable;
    if (child == 0) {
        as_player_detail::become(player);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(as_player_detail::kCannotTrace);
        raise(SIGSTOP);
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSTOPPED(status)) return Stop::untraceable;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    for (int reached = 0;; ++reached) {
        if (reached == stop) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return Stop::killed;
        }
        // A signal other than the trace's own is handed on to the child.
        const int pending = reached > 0 && WSTOPSIG(status) != (SIGTRAP | 0x80) ? WSTOPSIG(status) : 0;
        ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(pending)));
        waitpid(child, &status, 0);
        if (!WIFSTOPPED(status)) return Stop::finished;
    }
}
