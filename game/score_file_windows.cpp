// score_file_windows.cpp -- the high-score file on Windows.
//
// The file system matches names without regard to letter case by itself, so "Highscore" made by
// hand is the same file; the save looks up the name as it stands and replaces the file under it,
// so it keeps its letter case. A save writes a new file beside the old one, flushes it, and puts
// it in the old one's place with ReplaceFileW, which keeps the old file's attributes and security,
// so a crash leaves the old line or the new one. A read-only file is not written. Another program
// may hold the file open without sharing it (a virus scanner, a sync client): the save tries again
// for a moment, then leaves it alone.
//
// The folder may be shared with other users, who can plant a link or a file under a name the save
// uses: so it opens names without following links, judges what it opened, and makes its new file
// only where no name was, under a name with a random part.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>  // after windows.h, which it needs

#include <cwchar>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "game/score_file.h"

namespace game {

namespace {

constexpr const wchar_t* kName = L"highscore";
constexpr const wchar_t* kTempPrefix = L".highscore-save-";
constexpr size_t kTempRandom = 8;   // lower-case hexadecimal digits after the process number
constexpr DWORD kLongestLine = 13;  // "-2147483648\r\n"
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Games save one at a time: each locks one byte of the file, far beyond its line, so readers are
// not hindered (Windows has no lock on a folder, and a lock on every byte would stop readers). The
// lock is on the file, not on a name of this session, so it holds between users on a shared
// folder too. Anyone who may read the file can take that lock, and another game holds it for the
// milliseconds of its save: so the save waits for it only briefly, and then goes on without it;
// the replace keeps the file whole all the same. A program that holds the file open unshared is
// waited for as long as all waits of one save together last, then the save gives up as busy.
constexpr DWORD kLockByte = 0x40000000;   // 1 GiB
constexpr ULONGLONG kLockPatience = 250;  // ms
constexpr ULONGLONG kPatience = 1000;     // ms, every wait of a save together
constexpr DWORD kPause = 10;              // ms between two tries

SaveHook g_hook;

int at_step(SaveStep step) { return g_hook ? g_hook(step) : 0; }

// A handle, closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    ~Handle() {
        if (ok()) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

private:
    HANDLE h_;
};

// The time a save has waited so far; every wait of one save counts against it.
class Patience {
public:
    // Pauses and says true, or says false when the save has waited `limit` ms since it began.
    bool wait(ULONGLONG limit) {
        if (GetTickCount64() - start_ + kPause > limit) return false;
        at_step(SaveStep::wait_for_lock);
        Sleep(kPause);
        return true;
    }

private:
    ULONGLONG start_ = GetTickCount64();
};

SaveReport report(SaveResult result, SaveStep step = SaveStep::none, int error = 0) {
    SaveReport r;
    r.result = result;
    r.step = step;
    r.error = error;
    r.name = "highscore";
    return r;
}

// Opens a name for reading as long as others may go on reading, writing and replacing it. A
// folder opens too (FILE_FLAG_BACKUP_SEMANTICS), to be told apart from a file by what it is.
Handle open_shared(const std::wstring& name, DWORD flags, Patience& patience, DWORD& error) {
    for (;;) {
        Handle h(CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
        error = h.ok() ? 0 : GetLastError();
        if (error != ERROR_SHARING_VIOLATION || !patience.wait(kPatience)) return h;
    }
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// A path from a call that fills a buffer and says the length it needs, or "" where it fails.
template <typename Call>
std::wstring path_from(Call call) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = call(path);
    if (length >= path.size()) {
        path.resize(length);
        length = call(path);
    }
    path.resize(length < path.size() ? length : 0);
    return path;
}

// The name as a whole path: ReplaceFileW takes no relative names everywhere (Wine's says the
// folder's name is invalid).
std::wstring full_path(const std::wstring& name) {
    const std::wstring path = path_from(
        [&](std::wstring& to) { return GetFullPathNameW(name.c_str(), DWORD(to.size()), to.data(), nullptr); });
    return path.empty() ? name : path;
}

// The whole path of the file a handle is open on, where a followed link led.
std::wstring path_of(HANDLE h) {
    return path_from([&](std::wstring& to) {
        return GetFinalPathNameByHandleW(h, to.data(), DWORD(to.size()), FILE_NAME_NORMALIZED);
    });
}

std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

// Whether a link (a symbolic link or a junction) in the working folder may be followed: when the
// player made it, or the folder's owner, or the administrators or the system, who may change the
// folder anyway. In a folder only the player may write, every link is one of theirs; in a shared
// one, another user's link may lead the save to a file of the player's that it must not replace.
bool may_follow(HANDLE link) {
    PSID owner = nullptr, folder_owner = nullptr;
    PSECURITY_DESCRIPTOR link_security = nullptr, folder_security = nullptr;
    const bool owned = GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                       nullptr, &link_security) == ERROR_SUCCESS &&
                       owner;
    GetNamedSecurityInfoW(L".", SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &folder_owner, nullptr, nullptr, nullptr,
                          &folder_security);
    alignas(TOKEN_USER) char user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = 0;
    const bool known = GetTokenInformation(GetCurrentProcessToken(), TokenUser, user, sizeof user, &size);
    const bool trusted =
        owned && ((known && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid)) ||
                  (folder_owner && EqualSid(owner, folder_owner)) ||
                  IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid));
    LocalFree(link_security);
    LocalFree(folder_security);
    return trusted;
}

// The high-score file as one try of a save found it.
struct Found {
    Handle file;                        // open on the file; not open when there is none yet
    BY_HANDLE_FILE_INFORMATION info{};  // the opened file's
    std::wstring path;                  // its whole path, or where it is to be made
};

// Opens the file under `name` and checks what was opened: a link is not followed by the open, but
// only after may_follow, and then the save works on the file it leads to, in that file's folder.
// Nothing when the file is open or there is none; else why it can't be had.
std::optional<SaveReport> open_record(const std::wstring& name, Found& f, Patience& patience) {
    DWORD error = 0;
    f.file = open_shared(name, FILE_FLAG_OPEN_REPARSE_POINT, patience, error);
    f.path = full_path(name);
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!error && !GetFileInformationByHandleEx(f.file.get(), FileAttributeTagInfo, &tag, sizeof tag))
        error = GetLastError();
    if (!error && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (IsReparseTagNameSurrogate(tag.ReparseTag) && !may_follow(f.file.get()))
            return report(SaveResult::link_refused);
        // Opened again as the system opens it: through the link, or a file kept in the cloud made
        // whole. The entry must still be the one checked, else someone swapped it meanwhile.
        const Handle checked = std::move(f.file);
        f.file = open_shared(name, 0, patience, error);
        DWORD again_error = 0;
        const Handle again = open_shared(name, FILE_FLAG_OPEN_REPARSE_POINT, patience, again_error);
        BY_HANDLE_FILE_INFORMATION was{}, now{};
        if (!again.ok() || !GetFileInformationByHandle(checked.get(), &was) ||
            !GetFileInformationByHandle(again.get(), &now) || !same_file(was, now))
            return report(SaveResult::link_refused);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return report(SaveResult::no_new_file);
        if (!error) f.path = path_of(f.file.get());
        if (!error && f.path.empty()) error = GetLastError();
    }
    if (!error && !GetFileInformationByHandle(f.file.get(), &f.info)) error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return report(SaveResult::busy);
    if (error == ERROR_ACCESS_DENIED) return report(SaveResult::not_writable);
    if (error) return report(SaveResult::failed, SaveStep::none, int(error));
    if (GetFileType(f.file.get()) != FILE_TYPE_DISK || (f.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return report(SaveResult::not_regular);
    return std::nullopt;
}

std::string read_start(HANDLE h) {
    std::string bytes(kScoreFileStart, '\0');
    DWORD done = 0;
    if (!ReadFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr)) done = 0;
    bytes.resize(done);
    return bytes;
}

// The lock byte of an open file (none without one), held until it goes out of scope.
class SaveLock {
public:
    SaveLock(HANDLE file, Patience& patience) : file_(file) {
        at_.Offset = kLockByte;
        while (file_ && !LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at_))
            if (GetLastError() != ERROR_LOCK_VIOLATION || !patience.wait(kLockPatience)) return;
        held_ = file_ != nullptr;
    }
    ~SaveLock() {
        if (held_) UnlockFileEx(file_, 0, 1, 0, &at_);
    }
    bool held() const { return held_; }

private:
    HANDLE file_;
    OVERLAPPED at_{};
    bool held_ = false;
};

// Whether the name still leads to the file opened: another game may have put its new file in its
// place while this one waited for the lock.
bool still_there(const Found& f, Patience& patience) {
    DWORD error = 0;
    const Handle now = open_shared(f.path, FILE_FLAG_OPEN_REPARSE_POINT, patience, error);
    BY_HANDLE_FILE_INFORMATION info{};
    return now.ok() && GetFileInformationByHandle(now.get(), &info) && same_file(info, f.info);
}

// A save's new file is named from its process and a random number, so no one can make the name
// ready for it, and the cleanup below can't mistake anyone's file for one.
bool is_temp_name(const std::wstring& name) {
    const size_t prefix = wcslen(kTempPrefix), dash = name.find(L'-', prefix);
    if (name.compare(0, prefix, kTempPrefix) != 0 || dash == prefix || dash == std::wstring::npos || dash > prefix + 10)
        return false;
    return name.find_first_not_of(L"0123456789", prefix) == dash && name.size() == dash + 1 + kTempRandom &&
           name.find_first_not_of(L"0123456789abcdef", dash + 1) == std::wstring::npos;
}

std::wstring temp_name() {
    static std::random_device device;
    std::wstring name = kTempPrefix + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (unsigned bits = device(), i = 0; i < kTempRandom; ++i, bits >>= 4) name += L"0123456789abcdef"[bits & 15];
    return name;
}

// Clears the new files of saves that were killed before they were put in place: a file of the
// save's very name, no longer than a line, and no link. A live save holds its new file open, so
// the cleanup's unshared open fails on it; and it runs only under the lock, while the games that
// wait their turn have none. What is deleted is what was checked: through the handle.
void clear_killed_saves(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + kTempPrefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!is_temp_name(found.cFileName)) continue;
        const Handle file(CreateFileW((folder + found.cFileName).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        FILE_DISPOSITION_INFO gone{TRUE};
        if (file.ok() && GetFileInformationByHandle(file.get(), &info) &&
            !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            info.nFileSizeHigh == 0 && info.nFileSizeLow <= kLongestLine)
            SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Writes the line into a new file in `folder` and flushes it; `temp` is its name once made.
SaveReport write_new_file(const std::wstring& folder, const std::string& line, std::wstring& temp) {
    if (const int error = at_step(SaveStep::make_temp)) return report(SaveResult::failed, SaveStep::make_temp, error);
    Handle file;
    BY_HANDLE_FILE_INFORMATION info{};
    for (int tries = 0; tries < 10 && !file.ok(); ++tries) {
        const std::wstring name = folder + temp_name();
        file = Handle(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file.ok()) temp = name;
        else if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file.ok()) return report(SaveResult::failed, SaveStep::make_temp, int(GetLastError()));
    if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        info.nNumberOfLinks != 1)
        return report(SaveResult::failed, SaveStep::make_temp, int(ERROR_FILE_EXISTS));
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

// Puts the new file in the old one's place, or under the name where none was; nothing when
// another game made a file under the name meanwhile. Tries again while another program holds the
// old one.
std::optional<SaveReport> put_in_place(const std::wstring& temp, const std::wstring& name, bool old_file,
                                       bool& keep_new_file, Patience& patience) {
    if (const int error = at_step(SaveStep::rename)) return report(SaveResult::failed, SaveStep::rename, error);
    for (;;) {
        // Whether others let the old file be replaced now, asked first: a ReplaceFileW that fails
        // on a held file may leave a temporary file of its own behind (Wine's does).
        if (old_file) {
            const Handle probe(
                CreateFileW(name.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            const DWORD error = probe.ok() ? 0 : GetLastError();
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
                if (!patience.wait(kPatience)) return report(SaveResult::busy);
                continue;
            }
        }
        const BOOL done = old_file ? ReplaceFileW(name.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                                  nullptr, nullptr)
                                   : MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH);
        if (done) return report(SaveResult::saved);
        const DWORD error = GetLastError();
        if (!old_file && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return std::nullopt;
        // Without a backup name this error means the old file is gone and the new one is still
        // under its own name: the new line is the only record left, so it goes into place now,
        // trying for a second whatever the save waited before, and never away.
        if (old_file && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            keep_new_file = true;
            for (int tries = 0; tries < 20; ++tries, Sleep(50))
                if (MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                    return report(SaveResult::saved);
            return report(SaveResult::failed, SaveStep::rename, int(ERROR_UNABLE_TO_MOVE_REPLACEMENT));
        }
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_ACCESS_DENIED;
        if (!held || !patience.wait(kPatience))
            return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                       ? report(SaveResult::busy)
                       : report(SaveResult::failed, SaveStep::rename, int(error));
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

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? char(c) : '?';
    return out;
}

// One try of a save, of the file under `name`; nothing when another game replaced or made the
// file meanwhile, and the save starts again.
std::optional<SaveReport> save_as(const ScoreRule& rule, const std::wstring& name, Patience& patience) {
    if (const int error = at_step(SaveStep::walked)) return report(SaveResult::failed, SaveStep::walked, error);
    Found f;
    if (std::optional<SaveReport> refused = open_record(name, f, patience)) return refused;
    const bool old_file = f.file.ok();
    if (old_file && (f.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return report(SaveResult::not_writable);
    const SaveLock lock(old_file ? f.file.get() : nullptr, patience);
    at_step(SaveStep::locked);
    if (old_file && !still_there(f, patience)) return std::nullopt;
    const std::wstring folder = folder_of(f.path);
    if (lock.held()) clear_killed_saves(folder);
    std::optional<std::string> line;
    if (old_file) {
        const std::string stored = read_start(f.file.get());
        line = rule(&stored);
    } else {
        line = rule(nullptr);
    }
    if (!line) return report(SaveResult::not_higher);

    std::wstring temp;
    std::optional<SaveReport> outcome = write_new_file(folder, *line, temp);
    bool keep_new_file = false;
    if (outcome->result == SaveResult::saved) outcome = put_in_place(temp, f.path, old_file, keep_new_file, patience);
    if ((!outcome || outcome->result != SaveResult::saved) && !temp.empty() && !keep_new_file)
        DeleteFileW(temp.c_str());
    if (outcome && outcome->result == SaveResult::failed && outcome->step == SaveStep::make_temp && !old_file &&
        outcome->error == int(ERROR_ACCESS_DENIED))
        outcome = report(SaveResult::no_new_file);
    return outcome;
}

}  // namespace

std::string read_score_file() {
    Patience patience;
    Found f;
    if (open_record(name_as_it_stands(), f, patience) || !f.file.ok()) return {};
    return read_start(f.file.get());
}

SaveReport update_score_file(const ScoreRule& rule) {
    Patience patience;
    std::wstring name = kName;
    std::optional<SaveReport> outcome;
    for (int attempt = 0; attempt < 5 && !outcome; ++attempt) {
        name = name_as_it_stands();
        outcome = save_as(rule, name, patience);
    }
    SaveReport said = outcome ? *outcome : report(SaveResult::busy);
    said.name = narrow(name);  // every report names the file as it stands
    return said;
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
