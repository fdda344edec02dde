// highscore.cpp -- the high-score file: one line, the score in decimal and CR LF.
//
// The name is matched without regard to letter case, so a "Highscore" made by hand is the same
// file: it is read, and rewritten under its own name. A save writes a new file beside the old one
// and renames it over it, so a crash or a kill at any moment leaves a whole line, the old or the
// new. The file may be shared, though: by the players of one group, in a sticky games folder, or
// through a link into a synced folder. A save that can't keep all of that with a new file (the
// owner, the group, the link, a second name) writes the old file in place instead. Nothing here is
// ever shown to the player; a failure just keeps the old file.
#include "game/highscore.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <string_view>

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
        return static_cast<int32_t>(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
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

// A save's new file is made beside the old one under this hidden name and six random letters and
// digits, so it is no clutter and never matches "highscore" in any letter case. The save locks it
// until the rename is done: one nobody holds a lock on was left by a save that got killed.
constexpr std::string_view kTempPrefix = ".highscore-save-";
constexpr size_t kTempRandom = 6;
constexpr off_t kLongestLine = 13;  // "-2147483648\r\n"
constexpr const char* kAccessList = "system.posix_acl_access";

// The folder a path lies in.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a name leads when it is a symbolic link, followed to the end, so that a save writes the
// file the link points to and the link stays; the name itself otherwise. A link to a file that
// isn't there yet leads to where it will be made. A loop of links ends here as a name that won't
// open, and the save leaves it alone.
std::string follow_links(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || n == ssize_t{sizeof target}) break;  // no link (or a target too long to follow)
        const size_t slash = path.rfind('/');
        if (target[0] == '/' || slash == std::string::npos) path.assign(target, size_t(n));
        else path = path.substr(0, slash + 1).append(target, size_t(n));
    }
    return path;
}

bool is_temp_name(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempRandom || !name.starts_with(kTempPrefix)) return false;
    return std::all_of(name.begin() + kTempPrefix.size(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// Clears the new files of saves that were killed before their rename. One that another game is
// still writing is locked and stays; so does anything that isn't a file of the game's name and
// size, or that this player may not open.
void clear_stale_temps(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temp_name(entry->d_name)) continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held = {}, named = {};
        // The name must still be the file that was locked, not a new one made in the meantime.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_size <= kLongestLine &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Writes the line at the start of the file. At most 13 bytes: one write takes them all.
bool write_line(int fd, const std::string& line) {
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::pwrite(fd, line.data() + done, line.size() - done, off_t(done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The mode a plain new file gets from the player's umask.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the new file the old one's owner and group, so that whoever could save before still can.
// Only root may hand a file to someone else; a player may only choose among their own groups.
bool keep_owner(int fd, const struct stat& made, const struct stat& old) {
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return true;
    return ::fchown(fd, made.st_uid == old.st_uid ? uid_t(-1) : old.st_uid,
                    made.st_gid == old.st_gid ? gid_t(-1) : old.st_gid) == 0;
}

// Carries an access list (say, one that lets another player write the file) over to the new file.
bool keep_access_list(int from, int to) {
    char list[1024];
    const ssize_t n = ::fgetxattr(from, kAccessList, list, sizeof list);
    if (n < 0) return errno == ENODATA || errno == ENOTSUP;  // none, or none possible here
    return ::fsetxattr(to, kAccessList, list, size_t(n), 0) == 0;
}

void sync_folder(const std::string& folder) {
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The safe save: the line goes into a new file beside the old one, which takes on the old one's
// owner, group, mode and access list and is then renamed over it. False when any step fails; then
// nothing has changed but a stale new file of a killed save being cleared.
bool replace(const std::string& path, const std::string& line, int old_fd, const struct stat* old) {
    const std::string folder = folder_of(path);
    clear_stale_temps(folder);
    std::string temp = (path.find('/') == std::string::npos ? std::string() : folder + "/");
    temp.append(kTempPrefix).append(kTempRandom, 'X');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;  // the folder takes no new file
    struct stat made {};
    bool done = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &made) == 0;
    if (old) {
        done = done && keep_owner(fd, made, *old) && ::fchmod(fd, old->st_mode & 07777) == 0 &&
               keep_access_list(old_fd, fd);
    } else {
        done = done && ::fchmod(fd, new_file_mode()) == 0;
    }
    // A sticky folder refuses the rename over another player's file.
    done = done && write_line(fd, line) && ::fsync(fd) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
    if (done) sync_folder(folder);  // the rename reaches the disk with the folder's entry
    else ::unlink(temp.c_str());
    ::close(fd);  // the lock goes only now, when the temporary name is gone
    return done;
}

// The save in place: the new line goes over the old one, then the file is cut to the line's
// length. The first line is whole at every moment: before the write the old one, after it the
// new one, followed up to the cut by the rest of a longer old line.
void write_in_place(int fd, const std::string& line) {
    if (!write_line(fd, line)) return;
    // Should the cut fail, the rest of a longer old line stays behind the new one: the first line,
    // all that is ever read, is whole either way.
    [[maybe_unused]] const int cut = ::ftruncate(fd, off_t(line.size()));
}

// A save that had to write the file in place keeps it open until close_high_score_file, which the
// level sequence calls only after its key wait: so the open file outlives the call that opened it.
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
    const std::string line = std::to_string(score) + "\r\n";
    const std::string path = follow_links(file_name());

    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) {
        if (errno != ENOENT) return;
        // No file yet. Should the new one not be made in the safe way, a plain one still may be.
        if (!replace(path, line, -1, nullptr)) {
            g_open_file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
            if (g_open_file >= 0) write_in_place(g_open_file, line);
        }
        return;
    }
    // A directory, or a file that grants writing to no one, is left alone: the player protected
    // it, and that holds even for root, who could write it all the same.
    if (!S_ISREG(old.st_mode) || !(old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return;
    // Otherwise the file is writable when it opens for writing: through its owner's, its group's
    // or everybody's bits or an access list, as the system decides it for this player.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fstat(fd, &old) != 0 || !S_ISREG(old.st_mode)) {
        ::close(fd);
        return;
    }
    // A file with a second name is written in place, as a new file would leave that name with the
    // old score. So is every file the safe way fails for, since it is writable all the same.
    if (old.st_nlink == 1 && replace(path, line, fd, &old)) {
        ::close(fd);
        return;
    }
    write_in_place(fd, line);
    g_open_file = fd;
}

void close_high_score_file() {
    if (g_open_file < 0) return;
    ::fsync(g_open_file);
    ::close(g_open_file);
    g_open_file = -1;
}

}  // namespace game
