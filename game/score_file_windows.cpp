// score_file_windows.cpp -- the high-score file on Windows.
//
// The file system matches names without regard to letter case by itself, so "Highscore" made by
// hand is the same file; the save looks up the name as it stands and replaces the file under it,
// so it keeps its letter case. A save writes a new file beside
// the old one, flushes it, and puts it in the old one's place with ReplaceFileW, which keeps the
// old file's attributes and security, so a crash leaves the old line or the new one. A read-only
// file is not written. Another program may hold the file open without sharing it (a virus
// scanner, a sync client): the save tries again for a moment, then leaves it alone.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>

#include "game/score_file.h"

namespace game {

namespace {

constexpr const wchar_t* kName = L"highscore";
constexpr const wchar_t* kTempPrefix = L".highscore-save-";
// A sharing violation lasts as long as another program's look at the file: a few tries, a
// moment apart, and the save gives up.
constexpr int kTries = 20;
constexpr DWORD kPause = 50;  // ms

SaveHook g_hook;

int at_step(SaveStep step) { return g_hook ? g_hook(step) : 0; }

// A handle, closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (ok()) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

private:
    HANDLE h_;
};

SaveReport report(SaveResult result, SaveStep step = SaveStep::none, int error = 0) {
    SaveReport r;
    r.result = result;
    r.step = step;
    r.error = error;
    r.name = "highscore";
    return r;
}

// Opens the file for reading, as long as others may go on reading, writing and replacing it.
// Only a file on a disk is read: a name that leads to a folder or a device is no file.
Handle open_existing(DWORD& error) {
    for (int tries = 0;; ++tries) {
        HANDLE h = CreateFileW(kName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error != ERROR_SHARING_VIOLATION || tries + 1 >= kTries) return Handle(h);
        at_step(SaveStep::wait_for_lock);
        Sleep(kPause);
    }
}

bool is_plain_file(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string read_start(HANDLE h) {
    std::string bytes(kScoreFileStart, '\0');
    DWORD done = 0;
    if (!ReadFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr)) done = 0;
    bytes.resize(done);
    return bytes;
}

// Games on this machine save one at a time: a mutex of the player's session, since Windows has
// no lock on a folder, and a lock on the file itself would keep ReplaceFileW from replacing it.
class SaveLock {
public:
    SaveLock() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\morvaltrek-highscore-save")) {
        held_ = mutex_.ok() && WaitForSingleObject(mutex_.get(), 5000) != WAIT_TIMEOUT;
    }
    ~SaveLock() {
        if (held_) ReleaseMutex(mutex_.get());
    }
    bool busy() const { return mutex_.ok() && !held_; }

private:
    Handle mutex_;
    bool held_ = false;
};

// Writes the line into a new file beside the old one and flushes it.
SaveReport write_new_file(const std::wstring& temp, const std::string& line) {
    if (const int error = at_step(SaveStep::make_temp)) return report(SaveResult::failed, SaveStep::make_temp, error);
    // The name carries this process's number, which no other running program has: a file under it
    // is a killed save's, and is written over.
    Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) return report(SaveResult::failed, SaveStep::make_temp, int(GetLastError()));
    DWORD written = 0;
    int error = at_step(SaveStep::write_temp);
    if (!error &&
        (!WriteFile(file.get(), line.data(), DWORD(line.size()), &written, nullptr) || written != line.size()))
        error = int(GetLastError());
    if (error) return report(SaveResult::failed, SaveStep::write_temp, error);
    error = at_step(SaveStep::sync_temp);
    if (!error && !FlushFileBuffers(file.get())) error = int(GetLastError());
    if (error) return report(SaveResult::failed, SaveStep::sync_temp, error);
    return report(SaveResult::saved);
}

// Moves the new file to the name where there is no old one any more, trying for a moment. Where
// it can't, the new file must stay under its own name: it holds the record.
SaveReport move_into_place(const std::wstring& temp, const std::wstring& name, bool& keep_new_file) {
    for (int tries = 0;; ++tries) {
        if (MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return report(SaveResult::saved);
        if (tries + 1 >= kTries) {
            keep_new_file = true;
            return report(SaveResult::failed, SaveStep::rename, int(GetLastError()));
        }
        Sleep(kPause);
    }
}

// Puts the new file in the old one's place (or where none was), trying again while another
// program holds the old one.
SaveReport put_in_place(const std::wstring& temp, const std::wstring& name, bool old_file, bool& keep_new_file) {
    if (const int error = at_step(SaveStep::rename)) return report(SaveResult::failed, SaveStep::rename, error);
    for (int tries = 0;; ++tries) {
        // Whether others let the old file be replaced now, asked first: a ReplaceFileW that fails
        // on a held file may leave a temporary file of its own behind (Wine's does).
        if (old_file) {
            const Handle probe(CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            const DWORD error = probe.ok() ? 0 : GetLastError();
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
                if (tries + 1 >= kTries) return report(SaveResult::busy);
                at_step(SaveStep::wait_for_lock);
                Sleep(kPause);
                continue;
            }
        }
        const BOOL done =
            old_file
                ? ReplaceFileW(name.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                : MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (done) return report(SaveResult::saved);
        const DWORD error = GetLastError();
        // Without a backup name this error means the old file is gone and the new one is still
        // under its own name: the new line is the only record left, so it goes into place now,
        // and never away.
        if (old_file && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) return move_into_place(temp, name, keep_new_file);
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_ACCESS_DENIED;
        if (!held || tries + 1 >= kTries)
            return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                       ? report(SaveResult::busy)
                       : report(SaveResult::failed, SaveStep::rename, int(error));
        at_step(SaveStep::wait_for_lock);
        Sleep(kPause);
    }
}

// The file's name as it stands in the folder ("Highscore", made by hand), or "highscore" where
// there is none yet.
std::wstring name_as_it_stands() {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(kName, &found);
    if (search == INVALID_HANDLE_VALUE) return kName;
    FindClose(search);
    const std::wstring name = found.cFileName;
    return CompareStringOrdinal(name.c_str(), -1, kName, -1, TRUE) == CSTR_EQUAL ? name : kName;
}

// The name in the working folder as a whole path: ReplaceFileW takes no relative names everywhere
// (Wine's says the folder's name is invalid).
std::wstring full_path(const std::wstring& name) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(name.c_str(), DWORD(path.size()), path.data(), nullptr);
    if (length >= path.size()) {
        path.resize(length);
        length = GetFullPathNameW(name.c_str(), DWORD(path.size()), path.data(), nullptr);
    }
    if (length == 0 || length >= path.size()) return name;
    path.resize(length);
    return path;
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? char(c) : '?';
    return out;
}

// A new file left by a save that was killed: its process is gone. Games save one at a time
// (SaveLock), so no other game of this session is writing one now.
bool left_by_killed_save(const std::wstring& name) {
    const std::wstring digits = name.substr(wcslen(kTempPrefix));
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    const DWORD pid = DWORD(std::stoull(digits));
    if (pid == GetCurrentProcessId()) return false;
    // A process that has ended may live on as long as anyone holds a handle to it: it counts as gone.
    const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    DWORD code = 0;
    if (process.ok()) return GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
    return GetLastError() != ERROR_ACCESS_DENIED;  // access denied: a process of another user runs
}

void clear_killed_saves() {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((std::wstring(kTempPrefix) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && left_by_killed_save(found.cFileName))
            DeleteFileW(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::string read_score_file() {
    DWORD error = 0;
    const Handle file = open_existing(error);
    if (!file.ok() || !is_plain_file(file.get())) return {};
    return read_start(file.get());
}

namespace {

// The save itself, under the lock, of the file under `name`.
SaveReport save_as(const ScoreRule& rule, const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const bool old_file = attributes != INVALID_FILE_ATTRIBUTES;
    std::optional<std::string> line;
    if (old_file) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return report(SaveResult::not_regular);
        if (attributes & FILE_ATTRIBUTE_READONLY) return report(SaveResult::not_writable);
        DWORD error = 0;
        const Handle file = open_existing(error);
        if (!file.ok()) {
            if (error == ERROR_SHARING_VIOLATION) return report(SaveResult::busy);
            if (error == ERROR_ACCESS_DENIED) return report(SaveResult::not_writable);
            return report(SaveResult::failed, SaveStep::none, int(error));
        }
        if (!is_plain_file(file.get())) return report(SaveResult::not_regular);
        const std::string stored = read_start(file.get());
        line = rule(&stored);
    } else {
        line = rule(nullptr);
    }
    if (!line) return report(SaveResult::not_higher);

    const std::wstring temp = kTempPrefix + std::to_wstring(GetCurrentProcessId());
    SaveReport outcome = write_new_file(temp, *line);
    bool keep_new_file = false;
    if (outcome.result == SaveResult::saved)
        outcome = put_in_place(full_path(temp), full_path(name), old_file, keep_new_file);
    if (outcome.result != SaveResult::saved && !keep_new_file) DeleteFileW(temp.c_str());
    if (outcome.result == SaveResult::failed && outcome.step == SaveStep::make_temp && !old_file &&
        outcome.error == int(ERROR_ACCESS_DENIED))
        outcome = report(SaveResult::no_new_file);
    return outcome;
}

}  // namespace

SaveReport update_score_file(const ScoreRule& rule) {
    SaveLock lock;
    if (lock.busy()) return report(SaveResult::busy);
    at_step(SaveStep::locked);
    clear_killed_saves();
    const std::wstring name = name_as_it_stands();
    SaveReport outcome = save_as(rule, name);
    outcome.name = narrow(name);  // every report names the file as it stands
    return outcome;
}

void close_score_file() {}

std::string error_text(int error) {
    char text[256] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(error), 0,
                                   text, sizeof text, nullptr);
    std::string said(text, n);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.')) said.pop_back();
    return said.empty() ? "Fehler " + std::to_string(error) : said;
}

void set_save_hook(SaveHook hook) { g_hook = std::move(hook); }

}  // namespace game
