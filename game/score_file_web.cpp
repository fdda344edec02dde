// score_file_web.cpp -- the high-score file in a browser.
//
// The page mounts the browser's storage (IndexedDB) as the working folder before the game starts:
// the folder lives in the page's memory, and only the game of this page writes it. So there are no
// locks here, no links another user could plant, no owners. A save writes a new file beside the old
// one and renames it over it, so the folder holds a whole line at every moment, and then writes the
// folder back to the browser's storage and waits until that is done: a page closed or reloaded
// right after "Highscore geknackt ;)" keeps the score.
#include <dirent.h>
#include <emscripten.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "game/score_file.h"

namespace game {

namespace {

constexpr const char* kName = "highscore";
// The new file of a save. Only this page's game saves into its folder, one save at a time.
constexpr const char* kTempName = ".highscore-save";
// A new file gets the mode a desktop's usual file mask (022) gives it. The browser's C library
// applies no file mask, so the save gives every file it makes its mode itself.
constexpr mode_t kNewFileMode = 0644;

SaveHook g_hook;

// The test's say at a step: 0, or the error the step fails with.
int at_step(SaveStep step) { return g_hook ? g_hook(step) : 0; }

// A step's call, or the error a test makes it fail with.
template <typename Call>
int run_step(SaveStep step, Call call) {
    if (const int error = at_step(step)) return error;
    return call();
}

int result_of(int status) { return status == 0 ? 0 : errno; }

// clang-format off
// Copies the browser's storage into the working folder (`load` true), or the folder into the storage;
// 0 when done, else 1. The save waits for it; the game's other work waits with it, as for a sleep.
// Module.webSync counts the copies into the storage, for the tests to see.
EM_ASYNC_JS(int, sync_storage, (bool load), {
    var sync = Module.webSync || (Module.webSync = {running: false, done: 0});
    if (!load) sync.running = true;
    var error = await new Promise(function(resolve) { FS.syncfs(load, resolve); });
    if (!load) {
        sync.running = false;
        sync.done++;
    }
    if (error) console.warn("The browser's storage: " + error);
    return error ? 1 : 0;
});
// clang-format on

SaveReport report(SaveResult result, SaveStep step = SaveStep::none, int error = 0) {
    SaveReport r;
    r.result = result;
    r.step = step;
    r.error = error;
    return r;
}

// The file's own name when one matching "highscore" in any letter case is in the folder: that
// spelling itself first, else the first other one in byte order; "highscore" when there is none.
std::string file_name() {
    std::string found;
    DIR* dir = ::opendir(".");
    if (!dir) return kName;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, kName) != 0) continue;
        if (std::strcmp(entry->d_name, kName) == 0) {
            found = kName;
            break;
        }
        if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    }
    ::closedir(dir);
    return found.empty() ? kName : found;
}

// The start of a regular file, at most kScoreFileStart bytes; empty for anything else.
std::string read_start(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.resize(kScoreFileStart);
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

int write_all(int fd, const std::string& line) {
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += size_t(n);
    }
    return 0;
}

// The line into a new file with the old file's mode, then renamed into the old one's place. A
// failure removes the new file and leaves the old one as it was.
SaveReport replace(const std::string& name, mode_t mode, const std::string& line) {
    if (const int error = at_step(SaveStep::make_temp)) return report(SaveResult::failed, SaveStep::make_temp, error);
    const int fd = ::open(kTempName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return report(SaveResult::failed, SaveStep::make_temp, errno);
    SaveStep step = SaveStep::keep_access;
    int error = run_step(step, [&] { return result_of(::fchmod(fd, mode)); });
    if (!error) error = run_step(step = SaveStep::write_temp, [&] { return write_all(fd, line); });
    ::close(fd);
    if (!error) error = run_step(step = SaveStep::rename, [&] { return result_of(::rename(kTempName, name.c_str())); });
    if (error) {
        ::unlink(kTempName);
        return report(SaveResult::failed, step, error);
    }
    return {};
}

}  // namespace

std::string read_score_file() { return read_start(file_name()); }

SaveReport update_score_file(const ScoreRule& rule) {
    // Another tab of this site may have saved since this page loaded the folder: the folder is
    // taken from the storage again, so that its score is the one the rule compares against. Where
    // the storage can't be read, the folder as this page has it will do.
    sync_storage(true);
    const std::string name = file_name();
    const auto named = [&](SaveReport r) {
        r.name = name;
        return r;
    };
    struct stat info {};
    const bool there = ::stat(name.c_str(), &info) == 0;
    if (!there && errno != ENOENT) return named(report(SaveResult::failed, SaveStep::none, errno));
    if (there && !S_ISREG(info.st_mode)) return named(report(SaveResult::not_regular));
    // The rename would replace a file that grants writing to no one: it is left as it is.
    if (there && (info.st_mode & 0222) == 0) return named(report(SaveResult::not_writable));

    const std::string stored = there ? read_start(name) : std::string();
    const std::optional<std::string> content = rule(there ? &stored : nullptr);
    if (!content) return named(report(SaveResult::not_higher));

    SaveReport outcome = replace(name, there ? info.st_mode & 07777 : kNewFileMode, *content);
    if (outcome.result == SaveResult::failed && !there && outcome.step == SaveStep::make_temp &&
        (outcome.error == EACCES || outcome.error == EPERM || outcome.error == EROFS))
        outcome = report(SaveResult::no_new_file);
    if (outcome.result != SaveResult::saved) return named(outcome);
    // The new line is in the folder; on its way to the storage it can still fail, which is told,
    // though the save stands for as long as the page is open.
    if (const int error = run_step(SaveStep::sync_folder, [] { return sync_storage(false) ? EIO : 0; }))
        return named(report(SaveResult::saved, SaveStep::sync_folder, error));
    return named(outcome);
}

// A save leaves nothing open.
void close_score_file() {}

std::string error_text(int error) { return std::strerror(error); }

void set_save_hook(SaveHook hook) { g_hook = std::move(hook); }

}  // namespace game
