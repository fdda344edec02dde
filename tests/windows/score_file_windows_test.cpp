// score_file_windows_test.cpp -- the high-score save on Windows: replaced whole, read-only and
// busy files left alone, a failing disk at every step, the letter case of the name kept, games
// saving one after the other, and nothing planted in the folder used or removed.
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>  // after windows.h, which it needs

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "game/highscore.h"
#include "game/score_file.h"
#include "temp_folder.h"

using namespace game;

namespace {

class WindowsScoreFile : public ::testing::Test {
protected:
    void TearDown() override { set_save_hook(nullptr); }
    TempFolder folder;
};

// Another program holding the file open, as a virus scanner or a sync client does: `share` is
// what it lets others do meanwhile.
HANDLE hold(const wchar_t* name, DWORD share) {
    return CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The names in the working folder that start with the save's prefix for its new files.
std::vector<std::string> new_files() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(".highscore-save-*", &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool is_link(const wchar_t* name) {
    const DWORD attributes = GetFileAttributesW(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A symbolic link "highscore" to `target`, where the system makes one (Windows lets developers and
// administrators; Wine 8 says it made one and makes nothing).
bool link_highscore_to(const wchar_t* target) {
    return CreateSymbolicLinkW(L"highscore", target, SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
           is_link(L"highscore");
}

// Gives the link, not what it leads to, to the Guests group: a link another user made.
bool give_link_away() {
    HANDLE link = CreateFileW(L"highscore", READ_CONTROL | WRITE_OWNER, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (link == INVALID_HANDLE_VALUE) return false;
    BYTE guests[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof guests;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    const bool given = CreateWellKnownSid(WinBuiltinGuestsSid, nullptr, guests, &size) &&
                       SetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, guests, nullptr, nullptr,
                                       nullptr) == ERROR_SUCCESS &&
                       GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                       nullptr, &security) == ERROR_SUCCESS &&
                       EqualSid(owner, guests);
    LocalFree(security);
    CloseHandle(link);
    return given;
}

}  // namespace

TEST_F(WindowsScoreFile, ASaveWritesOneLineWithCrLfAndReplacesTheWholeOldOne) {
    struct Case {
        const char* name;
        std::string before;  // empty: no file
        int32_t score;
        SaveResult result;
        std::string after;
    };
    const Case cases[] = {
        {"no file yet", "", 77, SaveResult::saved, "77\r\n"},
        {"a longer old file", "5 and some words\r\nand a second line\r\n", 1234567, SaveResult::saved, "1234567\r\n"},
        {"a lower score", "100\r\n", 2147483647, SaveResult::saved, "2147483647\r\n"},
        {"the same score", "100\r\n", 100, SaveResult::not_higher, "100\r\n"},
        {"a higher score stored", "500\r\n", 400, SaveResult::not_higher, "500\r\n"},
        {"no first field", "junk\r\n", 1, SaveResult::saved, "1\r\n"},
    };
    for (const Case& c : cases) {
        DeleteFileW(L"highscore");
        if (!c.before.empty()) TempFolder::write("highscore", c.before);
        const SaveReport report = save_score_file(c.score);
        EXPECT_EQ(report.result, c.result) << c.name << ": " << save_message(c.score, report, ".");
        EXPECT_EQ(TempFolder::read("highscore"), c.after) << c.name;
        EXPECT_EQ(folder.listing(), "highscore") << c.name << ": nothing else is left in the folder";
        EXPECT_EQ(load_high_score(), parse_high_score(c.after)) << c.name;
    }
}

TEST_F(WindowsScoreFile, AFileNamedInOtherLetterCaseIsTheSameFileAndKeepsItsName) {
    TempFolder::write("HighScore", "10\r\n");
    EXPECT_EQ(load_high_score(), 10);
    const SaveReport report = save_score_file(20);
    EXPECT_EQ(report.result, SaveResult::saved);
    EXPECT_EQ(report.name, "HighScore");
    EXPECT_EQ(folder.listing(), "HighScore");
    EXPECT_EQ(TempFolder::read("HighScore"), "20\r\n");
    ASSERT_TRUE(SetFileAttributesW(L"HighScore", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(save_score_file(30).name, "HighScore") << "a save that writes nothing names it too";
    SetFileAttributesW(L"HighScore", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsScoreFile, AReadOnlyFileIsLeftAsItWas) {
    TempFolder::write("highscore", "10\r\n");
    ASSERT_TRUE(SetFileAttributesW(L"highscore", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(save_score_file(20).result, SaveResult::not_writable);
    EXPECT_EQ(TempFolder::read("highscore"), "10\r\n");
    EXPECT_TRUE(GetFileAttributesW(L"highscore") & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(folder.listing(), "highscore");
    SetFileAttributesW(L"highscore", FILE_ATTRIBUTE_NORMAL);  // so the folder can go
}

TEST_F(WindowsScoreFile, AFolderNamedHighscoreReadsAsZeroAndIsNotTouched) {
    ASSERT_TRUE(CreateDirectoryW(L"highscore", nullptr));
    EXPECT_EQ(load_high_score(), 0);
    EXPECT_EQ(save_score_file(20).result, SaveResult::not_regular);
    EXPECT_TRUE(GetFileAttributesW(L"highscore") & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(folder.listing(), "highscore");
}

// A program that keeps the file open without letting others read it, or without letting them
// replace it: the save tries again for a moment, and saves as soon as the file is let go.
TEST_F(WindowsScoreFile, AFileHeldByAnotherProgramIsWaitedForThenSaved) {
    for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
        TempFolder::write("highscore", "10\r\n");
        HANDLE holder = hold(L"highscore", share);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        int waits = 0;
        set_save_hook([&](SaveStep step) {
            if (step == SaveStep::wait_for_lock && ++waits == 3) {
                CloseHandle(holder);
                holder = INVALID_HANDLE_VALUE;
            }
            return 0;
        });
        const SaveReport report = save_score_file(20);
        EXPECT_EQ(report.result, SaveResult::saved) << "share " << share << ": " << save_message(20, report, ".");
        EXPECT_GE(waits, 3) << "share " << share;
        EXPECT_EQ(TempFolder::read("highscore"), "20\r\n") << "share " << share;
        EXPECT_EQ(folder.listing(), "highscore") << "share " << share;
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
        set_save_hook(nullptr);
    }
}

TEST_F(WindowsScoreFile, AFileHeldForGoodIsLeftAloneAndTheSaveSaysItIsBusy) {
    for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
        TempFolder::write("highscore", "10\r\n");
        HANDLE holder = hold(L"highscore", share);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        const auto start = std::chrono::steady_clock::now();
        const SaveReport report = save_score_file(20);
        const auto took = std::chrono::steady_clock::now() - start;
        CloseHandle(holder);
        EXPECT_EQ(report.result, SaveResult::busy) << "share " << share << ": " << save_message(20, report, ".");
        EXPECT_LT(took, std::chrono::seconds(3)) << "share " << share << ": a game waits about a second at most";
        EXPECT_EQ(TempFolder::read("highscore"), "10\r\n") << "share " << share;
        EXPECT_EQ(folder.listing(), "highscore") << "share " << share << ": the new file is gone again";
    }
}

// A failing disk at each step: the old line stays whole, and the new file goes.
TEST_F(WindowsScoreFile, AFailureAtAnyStepLeavesTheOldFileAsItWas) {
    for (SaveStep failing : {SaveStep::make_temp, SaveStep::write_temp, SaveStep::sync_temp, SaveStep::rename}) {
        TempFolder::write("highscore", "10\r\n");
        set_save_hook([&](SaveStep step) { return step == failing ? int(ERROR_DISK_FULL) : 0; });
        const SaveReport report = save_score_file(20);
        EXPECT_EQ(report.result, SaveResult::failed) << int(failing);
        EXPECT_EQ(report.step, failing);
        EXPECT_EQ(report.error, int(ERROR_DISK_FULL));
        EXPECT_EQ(TempFolder::read("highscore"), "10\r\n") << int(failing);
        EXPECT_EQ(folder.listing(), "highscore") << int(failing);
    }
}

// A save killed after making its new file leaves it behind; the next save clears it. Only a file
// of the exact name a save makes, no longer than a line, that no live save holds open: a player's
// file of a like name, or another user's, is never removed.
TEST_F(WindowsScoreFile, OnlyTheNewFilesOfKilledSavesAreCleared) {
    struct Case {
        const char* name;
        std::string bytes;
        bool cleared;
    };
    const Case cases[] = {
        {".highscore-save-4242-0badf00d", "99\r\n", true},
        {".highscore-save-7-00000000", "", true},  // killed before it wrote
        {".highscore-save-4294967295-ffffffff", "-2147483648\r\n", true},
        {".highscore-save-4242-0badf00e", "-2147483648\r\n\r\n", false},  // longer than a line
        {".highscore-save-4242", "99\r\n", false},                        // no random part
        {".highscore-save-4242-0badf00g", "99\r\n", false},
        {".highscore-save-4242-0badf00", "99\r\n", false},
        {".highscore-save-4242-0badf00d0", "99\r\n", false},
        {".highscore-save-42424242424-0badf00d", "99\r\n", false},
        {".highscore-save--0badf00d", "99\r\n", false},
        {".highscore-save-backup", "keep", false},
    };
    for (const Case& c : cases) TempFolder::write(c.name, c.bytes);
    ASSERT_TRUE(CreateDirectoryW(L".highscore-save-4243-0badf00d", nullptr));
    TempFolder::write(".highscore-save-4244-0badf00d", "");
    // A live save's new file, open while it writes.
    HANDLE live = CreateFileW(L".highscore-save-4244-0badf00d", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
    TempFolder::write("highscore", "10\r\n");
    const SaveReport report = save_score_file(20);
    CloseHandle(live);
    EXPECT_EQ(report.result, SaveResult::saved) << save_message(20, report, ".");
    EXPECT_EQ(TempFolder::read("highscore"), "20\r\n");
    const std::vector<std::string> left = new_files();
    const auto stays = [&](const std::string& name) { return std::find(left.begin(), left.end(), name) != left.end(); };
    for (const Case& c : cases) {
        EXPECT_EQ(stays(c.name), !c.cleared) << c.name;
        if (!c.cleared) {
            EXPECT_EQ(TempFolder::read(c.name), c.bytes) << c.name;
        }
    }
    EXPECT_TRUE(stays(".highscore-save-4243-0badf00d")) << "a folder stays";
    EXPECT_TRUE(stays(".highscore-save-4244-0badf00d")) << "a live save's file stays";
}

// Another user may make a file under the name the save would use for its new one; the save never
// writes such a file nor puts it in place: its name has a random part, and it is made only where
// no name was.
TEST_F(WindowsScoreFile, TheNewFileHasANameNoOneCouldMakeReadyForIt) {
    const std::string foreseen = ".highscore-save-" + std::to_string(GetCurrentProcessId());
    for (const bool read_only : {false, true}) {
        TempFolder::write("highscore", "10\r\n");
        TempFolder::write(foreseen, "a file planted here\r\n");
        if (read_only) SetFileAttributesA(foreseen.c_str(), FILE_ATTRIBUTE_READONLY);
        const SaveReport report = save_score_file(20);
        EXPECT_EQ(report.result, SaveResult::saved) << read_only << ": " << save_message(20, report, ".");
        EXPECT_EQ(TempFolder::read("highscore"), "20\r\n") << read_only;
        EXPECT_EQ(TempFolder::read(foreseen), "a file planted here\r\n") << read_only;
        SetFileAttributesA(foreseen.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(foreseen.c_str());
    }
    // The names of two saves' new files, seen while they are written: alike in form, not the same.
    std::vector<std::string> seen;
    set_save_hook([&](SaveStep step) {
        if (step == SaveStep::write_temp)
            for (const std::string& name : new_files()) seen.push_back(name);
        return 0;
    });
    EXPECT_EQ(save_score_file(30).result, SaveResult::saved);
    EXPECT_EQ(save_score_file(40).result, SaveResult::saved);
    ASSERT_EQ(seen.size(), 2u);
    const std::regex form(foreseen + "-[0-9a-f]{8}");
    EXPECT_TRUE(std::regex_match(seen[0], form)) << seen[0];
    EXPECT_TRUE(std::regex_match(seen[1], form)) << seen[1];
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(folder.listing(), "highscore");
}

// Another game, of this player or of another user on a shared folder, holds the file's lock in the
// middle of its save. Anyone who may read the file can hold that lock, so the save waits for it
// only a moment and goes on; the other game finds its file replaced, starts again, and keeps the
// higher score.
TEST_F(WindowsScoreFile, AGameHoldingTheLockDelaysAnotherOnlyAMoment) {
    using namespace std::chrono_literals;
    TempFolder::write("highscore", "10\r\n");
    const std::thread::id this_game = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, done = false;
    set_save_hook([&](SaveStep step) {
        if (step != SaveStep::locked || std::this_thread::get_id() == this_game) return 0;
        std::unique_lock<std::mutex> lock(mutex);
        if (holding) return 0;  // its second try goes through
        holding = true;
        changed.notify_all();
        changed.wait_for(lock, 60s, [&] { return done; });
        return 0;
    });
    SaveReport other;
    std::thread other_game([&] { other = save_score_file(20); });
    bool held = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        held = changed.wait_for(lock, 60s, [&] { return holding; });
    }
    const auto start = std::chrono::steady_clock::now();
    const SaveReport mine = held ? save_score_file(30) : SaveReport{};
    const auto took = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }
    other_game.join();
    ASSERT_TRUE(held) << "the other game never reached its lock";
    EXPECT_EQ(mine.result, SaveResult::saved) << save_message(30, mine, ".");
    EXPECT_LT(took, 3s) << "the save waited for the other game's lock";
    EXPECT_EQ(other.result, SaveResult::not_higher) << save_message(20, other, ".");
    EXPECT_EQ(TempFolder::read("highscore"), "30\r\n");
    EXPECT_EQ(folder.listing(), "highscore");
}

// Two games saving the first score of a folder at once: the one that comes second finds the
// other's file where it would put its own, and compares with it as with any file.
TEST_F(WindowsScoreFile, AFileMadeMeanwhileByAnotherGameIsComparedWithNotReplaced) {
    struct Case {
        const char* others;  // what the other game saved
        SaveResult result;
        std::string after;
    };
    const Case cases[] = {{"50\r\n", SaveResult::not_higher, "50\r\n"}, {"10\r\n", SaveResult::saved, "20\r\n"}};
    for (const Case& c : cases) {
        DeleteFileW(L"highscore");
        bool made = false;
        set_save_hook([&](SaveStep step) {
            if (step == SaveStep::rename && !made) {
                TempFolder::write("highscore", c.others);
                made = true;
            }
            return 0;
        });
        const SaveReport report = save_score_file(20);
        EXPECT_EQ(report.result, c.result) << c.others << save_message(20, report, ".");
        EXPECT_EQ(TempFolder::read("highscore"), c.after) << c.others;
        EXPECT_EQ(folder.listing(), "highscore") << c.others;
    }
}

// What the save checks is what it opened: the name changed after it was looked up and before the
// file was opened counts as it is then.
TEST_F(WindowsScoreFile, TheFileIsJudgedAsItIsWhenOpened) {
    struct Case {
        const char* change;
        void (*make)();
        SaveResult result;
    };
    const Case cases[] = {
        {"a folder put in its place",
         [] {
             DeleteFileW(L"highscore");
             CreateDirectoryW(L"highscore", nullptr);
         },
         SaveResult::not_regular},
        {"made read-only", [] { SetFileAttributesW(L"highscore", FILE_ATTRIBUTE_READONLY); }, SaveResult::not_writable},
    };
    for (const Case& c : cases) {
        TempFolder::write("highscore", "10\r\n");
        set_save_hook([&](SaveStep step) {
            if (step == SaveStep::walked) c.make();
            return 0;
        });
        EXPECT_EQ(save_score_file(20).result, c.result) << c.change;
        EXPECT_EQ(folder.listing(), "highscore") << c.change;
        set_save_hook(nullptr);
        SetFileAttributesW(L"highscore", FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryW(L"highscore");
    }
}

// A link named "highscore" that another user made in a folder others may write could lead the
// save to any file of the player's: it is neither read nor replaced, and stays as it is.
TEST_F(WindowsScoreFile, ALinkAnotherUserMadeIsNeitherReadNorReplaced) {
    TempFolder::write("notes", "10\r\n");
    if (!link_highscore_to(L"notes")) GTEST_SKIP() << "no symbolic links on this system";
    if (!give_link_away()) GTEST_SKIP() << "the link can't be given to another owner here";
    EXPECT_EQ(load_high_score(), 0);
    EXPECT_EQ(save_score_file(20).result, SaveResult::link_refused);
    EXPECT_EQ(TempFolder::read("notes"), "10\r\n");
    EXPECT_TRUE(is_link(L"highscore"));
}

// The player's own link leads to the file, which is saved where it lies; the link stays.
TEST_F(WindowsScoreFile, ThePlayersOwnLinkIsFollowed) {
    ASSERT_TRUE(CreateDirectoryW(L"elsewhere", nullptr));
    TempFolder::write("elsewhere\\highscore", "10\r\n");
    if (!link_highscore_to(L"elsewhere\\highscore")) GTEST_SKIP() << "no symbolic links on this system";
    EXPECT_EQ(load_high_score(), 10);
    const SaveReport report = save_score_file(20);
    EXPECT_EQ(report.result, SaveResult::saved) << save_message(20, report, ".");
    EXPECT_EQ(TempFolder::read("elsewhere\\highscore"), "20\r\n");
    EXPECT_TRUE(is_link(L"highscore"));
    EXPECT_EQ(TempFolder::listing_of("elsewhere"), "highscore");
}

TEST_F(WindowsScoreFile, TheSystemsErrorsAreNamed) {
    EXPECT_FALSE(error_text(ERROR_DISK_FULL).empty());
    EXPECT_NE(error_text(ERROR_DISK_FULL).back(), '\n');
    EXPECT_EQ(error_text(0x7FFFFFF0), "Fehler 2147483632");
}
