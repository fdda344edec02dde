// highscore.cpp -- the high-score file: one line, the score in decimal and CR LF.
//
// The name is matched without regard to letter case, so a "Highscore" made by hand is the same
// file: it is read, and rewritten under its own name. A save writes a temporary file beside it
// and renames it over the old one, so a crash or a kill at any moment leaves a whole line, the
// old or the new. Nothing here is ever shown to the player; a failure just keeps the old file.
#include "game/highscore.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace game {

namespace {

constexpr const char* kName = "highscore";

// Reads the first field a byte at a time; the rest of the file is never looked at.
class FirstField {
public:
    // Takes the next byte; false once the field has ended.
    bool take(int ch) {
        const bool separator = ch == ' ' || ch == '\t' || ch == ',' || ch == '\r' || ch == '\n';
        if (!started_ && (ch == ' ' || ch == '\t')) return true;  // leading blanks and tabs
        if (separator) return false;
        if (!started_ && (ch == '+' || ch == '-')) {
            started_ = true;
            negative_ = ch == '-';
            return true;
        }
        started_ = true;
        if (ch < '0' || ch > '9') digits_done_ = true;
        if (!digits_done_) magnitude_ = std::min<int64_t>(magnitude_ * 10 + (ch - '0'), int64_t{1} << 32);
        return true;
    }
    int32_t value() const {
        const int64_t v = negative_ ? -magnitude_ : magnitude_;
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }

private:
    bool started_ = false, negative_ = false, digits_done_ = false;
    int64_t magnitude_ = 0;
};

// The file's own name when one matching "highscore" in any letter case exists, else "highscore".
std::string file_name() {
    std::string found;
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, kName) != 0) continue;
            found = entry->d_name;
            if (found == kName) break;  // the exact name wins when both spellings exist
        }
        closedir(dir);
    }
    return found.empty() ? kName : found;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A save that had to write the file in place keeps it open until close_high_score_file.
int g_open_file = -1;

}  // namespace

int32_t parse_high_score(const std::string& content) {
    FirstField field;
    for (char ch : content)
        if (!field.take(static_cast<unsigned char>(ch))) break;
    return field.value();
}

int32_t load_high_score() {
    FILE* file = std::fopen(file_name().c_str(), "rb");
    if (!file) return 0;
    FirstField field;
    int ch;
    // A directory opens but reads nothing, which is a score of 0 as well.
    while ((ch = std::fgetc(file)) != EOF && field.take(ch)) {
    }
    std::fclose(file);
    return field.value();
}

void save_high_score(int32_t score) {
    close_high_score_file();
    const std::string name = file_name();
    const std::string line = std::to_string(score) + "\r\n";

    struct stat old {};
    const bool exists = ::stat(name.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !(old.st_mode & S_IWUSR) || ::access(name.c_str(), W_OK) != 0))
        return;  // a directory, or a file the player made read-only: leave it alone

    std::string temp = name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd >= 0) {
        const mode_t mode = exists ? (old.st_mode & 07777) : [] {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return static_cast<mode_t>(0666 & ~mask);
        }();
        const bool written = ::fchmod(fd, mode) == 0 && write_all(fd, line) && ::fsync(fd) == 0;
        ::close(fd);
        if (written && ::rename(temp.c_str(), name.c_str()) == 0) {
            // The rename itself reaches the disk with the folder's entry.
            if (const int dir = ::open(".", O_RDONLY | O_DIRECTORY); dir >= 0) ::fsync(dir), ::close(dir);
            return;
        }
        ::unlink(temp.c_str());
        return;
    }
    // No new file may be made in this folder, but the file itself may be writable: rewrite it in
    // place, as the only way left to keep the new best score.
    g_open_file = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0666);
    if (g_open_file >= 0) write_all(g_open_file, line);
}

void close_high_score_file() {
    if (g_open_file < 0) return;
    ::fsync(g_open_file);
    ::close(g_open_file);
    g_open_file = -1;
}

}  // namespace game
