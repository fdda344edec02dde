// score_file_windows_test.cpp -- the high-score save on Windows: replaced whole, read-only and
// busy files left alone, a failing disk at every step, the letter case of the name kept.
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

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
        const SaveReport report = save_score_file(20);
        CloseHandle(holder);
        EXPECT_EQ(report.result, SaveResult::busy) << "share " << share << ": " << save_message(20, report, ".");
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

// A save killed after making its new file leaves it behind; the next save clears it, and only
// files of processes that are gone.
TEST_F(WindowsScoreFile, ANewFileLeftByAKilledSaveIsCleared) {
    // A process number no process has now: one just ended.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    wchar_t command[] = L"cmd.exe /c exit 0";
    DWORD gone = 0;
    if (CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                       &child)) {
        WaitForSingleObject(child.hProcess, 10000);
        gone = child.dwProcessId;
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);  // the number is free once no handle holds the process
    }
    if (gone == 0) GTEST_SKIP() << "no child process to take a number from";
    const std::string stale = ".highscore-save-" + std::to_string(gone);
    TempFolder::write(stale, "99\r");
    TempFolder::write(".highscore-save-backup", "keep");
    TempFolder::write("highscore", "10\r\n");
    const SaveReport report = save_score_file(20);
    EXPECT_EQ(report.result, SaveResult::saved) << save_message(20, report, ".");
    EXPECT_EQ(folder.listing(), ".highscore-save-backup highscore");
    EXPECT_EQ(TempFolder::read("highscore"), "20\r\n");
}

TEST_F(WindowsScoreFile, TheSystemsErrorsAreNamed) {
    EXPECT_FALSE(error_text(ERROR_DISK_FULL).empty());
    EXPECT_NE(error_text(ERROR_DISK_FULL).back(), '\n');
    EXPECT_EQ(error_text(0x7FFFFFF0), "Fehler 2147483632");
}
