// score_file_posix.cpp -- the high-score file on Linux.
//
// The working folder may be shared: by the players of one group, or a sticky folder like /tmp,
// where another user can plant a link, a pipe or a device under the file's name, or swap names
// while a save runs. So the name is followed one step at a time on descriptors, each link and
// folder checked where it lies, and the file read and written is the one the walk ended on, in
// the folder it ended in. What the save creates it never creates through a link.
//
// A save writes a new file beside the old one and renames it over it, so a crash leaves the old
// line or the new one. Where a new file can't keep what the old one had (its owner, an attribute,
// a second name) or the folder takes no new file, the old file is written in place instead; its
// first line is whole at every moment then as well.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "game/score_file.h"

namespace game {

namespace {

constexpr const char* kName = "highscore";
constexpr off_t kLongestLine = 13;  // "-2147483648\r\n"
constexpr int kMostLinks = 40;      // as many as the kernel follows in one name
constexpr const char* kAccessList = "system.posix_acl_access";

// Games take a write lock on the record for the milliseconds of their save, so that two games
// saving at once leave the higher score. Anyone who may read a file can lock it too, so a lock is
// a lever for other users, and every wait on one is bounded. A write lock needs the file open for
// writing: only a game, or someone who may write the record anyway, can hold one, and a save waits
// for it at most this long in all before it gives up. A read lock may be anyone's, and no game
// takes one: the save goes on at once without its lock, and its rename still keeps the file whole.
constexpr auto kWriterPatience = std::chrono::seconds(1);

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
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

SaveReport report(SaveResult result, SaveStep step, int error) { return {result, step, error, 0, {}}; }
SaveReport refused(SaveResult result) { return report(result, SaveStep::none, 0); }
SaveReport failed(SaveStep step, int error) { return report(SaveResult::failed, step, error); }
// Saved, but a step after the new line was written failed: told, though the save stands.
SaveReport saved_but(SaveStep step, int error) { return report(SaveResult::saved, step, error); }

// The file's name in the working folder: "highscore" when that is there, else the first other
// spelling of it in byte order ("HIGHSCORE" before "Highscore"), else "highscore". Reads and saves
// take the same one. The 512 spellings are asked for one by one, upper case first, rather than
// read from the folder, which another user could fill with files.
std::string file_name(int work) {
    struct stat entry {};
    if (::fstatat(work, kName, &entry, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return kName;
    for (unsigned lower = 0; lower < 511; ++lower) {  // a bit a letter, the first letter highest
        std::string name = kName;
        for (size_t i = 0; i < name.size(); ++i)
            if (!(lower >> (name.size() - 1 - i) & 1)) name[i] = char(name[i] - 'a' + 'A');
        if (::fstatat(work, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return name;
    }
    return kName;
}

// A folder that users other than its owner may change: a sticky one, or one their group or
// everybody may write. A link there is followed only when the player or the folder's owner owns
// it, which is the kernel's own rule for sticky world-writable folders (fs.protected_symlinks),
// applied here at every step of the way whether the machine has it switched on or not, and to
// shared folders of a group. A folder on the way is entered by the same rule: another user could
// put one of their own where the player's was meant to be, and fill it with links of their own;
// and ".." out of a shared folder too, as another user could have moved that folder into theirs.
bool shared(const struct stat& folder) { return folder.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH); }

bool may_follow(const struct stat& folder, const struct stat& link) {
    return !shared(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// A second name of a file is a link too, and who made it can't be told. Where the kernel lets
// anyone link anyone's file (fs.protected_hardlinks off), another user could give any file of the
// player's, or of root's, a second name in a folder they may write, their own or a shared one. So
// a file with several names is written only in a folder nobody else may change, of the file's
// own owner.
bool may_write_second_name(const struct stat& folder, const struct stat& file) {
    return file.st_nlink <= 1 || (!shared(folder) && file.st_uid == folder.st_uid);
}

// Where the high-score name leads.
struct Walk {
    Fd folder;  // the folder the file lies in, or is to be made in (O_PATH)
    struct stat folder_info {};
    std::string base;     // the file's name there
    Fd path;              // the file itself (O_PATH); not open when there is none yet
    struct stat info {};  // the file's, when there is one
};

// A link's text, read from the link's own descriptor.
std::optional<std::string> link_text(int link, const struct stat& info) {
    std::string text(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlinkat(link, "", text.data(), text.size());
    if (n <= 0 || size_t(n) == text.size()) return std::nullopt;  // none, or it grew meanwhile
    text.resize(size_t(n));
    return text;
}

// Follows `name` from the folder `start` one step at a time, each step opened (O_PATH, never
// following a link) from the descriptor of the folder before it, each link checked by the rule
// above and read from its own descriptor. Ends on the file, or on the folder and name where it is
// to be made; else says why not.
std::optional<SaveReport> walk(int start, const std::string& name, Walk& w) {
    Fd folder(::openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) return failed(SaveStep::none, errno);
    std::vector<std::string> ahead{name};  // the steps still to go, the next one last
    for (int links = 0; !ahead.empty();) {
        const std::string step = std::move(ahead.back());
        ahead.pop_back();
        if (step.empty() || step == ".") continue;
        Fd next(::openat(folder.get(), step.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        struct stat here {};
        if (!next.ok() && errno == ENOENT && ahead.empty()) {
            w.base = step;  // the file isn't there yet: this is where it is made
        } else if (!next.ok() || ::fstat(next.get(), &info) != 0) {
            return errno == ENOENT ? refused(SaveResult::no_new_file) : failed(SaveStep::none, errno);
        } else if ((S_ISLNK(info.st_mode) || !ahead.empty()) &&
                   (::fstat(folder.get(), &here) != 0 || !may_follow(here, info))) {
            return refused(SaveResult::link_refused);
        } else if (S_ISLNK(info.st_mode)) {
            const std::optional<std::string> text = link_text(next.get(), info);
            if (!text) return failed(SaveStep::none, ENOENT);
            if (++links > kMostLinks) return failed(SaveStep::none, ELOOP);
            if (text->front() == '/') folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            for (size_t end = text->size(), slash; end != std::string::npos && end > 0; end = slash) {
                slash = text->rfind('/', end - 1);
                const size_t from = slash == std::string::npos ? 0 : slash + 1;
                ahead.push_back(text->substr(from, end - from));
            }
            continue;
        } else if (!ahead.empty()) {
            if (!S_ISDIR(info.st_mode)) return failed(SaveStep::none, ENOTDIR);
            folder = std::move(next);
            continue;
        } else {
            w.base = step;
            w.path = std::move(next);
            w.info = info;
        }
        if (::fstat(folder.get(), &w.folder_info) != 0) return failed(SaveStep::none, errno);
        w.folder = std::move(folder);
        return std::nullopt;
    }
    return refused(SaveResult::not_regular);  // the way ends in a folder
}

// Opens the file the walk ended on, through its descriptor: the very file that was checked, never
// whatever its name leads to by now. Without /proc, the name in its folder is opened and must be
// that same file (EAGAIN when it isn't).
Fd reopen(const Walk& w, int mode) {
    const std::string self = "/proc/self/fd/" + std::to_string(w.path.get());
    // Never waiting in the open: another user's lease on the file would hold it up for long.
    Fd fd(::open(self.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.ok() || errno != ENOENT) return fd;
    fd.reset(::openat(w.folder.get(), w.base.c_str(), mode | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat now {};
    if (fd.ok() && (::fstat(fd.get(), &now) != 0 || !same_file(now, w.info))) {
        fd.reset();
        errno = EAGAIN;
    }
    return fd;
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

enum class Lock { held, none, busy };

// Takes a write lock of the open file, or says whether a game's is in the way (`busy`): a read
// lock may be anyone's, and no game takes one.
Lock try_lock(int fd) {
    // A lock of the open file (OFD), not of the process, so no other descriptor can let it go.
    struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 0, .l_len = 0, .l_pid = 0};
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Lock::held;
    if (errno != EAGAIN && errno != EACCES) return Lock::none;  // a file system without locks
    struct flock holder = lock;
    return ::fcntl(fd, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_RDLCK ? Lock::none : Lock::busy;
}

// The record's write lock, waited for only while another writer holds it, and only until
// `give_up`, which is set at the first wait and shared by every attempt of one save.
Lock lock_record(int fd, std::optional<std::chrono::steady_clock::time_point>& give_up) {
    Lock lock = try_lock(fd);
    for (; lock == Lock::busy; lock = try_lock(fd)) {
        if (!give_up) {
            at_step(SaveStep::wait_for_lock);
            give_up = std::chrono::steady_clock::now() + kWriterPatience;
        }
        if (std::chrono::steady_clock::now() >= *give_up) return Lock::busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return lock;
}

// A step's system call, or the error a test makes it fail with.
template <typename Call>
int run_step(SaveStep step, Call call) {
    if (const int error = at_step(step)) return error;
    return call();
}

int result_of(int status) { return status == 0 ? 0 : errno; }

// A list of attribute names or an attribute's value, as large as the system says it is: asked for
// its size, then read, and asked again should it have grown in between.
template <typename Read>
int read_sized(std::string& out, Read read) {
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return errno;
        out.resize(size_t(size));
        const ssize_t n = size > 0 ? read(out.data(), out.size()) : 0;
        if (n >= 0) {
            out.resize(size_t(n));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
}

bool none_there(int error) { return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP; }

// Gives the new file what says who may do what with the old one: owner and group (so that whoever
// could save before still can; only root may give a file away), every extended attribute (the
// access list, a security label, a user's own), and the mode. An attribute the new file can't take
// fails the step, and the old file is then written in place with all it has. The new file was
// born with the folder's default access list, which the old one need not have had: then the new
// one loses it, so a save never lets anyone do more than before.
int keep_access(int old_fd, const struct stat& old, int fd) {
    if (const int error = at_step(SaveStep::keep_access)) return error;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return errno;
    std::string names, value;
    if (const int error = read_sized(names, [&](char* to, size_t n) { return ::flistxattr(old_fd, to, n); }))
        if (!none_there(error)) return error;
    bool had_list = false;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        const int error = read_sized(value, [&](char* to, size_t n) { return ::fgetxattr(old_fd, name, to, n); });
        if (error == ENODATA) continue;  // gone meanwhile
        if (error || ::fsetxattr(fd, name, value.data(), value.size(), 0) != 0) return error ? error : errno;
        had_list = had_list || std::strcmp(name, kAccessList) == 0;
    }
    if (!had_list && ::fremovexattr(fd, kAccessList) != 0 && !none_there(errno)) return errno;
    return result_of(::fchmod(fd, old.st_mode & 07777));
}

// A first record is the player's, with the player's plain mode: no entry of a folder's default
// access list goes with it, so nobody else may write it.
int plain_access(int fd) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fremovexattr(fd, kAccessList) != 0 && !none_there(errno)) return errno;
    return result_of(::fchmod(fd, 0666 & ~mask));
}

// Flushes a folder's entries; some file systems can't, and say so with EINVAL.
int sync_folder(int folder) {
    if (const int error = at_step(SaveStep::sync_folder)) return error;
    Fd fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.ok() && ::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

// The new file of a save, beside the record. It is made without a name (O_TMPFILE) and named only
// when it is whole; where the file system can't, it is made under its name. That name is the
// saving user's own, one per user and folder, so a file a killed save left is found without
// reading the folder, and no other user's file is ever taken for one.
struct Temp {
    Fd fd;
    std::string name;
    bool named = false;
};

std::string temp_name() { return ".highscore-save-" + std::to_string(::geteuid()); }

// Clears the new file a killed save of this user left under the user's name: a regular file no
// longer than a line, of one name, the user's (or, once given the old record's owner, that owner's),
// that no live save holds its write lock on (a reader's lock on it counts for nothing).
bool clear_left_temp(int folder, const std::string& name, uid_t record_owner) {
    Fd fd(::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held {};
    struct stat named {};
    return fd.ok() && ::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_size <= kLongestLine &&
           held.st_nlink == 1 && (held.st_uid == ::geteuid() || held.st_uid == record_owner) &&
           try_lock(fd.get()) != Lock::busy && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           same_file(named, held) && ::unlinkat(folder, name.c_str(), 0) == 0;
}

// Gives the new file the name `as` in the folder; a link never replaces what is there (EEXIST).
int link_temp(int folder, Temp& temp, const std::string& as) {
    if (temp.named) return result_of(::linkat(folder, temp.name.c_str(), folder, as.c_str(), 0));
    const std::string self = "/proc/self/fd/" + std::to_string(temp.fd.get());
    return result_of(::linkat(AT_FDCWD, self.c_str(), folder, as.c_str(), AT_SYMLINK_FOLLOW));
}

// Makes the new file, write-locked before any other game can see it, so that none takes it for
// one a killed save left. Such a one is cleared first, whichever way this save makes its own.
SaveReport make_temp(int folder, uid_t record_owner, Temp& temp) {
    temp.name = temp_name();
    clear_left_temp(folder, temp.name, record_owner);
#ifdef O_TMPFILE
    if (at_step(SaveStep::anonymous_temp) == 0) {  // it is named later through /proc, if there is one
        temp.fd.reset(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        struct stat self {};
        if (temp.fd.ok() &&
            ::fstatat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(temp.fd.get())).c_str(), &self,
                      AT_SYMLINK_NOFOLLOW) == 0 &&
            try_lock(temp.fd.get()) != Lock::busy)
            return {};
    }
#endif
    if (const int error = at_step(SaveStep::make_temp)) return failed(SaveStep::make_temp, error);
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    temp.fd.reset(::openat(folder, temp.name.c_str(), flags, 0600));
    // Another user's file under the name, in a shared folder: a name of this save's own instead.
    if (!temp.fd.ok() && errno == EEXIST) {
        char random[16];
        std::snprintf(random, sizeof random, "-%08x", unsigned(std::random_device{}()));
        temp.name += random;
        temp.fd.reset(::openat(folder, temp.name.c_str(), flags, 0600));
    }
    if (!temp.fd.ok()) return failed(SaveStep::make_temp, errno);
    temp.named = true;
    try_lock(temp.fd.get());
    return {};
}

// Writes the content at the start of the file. At most a line: one write takes it all.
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

// The record as one attempt of a save found it: walked to, opened and (where it could be) locked.
struct Record {
    Walk w;
    Fd file;  // open for writing; not open when there is no record yet
    struct stat info {};
    std::string stored;  // its first bytes, as the rule read them
};

// Whether the record's name in its folder still names the file opened (or still nothing), now
// that the lock is held: another game may have renamed its new file over the one this save opened.
bool still_there(const Record& r) {
    struct stat now {};
    const bool there = ::fstatat(r.w.folder.get(), r.w.base.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    return r.file.ok() ? there && same_file(now, r.info) : !there && errno == ENOENT;
}

// The safe save: the line goes into a new file, which is flushed and then named in the old one's
// place, or, with no record yet, linked under the record's name, which never replaces a file
// another game made meanwhile (EEXIST: the save starts again). A failure takes the new file away
// and leaves the old one as it was.
SaveReport replace(Record& r, const std::string& line) {
    const int folder = r.w.folder.get();
    Temp temp;
    const uid_t owner = r.file.ok() ? r.info.st_uid : ::geteuid();
    SaveReport made = make_temp(folder, owner, temp);
    if (made.result != SaveResult::saved) return made;
    SaveStep step = SaveStep::keep_access;
    int error = r.file.ok() ? keep_access(r.file.get(), r.info, temp.fd.get()) : plain_access(temp.fd.get());
    if (!error) error = run_step(step = SaveStep::write_temp, [&] { return write_line(temp.fd.get(), line); });
    if (!error) error = run_step(step = SaveStep::sync_temp, [&] { return result_of(::fsync(temp.fd.get())); });
    if (!error && r.file.ok() && !temp.named) {  // named now, to be renamed over the record
        step = SaveStep::make_temp;
        error = link_temp(folder, temp, temp.name);
        temp.named = !error;
    }
    if (!error) {
        error = run_step(step = SaveStep::rename, [&] {
            // Checked once more: without the lock (a reader's stood in the way) another game may
            // have put a higher score in its place, or in it, meanwhile; ESTALE starts again.
            if (r.file.ok() && (!still_there(r) || read_start(r.file.get(), kScoreFileStart) != r.stored))
                return ESTALE;
            if (r.file.ok()) return result_of(::renameat(folder, temp.name.c_str(), folder, r.w.base.c_str()));
            return link_temp(folder, temp, r.w.base);
        });
    }
    if (temp.named && (error || !r.file.ok())) ::unlinkat(folder, temp.name.c_str(), 0);
    if (error) return failed(step, error);
    // The new line is in place already, so a failure to flush the folder is told but the save stands.
    if (const int late = sync_folder(folder)) return saved_but(SaveStep::sync_folder, late);
    return {};
}

// Whether a failed safe save may still write the old file in place: when it failed for want of
// the right to make, shape or rename a file in the folder (a sticky folder, another player's file,
// an attribute the new file can't take, a file mounted over), or for want of room where the old
// line's bytes can take the new one. Any other error is the disk's, and the old file is left alone.
bool may_write_in_place(const SaveReport& r, const Record& rec, const std::string& line) {
    if (r.error == ENOSPC || r.error == EDQUOT) return rec.info.st_size >= off_t(line.size());
    const int refusals[] = {EACCES, EPERM, EBUSY, EEXIST, E2BIG, ENOTSUP};
    const bool shaping = r.step == SaveStep::make_temp || r.step == SaveStep::keep_access || r.step == SaveStep::rename;
    return shaping && std::find(std::begin(refusals), std::end(refusals), r.error) != std::end(refusals);
}

// The save in place: the new line over the old one, the file cut to the line's length, then
// flushed, all before the game says the score is saved. The first line is whole at every moment:
// the old one before the write, the new one after it, followed until the cut by the rest of a
// longer old line. A failed cut or flush after the write is told; the new line stands.
SaveReport write_in_place(int fd, const std::string& line) {
    // The new bytes reach the disk before the shorter length can: a crash never leaves a cut old line.
    const auto write = [&] {
        const int error = write_line(fd, line);
        return error ? error : result_of(::fdatasync(fd));
    };
    if (const int error = run_step(SaveStep::write_in_place, write)) return failed(SaveStep::write_in_place, error);
    if (const int error = run_step(SaveStep::cut, [&] { return result_of(::ftruncate(fd, off_t(line.size()))); }))
        return saved_but(SaveStep::cut, error);
    if (const int error = run_step(SaveStep::sync_in_place, [&] { return result_of(::fsync(fd)); }))
        return saved_but(SaveStep::sync_in_place, error);
    return {};
}

enum class Found { record, none, again };

// Walks to the record and opens it for a save; `again` when another user swapped it meanwhile.
Found find_record(int work, const std::string& name, Record& r, SaveReport& why) {
    if (std::optional<SaveReport> no = walk(work, name, r.w)) {
        why = *no;
        return Found::none;
    }
    at_step(SaveStep::walked);
    if (!r.w.path.ok()) return Found::record;
    // A killed first save may have left its new file's own name beside the record's (where the
    // file system can't make a file without a name): that name is the save's, and goes.
    struct stat left {};
    const std::string temp = temp_name();
    if (r.w.info.st_nlink == 2 && ::fstatat(r.w.folder.get(), temp.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(left, r.w.info) && ::unlinkat(r.w.folder.get(), temp.c_str(), 0) == 0)
        r.w.info.st_nlink = 1;
    why = {};
    if (!S_ISREG(r.w.info.st_mode)) why = refused(SaveResult::not_regular);
    // A file that grants writing to no one is left alone, even by root, who could write it anyway:
    // its owner protected it.
    else if (!(r.w.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) why = refused(SaveResult::not_writable);
    else if (!may_write_second_name(r.w.folder_info, r.w.info)) why = refused(SaveResult::link_refused);
    if (why.result != SaveResult::saved) return Found::none;
    r.file = reopen(r.w, O_RDWR);
    // A file the player may write but not read is still saved; its stored score reads as 0.
    if (!r.file.ok() && errno == EACCES) r.file = reopen(r.w, O_WRONLY);
    if (!r.file.ok()) {
        if (errno == EAGAIN) return Found::again;
        const bool denied = errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY;
        why = denied ? refused(SaveResult::not_writable) : failed(SaveStep::none, errno);
        return Found::none;
    }
    if (::fstat(r.file.get(), &r.info) != 0) {
        why = failed(SaveStep::none, errno);
        return Found::none;
    }
    return Found::record;
}

SaveReport named(SaveReport r, const std::string& name) {
    r.name = name;
    return r;
}

}  // namespace

std::string read_score_file() {
    const Fd work(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    Walk w;
    if (!work.ok() || walk(work.get(), file_name(work.get()), w) || !w.path.ok() || !S_ISREG(w.info.st_mode)) return {};
    const Fd file = reopen(w, O_RDONLY);
    return file.ok() ? read_start(file.get(), kScoreFileStart) : std::string();
}

SaveReport update_score_file(const ScoreRule& rule) {
    const Fd work(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!work.ok()) return named(failed(SaveStep::none, errno), kName);
    const std::string name = file_name(work.get());
    std::optional<std::chrono::steady_clock::time_point> give_up;
    for (int attempt = 0; attempt < 10; ++attempt) {
        Record r;
        SaveReport why;
        const Found found = find_record(work.get(), name, r, why);
        if (found == Found::again) continue;
        if (found == Found::none) return named(why, name);
        const Lock lock = r.file.ok() ? lock_record(r.file.get(), give_up) : Lock::none;
        if (lock == Lock::busy) return named(refused(SaveResult::busy), name);
        if (!still_there(r)) continue;
        at_step(SaveStep::locked);

        if (r.file.ok()) r.stored = read_start(r.file.get(), kScoreFileStart);
        const std::optional<std::string> line = rule(r.file.ok() ? &r.stored : nullptr);
        if (!line) return named(refused(SaveResult::not_higher), name);

        // A file with a second name is written in place: a new file would leave that name with
        // the old score.
        SaveReport outcome;
        if (!r.file.ok() || r.info.st_nlink == 1) outcome = replace(r, *line);
        if (outcome.result == SaveResult::failed && outcome.step == SaveStep::rename &&
            (outcome.error == EEXIST || outcome.error == ESTALE))
            continue;  // another game made or replaced the record meanwhile: beat it, or not
        if (!r.file.ok()) {
            // No file yet, and the folder takes none: say so plainly.
            if (outcome.result == SaveResult::failed && outcome.step == SaveStep::make_temp &&
                (outcome.error == EACCES || outcome.error == EPERM || outcome.error == EROFS))
                outcome = refused(SaveResult::no_new_file);
        } else if (r.info.st_nlink != 1 ||
                   (outcome.result == SaveResult::failed && may_write_in_place(outcome, r, *line))) {
            outcome = write_in_place(r.file.get(), *line);
        }
        return named(outcome, name);
    }
    return named(refused(SaveResult::busy), name);
}

// A save leaves nothing open: its line is on the disk, and its lock gone, when it returns.
void close_score_file() {}

std::string error_text(int error) { return std::strerror(error); }

void set_save_hook(SaveHook hook) { g_hook = std::move(hook); }

}  // namespace game
