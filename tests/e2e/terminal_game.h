// terminal_game.h -- the game in a pseudo-terminal, for the tests of its terminal fallback.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e_common.h"

// The game in a pseudo-terminal, with no display or with one it can't use: what it writes, and
// keys typed into it.
class TerminalGame {
public:
    explicit TerminalGame(const std::string& folder, const std::string& display = "",
                          const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        winsize size{24, 80, 0, 0};
        const std::string program = game_program();  // made before the fork: the child only execs
        const std::string seed = std::to_string(kTestSeed);
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (display.empty()) unsetenv("DISPLAY");
            else setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            setenv("MORVALTREK_SEED", seed.c_str(), 1);
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            if (chdir(folder.c_str()) == 0) execl(program.c_str(), program.c_str(), nullptr);
            _exit(127);
        }
        tcgetattr(master_, &before_);
    }
    ~TerminalGame() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
        close(master_);
    }
    // Reads what the game wrote until the text appears.
    bool wait_for(const std::string& text) {
        return xdriver::wait_until(
            [&] {
                drain();
                return output_.find(text, seen_) != std::string::npos;
            },
            kPatience);
    }
    void type(const std::string& keys) {
        seen_ = output_.size();
        ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    bool wait_exit(int& code) {
        const bool ended = xdriver::wait_until(
            [&] {
                drain();
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid_ = -1;
                return true;
            },
            kPatience);
        drain();
        return ended;
    }
    pid_t pid() const { return pid_; }
    bool terminal_restored() {
        termios now{};
        tcgetattr(master_, &now);
        return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
               output_.rfind("\x1b[?1049l") != std::string::npos && output_.rfind("\x1b[?25h") != std::string::npos;
    }

    // Takes in what the game wrote so far.
    void drain() {
        char buffer[4096];
        for (;;) {
            pollfd pfd{master_, POLLIN, 0};
            if (poll(&pfd, 1, 0) <= 0) return;
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return;
            output_.append(buffer, size_t(n));
        }
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    termios before_{};
    std::string output_;
    size_t seen_ = 0;
};

// A player's whole game in the terminal: the title, "+" to level 2, Enter, Escape in the level,
// and a key at the closing message, which ends the program with exit code 0 and gives the
// terminal back as it was.
inline void play_level_2_and_quit(TerminalGame& game) {
    ASSERT_TRUE(game.wait_for("Pexa presentiert"));
    ASSERT_TRUE(game.wait_for("Level : 1"));
    game.type("+");
    EXPECT_TRUE(game.wait_for("Level : 2"));
    game.type("\r");
    EXPECT_TRUE(game.wait_for(" level: 2"));
    game.type("\x1b");
    EXPECT_TRUE(game.wait_for("Das Programm wird jetzt"));
    game.type(" ");
    int code = -1;
    ASSERT_TRUE(game.wait_exit(code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(game.terminal_restored());
}
