// highscore_test.cpp -- the high-score file: what is read, what is written, what survives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "game/highscore.h"
#include "temp_folder.h"

using game::load_high_score;
using game::save_high_score;

namespace {

class HighScoreTest : public ::testing::Test {
protected:
    TempFolder folder;
};

}  // namespace

TEST_F(HighScoreTest, ReadsTheFirstFieldOfTheFirstLine) {
    struct Case {
        const char* name;
        std::string content;
        int32_t value;
    };
    const Case cases[] = {
        {"a number", "42\r\n", 42},
        {"leading blanks", "   42\r\n", 42},
        {"a tab first", "\t42", 42},
        {"letters after the digits", "42abc\r\n", 42},
        {"a blank and another number", "42 17\r\n", 42},
        {"a comma and another number", "42,17\r\n", 42},
        {"letters", "abc\r\n", 0},
        {"negative", "-17\r\n", -17},
        {"a plus sign", "+8\r\n", 8},
        {"leading zeros", "00000000000042\r\n", 42},
        {"an empty first line", "\r\n42\r\n", 0},
        {"an LF line end", "\n42\n", 0},
        {"empty", "", 0},
        {"only CR LF", "\r\n", 0},
        {"no line end", "123", 123},
        {"two signs", "+-5", 0},
        {"a sign alone", "-", 0},
        {"the largest value", "2147483647\r\n", INT32_MAX},
        {"the smallest value", "-2147483648\r\n", INT32_MIN},
        {"beyond 32 bits stops at the limit", "99999999999999999999999\r\n", INT32_MAX},
        {"below 32 bits stops at the limit", "-2147483649\r\n", INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::parse_high_score(c.content), c.value) << c.name;
        TempFolder::write("highscore", c.content);
        EXPECT_EQ(load_high_score(), c.value) << c.name << " (from the file)";
    }
}

TEST_F(HighScoreTest, NoFileReadsAsZero) {
    EXPECT_EQ(load_high_score(), 0);
    EXPECT_EQ(folder.listing(), "");
}

TEST_F(HighScoreTest, WritesTheScoreAndCrLfAndReadsEveryValueBack) {
    struct Case {
        int32_t score;
        std::string bytes;
    };
    const Case cases[] = {{42, "42\r\n"}, {-5, "-5\r\n"}, {0, "0\r\n"},
                          {INT32_MAX, "2147483647\r\n"}, {INT32_MIN, "-2147483648\r\n"}};
    for (const Case& c : cases) {
        save_high_score(c.score);
        game::close_high_score_file();
        EXPECT_EQ(TempFolder::read("highscore"), c.bytes);
        EXPECT_EQ(load_high_score(), c.score);
    }
    EXPECT_EQ(folder.listing(), "highscore");  // no temporary file left behind
}

TEST_F(HighScoreTest, ASaveReplacesTheWholeOldLine) {
    TempFolder::write("highscore", "1234567890\r\n");
    save_high_score(5);
    game::close_high_score_file();
    EXPECT_EQ(TempFolder::read("highscore"), "5\r\n");
}

TEST_F(HighScoreTest, AFileNamedInOtherLetterCaseIsTheSameFile) {
    TempFolder::write("Highscore", "300\r\n");
    EXPECT_EQ(load_high_score(), 300);
    save_high_score(301);
    game::close_high_score_file();
    EXPECT_EQ(folder.listing(), "Highscore");
    EXPECT_EQ(TempFolder::read("Highscore"), "301\r\n");
}

TEST_F(HighScoreTest, KeepsTheFilesMode) {
    TempFolder::write("highscore", "1\r\n");
    chmod("highscore", 0640);
    save_high_score(2);
    struct stat st {};
    ASSERT_EQ(stat("highscore", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(HighScoreTest, AReadOnlyFileIsLeftAsItWas) {
    TempFolder::write("highscore", "10\r\n");
    chmod("highscore", 0444);
    save_high_score(99);
    game::close_high_score_file();
    EXPECT_EQ(TempFolder::read("highscore"), "10\r\n");
    EXPECT_EQ(load_high_score(), 10);
    EXPECT_EQ(folder.listing(), "highscore");
}

TEST_F(HighScoreTest, ADirectoryNamedHighscoreReadsAsZeroAndIsNotTouched) {
    std::filesystem::create_directory("highscore");
    EXPECT_EQ(load_high_score(), 0);
    save_high_score(99);
    game::close_high_score_file();
    EXPECT_TRUE(std::filesystem::is_directory("highscore"));
    EXPECT_EQ(folder.listing(), "highscore");
}

TEST_F(HighScoreTest, CloseIsHarmlessWithNothingToClose) {
    game::close_high_score_file();
    game::close_high_score_file();
    EXPECT_EQ(folder.listing(), "");
}

TEST_F(HighScoreTest, AProcessKilledBetweenSaveAndCloseLeavesAWholeLine) {
    TempFolder::write("highscore", "111\r\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        save_high_score(2222);
        raise(SIGKILL);  // dies before close_high_score_file, as in a kill during the key wait
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(TempFolder::read("highscore"), "2222\r\n");
    EXPECT_EQ(folder.listing(), "highscore");
}

TEST_F(HighScoreTest, InAFolderThatTakesNoNewFileTheFileIsRewrittenInPlace) {
    // Root may create files anywhere, so the folder's rule is tried as an ordinary user.
    TempFolder::write("highscore", "7\r\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0) {
            if (chown(".", 65534, 65534) != 0 || chown("highscore", 65534, 65534) != 0) _exit(2);
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        }
        if (chmod(".", 0555) != 0) _exit(2);
        save_high_score(8);
        game::close_high_score_file();
        chmod(".", 0755);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TempFolder::read("highscore"), "8\r\n");
    EXPECT_EQ(folder.listing(), "highscore");
}
