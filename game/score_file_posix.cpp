// score_file_posix.cpp -- the high-score file on Linux and the other POSIX systems.
//
// The working folder may be shared: by the players of one group, or a sticky folder like /tmp,
// where another user can plant a link, a pipe or a device under the file's name. So nothing here
// follows a link by itself or trusts two lookups of one name: the kernel follows links, by its own
// rules, when the file is opened; the save then works on what it opened (the file's descriptor,
// and one of the folder it lies in, checked by device and inode), and what it creates it never
// creates through a link (O_EXCL, O_NOFOLLOW).
//
// A save writes a new file beside the old one and renames it over it, so a crash leaves the old
// line or the new one. Where a new file can't keep what the old one had (its owner, a second name)
// or the folder takes no new file, the old file is written in place instead; its first line is
// whole at every moment then as well. Every game locks the folder and the file for its save and
// reads the stored score under those locks, so two games saving at once leave the higher score.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "game/score_file.h"

namespace game {

namespace {

constexpr const char* kName = "highscore";
constexpr off_t kLongestLine = 13;  // "-2147483648\r\n"
constexpr const char* kAccessList = "system.posix_acl_access";
// Another game holds the locks for the milliseconds of its save; one that holds them for longer
// hangs, and the save gives up rather than hang the game with it.
constexpr auto kLockPatience = std::chrono::seconds(5);

SaveHook g_hook;

// The test's say at a step: 0, or the error the step fails with.
int at_step(SaveStep step) { return g_hook ? g_hook(step) : 0; }

// A descriptor, closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

SaveReport report(SaveResult result, SaveStep step = SaveStep::none, int error = 0) {
    SaveReport r;
    r.result = result;
    r.step = step;
    r.error = error;
    return r;
}

SaveReport refused(SaveResult result) { return report(result); }
SaveReport failed(SaveStep step, int error) { return report(SaveResult::failed, step, error); }
// Saved, but a step after the new line was written failed: told, though the save stands.
SaveReport saved_but(SaveStep step, int error) { return report(SaveResult::saved, step, error); }

SaveReport named(SaveReport r, const std::string& name) {
    r.name = name;
    return r;
}

// The file's own name when one matching "highscore" in any letter case is in the folder, the
// exact spelling first; "highscore" when there is none.
std::string file_name(int folder) {
    std::string found;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return kName;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return kName;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, kName) != 0) continue;
        found = entry->d_name;
        if (found == kName) break;
    }
    ::closedir(dir);
    return found.empty() ? kName : found;
}

// A folder that users other than its owner may change: a sticky one, or one their group or
// everybody may write. A link there is followed only when the player or the folder's owner owns
// it, which is the kernel's own rule for sticky world-writable folders (fs.protected_symlinks),
// applied here whether the machine has it switched on or not, and to shared folders of a group.
bool shared(const struct stat& folder) { return folder.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH); }

bool may_follow(const struct stat& folder, const struct stat& link) {
    return !shared(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// A second name of a file is a link too, and who made it can't be told. Where the kernel lets
// anyone link anyone's file (fs.protected_hardlinks off), another user could name the player's
// own file "highscore" in a shared folder; so there such a file is written only when it belongs
// to the folder's owner.
bool may_write_second_name(const struct stat& folder, const struct stat& file) {
    return file.st_nlink <= 1 || !shared(folder) || file.st_uid == folder.st_uid;
}

// The high-score file as one save or load found it.
struct Found {
    std::string name;      // its name in the working folder
    Fd file;               // the file, open; not open when there is none yet
    struct stat info {};   // the file's, when open
    int folder = AT_FDCWD;      // the folder it lies in (or is to be made in)
    bool folder_known = false;  // ... and that is known for sure
    Fd other_folder;            // holds that folder open when it isn't the working one
    std::string base;      // the file's name in that folder
    SaveReport why;        // with Lookup::refused: why the file can't be had
};

enum class Lookup { found, missing, changed, refused };

Lookup refuse(Found& f, const SaveReport& why) {
    f.why = why;
    return Lookup::refused;
}

// Where the file lies when its name in the working folder is the file itself.
Lookup in_working_folder(int work, Found& f, Lookup lookup) {
    f.folder = work;
    f.folder_known = true;
    f.base = f.name;
    return lookup;
}

// The folder a link's target lies in, and the target's name there, when the link leads there
// in one step: opened by the kernel from the working folder, and checked by device and inode to
// hold the opened file (or, for a link to a file not made yet, no entry of the name at all). A
// link to a link leaves the folder unknown, and the file is then written only in place.
void find_folder_of_link(int work, Found& f) {
    char target[4096];
    const ssize_t n = ::readlinkat(work, f.name.c_str(), target, sizeof target);
    if (n <= 0 || n == ssize_t{sizeof target}) return;
    const std::string_view text(target, size_t(n));
    const size_t slash = text.rfind('/');
    const std::string dir = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(text.substr(0, slash));
    std::string base(slash == std::string_view::npos ? text : text.substr(slash + 1));
    if (base.empty() || base == "." || base == "..") return;
    Fd folder(::openat(work, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) return;
    struct stat entry {};
    const bool there = ::fstatat(folder.get(), base.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
    if (f.file.ok() ? !(there && same_file(entry, f.info)) : (there || errno != ENOENT)) return;
    f.other_folder = std::move(folder);
    f.folder = f.other_folder.get();
    f.folder_known = true;
    f.base = std::move(base);
}

// Opens the high-score file of the working folder `work`, for reading (O_RDONLY) or for a save
// (O_RDWR). Only a regular file is opened, so a pipe or a device never blocks or answers.
Lookup find_score_file(int work, int mode, Found& f) {
    const bool saving = mode != O_RDONLY;
    f.name = file_name(work);
    struct stat entry {};
    if (::fstatat(work, f.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return refuse(f, failed(SaveStep::none, errno));
        return in_working_folder(work, f, Lookup::missing);
    }
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const bool link = S_ISLNK(entry.st_mode);
    if (link) {
        struct stat folder {}, through {};
        if (::fstatat(work, ".", &folder, 0) != 0 || !may_follow(folder, entry))
            return refuse(f, refused(SaveResult::link_refused));
        if (::fstatat(work, f.name.c_str(), &through, 0) == 0 && !S_ISREG(through.st_mode))
            return refuse(f, refused(SaveResult::not_regular));
    } else {
        if (!S_ISREG(entry.st_mode)) return refuse(f, refused(SaveResult::not_regular));
        flags |= O_NOFOLLOW;
    }
    f.file.reset(::openat(work, f.name.c_str(), flags | mode));
    // A file the player may write but not read is still saved; its stored score reads as 0.
    if (!f.file.ok() && saving && errno == EACCES) f.file.reset(::openat(work, f.name.c_str(), flags | O_WRONLY));
    if (!f.file.ok()) {
        if (errno == ELOOP && !link) return Lookup::changed;  // a link put in its place meanwhile
        if (errno == ENOENT && link) {                        // a link to a file not made yet
            if (!saving) return Lookup::missing;
            find_folder_of_link(work, f);
            struct stat again {};
            if (::fstatat(work, f.name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(again, entry))
                return Lookup::changed;
            // A link to a link to nothing: where the file would be made is not known for sure.
            if (!f.folder_known) return refuse(f, refused(SaveResult::no_new_file));
            return Lookup::missing;
        }
        if (errno == ENOENT) return Lookup::changed;
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)
            return refuse(f, refused(SaveResult::not_writable));
        return refuse(f, failed(SaveStep::none, errno));
    }
    if (::fstat(f.file.get(), &f.info) != 0) return refuse(f, failed(SaveStep::none, errno));
    if (!S_ISREG(f.info.st_mode)) return refuse(f, refused(SaveResult::not_regular));
    if (link) {
        // The link must still be the one checked, and lead to the file opened: else another user
        // swapped it in between, and the lookup starts again.
        struct stat again {}, through {};
        if (::fstatat(work, f.name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(again, entry) ||
            again.st_uid != entry.st_uid || ::fstatat(work, f.name.c_str(), &through, 0) != 0 ||
            !same_file(through, f.info))
            return Lookup::changed;
        if (saving) find_folder_of_link(work, f);
    } else {
        in_working_folder(work, f, Lookup::found);
    }
    // A file that grants writing to no one is left alone, even by root, who could write it anyway:
    // its owner protected it.
    if (saving && !(f.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return refuse(f, refused(SaveResult::not_writable));
    struct stat folder {};
    if (saving && !link && (::fstatat(work, ".", &folder, 0) != 0 || !may_write_second_name(folder, f.info)))
        return refuse(f, refused(SaveResult::link_refused));
    return Lookup::found;
}

// Reads the start of an open file, at most `limit` bytes.
std::string read_start(int fd, size_t limit) {
    std::string bytes(limit, '\0');
    size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::pread(fd, bytes.data() + done, limit - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bytes.resize(done);
    return bytes;
}

enum class Lock { held, not_possible, busy };

// Locks a folder or a file against every other game's save. Where the file system has no locks
// (some network file systems), the save goes on without.
Lock lock(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::held;
    if (errno != EWOULDBLOCK) return Lock::not_possible;
    at_step(SaveStep::wait_for_lock);
    const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
    while (std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::held;
        if (errno != EWOULDBLOCK) return Lock::not_possible;
    }
    return Lock::busy;
}

// Whether the name still leads to the file opened (or still to nothing), now that the locks are
// held: another game may have renamed its new file over the one this save opened.
bool still_there(int work, const Found& f) {
    struct stat now {};
    if (!f.file.ok()) return ::fstatat(f.folder, f.base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    if (::fstatat(work, f.name.c_str(), &now, 0) != 0 || !same_file(now, f.info)) return false;
    return !f.folder_known ||
           (::fstatat(f.folder, f.base.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, f.info));
}

// The new file of a save, beside the old one. Its name is one the save alone makes, from the
// process and a random number, so the cleanup below can't mistake a player's file for one.
constexpr std::string_view kTempPrefix = ".highscore-save-";
constexpr size_t kTempRandom = 8;  // lower-case hexadecimal digits

bool is_temp_name(std::string_view name) {
    if (!name.starts_with(kTempPrefix)) return false;
    name.remove_prefix(kTempPrefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
    const std::string_view pid = name.substr(0, dash), random = name.substr(dash + 1);
    return std::all_of(pid.begin(), pid.end(), digit) && random.size() == kTempRandom &&
           std::all_of(random.begin(), random.end(), hex);
}

std::string temp_name() {
    static std::random_device device;
    char random[kTempRandom + 1];
    std::snprintf(random, sizeof random, "%08x", static_cast<unsigned>(device()));
    return std::string(kTempPrefix) + std::to_string(::getpid()) + "-" + random;
}

// Clears the new files of saves that were killed before their rename: a file of exactly the
// save's name, no longer than a line, that no live save holds locked. Runs only under the
// folder's lock, so no other game is between making its file and locking it.
void clear_stale_temps(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (is_temp_name(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {}, named {};
        if (fd.ok() && ::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_size <= kLongestLine &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(named, held))
            ::unlinkat(folder, name.c_str(), 0);
    }
}

// A save's new file, named and locked. It is locked before any other game can see it: made
// without a name (O_TMPFILE), locked, and only then named; where the file system can't make a
// file without a name, it is made under its name and locked at once, under the folder's lock.
struct Temp {
    Fd fd;
    std::string name;
};

SaveReport make_temp(int folder, mode_t mode, Temp& temp) {
    std::string name = temp_name();
#ifdef O_TMPFILE
    if (at_step(SaveStep::anonymous_temp) == 0) {
        Fd fd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        const std::string proc = "/proc/self/fd/" + std::to_string(fd.get());
        if (fd.ok() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::linkat(AT_FDCWD, proc.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp = Temp{std::move(fd), std::move(name)};
            return {};
        }
    }
#endif
    if (const int error = at_step(SaveStep::make_temp)) return failed(SaveStep::make_temp, error);
    for (int tries = 0; tries < 10; ++tries, name = temp_name()) {
        Fd fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
        if (!fd.ok() && errno == EEXIST) continue;
        if (!fd.ok()) return failed(SaveStep::make_temp, errno);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::unlinkat(folder, name.c_str(), 0);
            continue;
        }
        temp = Temp{std::move(fd), std::move(name)};
        return {};
    }
    return failed(SaveStep::make_temp, EEXIST);
}

// Writes the line at the start of the file. At most 13 bytes: one write takes them all.
int write_line(int fd, const std::string& line) {
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::pwrite(fd, line.data() + done, line.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += size_t(n);
    }
    return 0;
}

// A step's system call, or the error a test makes it fail with.
template <typename Call>
int run_step(SaveStep step, Call call) {
    if (const int error = at_step(step)) return error;
    return call();
}

int result_of(int status) { return status == 0 ? 0 : errno; }

// Gives the new file what says who may do what with the old one: owner and group (so that whoever
// could save before still can; only root may give a file away), the access list, the mode, and
// the other extended attributes (a security label, say) where the file system takes them. The new
// file was born with the folder's default access list, which the old one need not have had: then
// the new one loses it, so a save never lets anyone do more than before.
int keep_access(int old_fd, const struct stat& old, int fd) {
    if (const int error = at_step(SaveStep::keep_access)) return error;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return errno;
    char names[4096];
    const ssize_t length = ::flistxattr(old_fd, names, sizeof names);
    for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names + at)) + 1) {
        const char* name = names + at;
        if (std::strcmp(name, kAccessList) == 0) continue;
        char value[4096];
        const ssize_t n = ::fgetxattr(old_fd, name, value, sizeof value);
        if (n >= 0) ::fsetxattr(fd, name, value, size_t(n), 0);  // what the file system refuses stays behind
    }
    char list[1024];
    const ssize_t n = ::fgetxattr(old_fd, kAccessList, list, sizeof list);
    if (n >= 0) {
        if (::fsetxattr(fd, kAccessList, list, size_t(n), 0) != 0) return errno;
    } else if ((errno != ENODATA && errno != ENOTSUP) ||
               (::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)) {
        return errno;
    }
    return result_of(::fchmod(fd, old.st_mode & 07777));
}

// Flushes a folder's entries; some file systems can't, and say so with EINVAL.
int sync_folder(int folder) {
    if (const int error = at_step(SaveStep::sync_folder)) return error;
    if (::fsync(folder) != 0 && errno != EINVAL && errno != EROFS && errno != EBADF) return errno;
    return 0;
}

// The safe save: the line goes into a new file beside the old one (if any), which is flushed and
// then renamed into its place. A failure removes the new file and leaves the old one as it was.
SaveReport replace(const Found& f, const std::string& line, bool folder_locked) {
    if (folder_locked) clear_stale_temps(f.folder);
    Temp temp;
    SaveReport made = make_temp(f.folder, f.file.ok() ? 0600 : 0666, temp);
    if (made.result != SaveResult::saved) return made;
    SaveStep step = SaveStep::keep_access;
    int error = f.file.ok() ? keep_access(f.file.get(), f.info, temp.fd.get()) : 0;
    if (!error) error = run_step(step = SaveStep::write_temp, [&] { return write_line(temp.fd.get(), line); });
    if (!error) error = run_step(step = SaveStep::sync_temp, [&] { return result_of(::fsync(temp.fd.get())); });
    if (!error) {
        error = run_step(step = SaveStep::rename, [&] {
            return result_of(::renameat(f.folder, temp.name.c_str(), f.folder, f.base.c_str()));
        });
    }
    if (error) {
        ::unlinkat(f.folder, temp.name.c_str(), 0);
        return failed(step, error);
    }
    // The rename reaches the disk with the folder's entry. The new line is in place already, so
    // a failure here is told but the save stands.
    if (const int late = sync_folder(f.folder)) return saved_but(SaveStep::sync_folder, late);
    return {};
}

// Whether a failed safe save may still write the old file in place: when it failed for want of
// the right to make or rename a file in the folder (a sticky folder, another player's file, a
// folder that takes no new file, a file mounted over), or for want of room where the old line's
// bytes can take the new one. Any other error is the disk's, and the old file is left alone.
bool may_write_in_place(const SaveReport& r, const Found& f, const std::string& line) {
    switch (r.error) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case ENOTSUP:
        return r.step == SaveStep::make_temp || r.step == SaveStep::keep_access || r.step == SaveStep::rename;
    case ENOSPC:
    case EDQUOT:
        return f.info.st_size >= off_t(line.size());
    default:
        return false;
    }
}

// The save in place: the new line over the old one, the file cut to the line's length, then
// flushed, all before the game says the score is saved. The first line is whole at every moment:
// the old one before the write, the new one after it, followed until the cut by the rest of a
// longer old line. A failed cut or flush after the write is told; the new line stands.
SaveReport write_in_place(const Found& f, const std::string& line) {
    const int fd = f.file.get();
    if (const int error = run_step(SaveStep::write_in_place, [&] { return write_line(fd, line); }))
        return failed(SaveStep::write_in_place, error);
    if (const int error = run_step(SaveStep::cut, [&] { return result_of(::ftruncate(fd, off_t(line.size()))); }))
        return saved_but(SaveStep::cut, error);
    if (const int error = run_step(SaveStep::sync_in_place, [&] { return result_of(::fsync(fd)); }))
        return saved_but(SaveStep::sync_in_place, error);
    return {};
}

// A save keeps the file it opened until close_score_file, as the level sequence closes it only
// after its key wait; everything is on the disk and unlocked by then.
Fd g_open_file;

}  // namespace

std::string read_score_file() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Found f;
        const Lookup lookup = find_score_file(AT_FDCWD, O_RDONLY, f);
        if (lookup == Lookup::changed) continue;
        return lookup == Lookup::found ? read_start(f.file.get(), kScoreFileStart) : std::string();
    }
    return {};
}

SaveReport update_score_file(const ScoreRule& rule) {
    close_score_file();
    // The working folder, held open; where the player may not list it, it is reached as the
    // working folder all the same, but can't be locked.
    Fd work_fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int work = work_fd.ok() ? work_fd.get() : AT_FDCWD;
    std::string name = kName;
    for (int attempt = 0; attempt < 10; ++attempt) {
        Found f;
        const Lookup lookup = find_score_file(work, O_RDWR, f);
        name = f.name;
        if (lookup == Lookup::changed) continue;
        if (lookup == Lookup::refused) return named(f.why, name);
        // The folder first, then the file: every game takes them in this order.
        const Lock folder_lock = f.folder_known && f.folder != AT_FDCWD ? lock(f.folder) : Lock::not_possible;
        if (folder_lock == Lock::busy || (f.file.ok() && lock(f.file.get()) == Lock::busy))
            return named(refused(SaveResult::busy), name);
        if (!still_there(work, f)) continue;
        at_step(SaveStep::locked);

        const std::string stored = f.file.ok() ? read_start(f.file.get(), kScoreFileStart) : std::string();
        const std::optional<std::string> content = rule(f.file.ok() ? &stored : nullptr);
        if (!content) return named(refused(SaveResult::not_higher), name);
        const std::string& line = *content;

        SaveReport outcome;
        if (!f.file.ok()) {
            outcome = replace(f, line, folder_lock == Lock::held);
            // No file yet, and the folder takes none: say so plainly.
            if (outcome.result == SaveResult::failed && outcome.step == SaveStep::make_temp &&
                (outcome.error == EACCES || outcome.error == EPERM || outcome.error == EROFS))
                outcome = refused(SaveResult::no_new_file);
        } else {
            // A file with a second name is written in place: a new file would leave that name
            // with the old score. So is one whose folder is not known for sure.
            const bool whole = f.info.st_nlink == 1 && f.folder_known;
            if (whole) outcome = replace(f, line, folder_lock == Lock::held);
            if (!whole || (outcome.result == SaveResult::failed && may_write_in_place(outcome, f, line))) {
                outcome = write_in_place(f, line);
                if (outcome.result == SaveResult::saved) {
                    ::flock(f.file.get(), LOCK_UN);
                    g_open_file = std::move(f.file);
                }
            }
        }
        return named(outcome, name);
    }
    return named(refused(SaveResult::busy), name);
}

void close_score_file() { g_open_file.reset(); }

std::string error_text(int error) { return std::strerror(error); }

void set_save_hook(SaveHook hook) { g_hook = std::move(hook); }

}  // namespace game
