// tty_posix.cpp -- the terminal on standard input and output.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "screen/terminal/tty.h"
#include "screen/terminal/tty_posix.h"

namespace screen {

namespace {

bool raw = false;
termios saved{};

}  // namespace

bool read_input(int fd, int timeout_ms, std::string& bytes) {
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Standard output may be no terminal at all (a pipe, a file): the text goes there all the same,
// and the keys come from whatever standard input is, to its end.
bool tty_open() {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios keys = saved;
        // Keys one by one and unechoed; Ctrl+C still sends SIGINT, which ends the game cleanly.
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
        keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        raw = tcsetattr(STDIN_FILENO, TCSAFLUSH, &keys) == 0;
    }
    return true;
}

void tty_close() {
    if (raw) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    raw = false;
}

int tty_rows() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
    return 24;
}

void tty_write(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;  // the terminal is gone; nothing to be done about it
        done += static_cast<size_t>(n);
    }
}

bool tty_read(int timeout_ms, std::string& bytes) { return read_input(STDIN_FILENO, timeout_ms, bytes); }

}  // namespace screen
