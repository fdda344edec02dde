// highscore_test.cpp -- the high-score file: what is read, what is written, what survives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "as_player.h"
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

// With no file there is no record yet, so every score is saved, the lowest included.
TEST_F(HighScoreTest, WritesTheScoreAndCrLfAndReadsEveryValueBack) {
    struct Case {
        int32_t score;
        std::string bytes;
    };
    const Case cases[] = {
        {42, "42\r\n"}, {-5, "-5\r\n"}, {0, "0\r\n"}, {INT32_MAX, "2147483647\r\n"}, {INT32_MIN, "-2147483648\r\n"}};
    for (const Case& c : cases) {
        TempFolder here;
        save_high_score(c.score);
        game::close_high_score_file();
        EXPECT_EQ(TempFolder::read("highscore"), c.bytes);
        EXPECT_EQ(load_high_score(), c.score);
        EXPECT_EQ(here.listing(), "highscore");  // no temporary file left behind
    }
}

TEST_F(HighScoreTest, ASaveReplacesTheWholeOldLine) {
    TempFolder::write("highscore", "-1234567890\r\n");
    save_high_score(5);
    game::close_high_score_file();
    EXPECT_EQ(TempFolder::read("highscore"), "5\r\n");
}

// Another game may have saved since this one loaded the high score: the file keeps the higher
// score, whichever game saves last. An equal score writes nothing either.
TEST_F(HighScoreTest, OnlyAHigherScoreReplacesTheStoredOne) {
    struct Case {
        std::string stored;
        int32_t score;
        std::string after;
    };
    const Case cases[] = {
        {"500\r\n", 300, "500\r\n"},
        {"500\r\n", 500, "500\r\n"},
        {"500\r\n", 501, "501\r\n"},
        {"-7\r\n", -8, "-7\r\n"},
        {"-7\r\n", -6, "-6\r\n"},
        {"abc\r\n", -1, "abc\r\n"},  // a damaged record reads as 0, as the level header
                                     // shows it
        {"abc\r\n", 1, "1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + " then " + std::to_string(c.score));
        TempFolder::write("highscore", c.stored);
        save_high_score(c.score);
        game::close_high_score_file();
        EXPECT_EQ(TempFolder::read("highscore"), c.after);
        EXPECT_EQ(folder.listing(), "highscore");
    }
}

TEST_F(HighScoreTest, AFileNamedInOtherLetterCaseIsTheSameFile) {
    TempFolder::write("Highscore", "300\r\n");
    EXPECT_EQ(load_high_score(), 300);
    save_high_score(301);
    game::close_high_score_file();
    EXPECT_EQ(folder.listing(), "Highscore");
    EXPECT_EQ(TempFolder::read("Highscore"), "301\r\n");
}

// Several spellings at once, on a file system that tells letter cases apart: "highscore" itself
// is the file when it is there, else the first other spelling in byte order. The game reads and
// writes that same one, so a score it saved is the score it shows next.
TEST_F(HighScoreTest, OfSeveralSpellingsOneIsReadAndWritten) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string file;  // the one read and written
    };
    const Case cases[] = {
        {{{"HIGHSCORE", "5\r\n"}, {"Highscore", "100\r\n"}}, "HIGHSCORE"},
        {{{"Highscore", "100\r\n"}, {"highscore", "5\r\n"}, {"HIGHSCORE", "200\r\n"}}, "highscore"},
        {{{"hIghscore", "5\r\n"}, {"HighScore", "6\r\n"}}, "HighScore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder here;
        for (const auto& [name, content] : c.files) TempFolder::write(name, content);
        const int32_t stored = game::parse_high_score(TempFolder::read(c.file));
        EXPECT_EQ(load_high_score(), stored);
        save_high_score(50);
        game::close_high_score_file();
        EXPECT_EQ(load_high_score(), 50);
        for (const auto& [name, content] : c.files)
            EXPECT_EQ(TempFolder::read(name), name == c.file ? "50\r\n" : content);
    }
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
    if (!can_become_players()) GTEST_SKIP() << "needs root to hand the folder to a player";
    TempFolder::write("highscore", "7\r\n");
    ASSERT_TRUE(place("highscore", {kAnna.uid, kAnna.gid, 0644}));
    ASSERT_TRUE(place(".", {kAnna.uid, kAnna.gid, 0555}));
    EXPECT_EQ(run_as(kAnna,
                     [] {
                         save_high_score(8);
                         game::close_high_score_file();
                         return 0;
                     }),
              0);
    EXPECT_EQ(TempFolder::read("highscore"), "8\r\n");
    EXPECT_EQ(folder.listing(), "highscore");
}

// Whatever else bears the name is read as no file at once, and left as it is: a pipe that no one
// writes, a device that never ends, a folder. A huge file is read only as far as its first field
// can go. Each read runs in a child with an alarm, so a read that hangs fails the test.
TEST_F(HighScoreTest, OnlyTheStartOfARegularFileIsRead) {
    struct Case {
        const char* name;
        std::function<void()> make;
        int32_t value;
        bool regular;
    };
    const auto huge = [](const std::string& start) {
        TempFolder::write("highscore", start);
        std::filesystem::resize_file("highscore", uintmax_t{1} << 30);  // sparse: no disk is used
    };
    const Case cases[] = {
        {"a link to /dev/zero", [] { std::filesystem::create_symlink("/dev/zero", "highscore"); }, 0, false},
        {"a pipe", [] { mkfifo("highscore", 0666); }, 0, false},
        {"a folder", [] { std::filesystem::create_directory("highscore"); }, 0, false},
        {"a 1 GiB file of zero bytes", [&] { huge(""); }, 0, true},
        {"a 1 GiB file with a number and no line end", [&] { huge("4711"); }, 4711, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        c.make();
        const int32_t expected = c.value;
        const int code = wait_for_child(start_as(nullptr, [expected] {
            alarm(20);
            return load_high_score() == expected ? 0 : 1;
        }));
        EXPECT_EQ(code, 0) << (code == -SIGALRM ? "the read hung" : "a wrong value");
        // A save leaves them as they are: no score goes into a pipe, a device or a folder.
        if (!c.regular) {
            const auto before = std::filesystem::symlink_status("highscore").type();
            const int saved = wait_for_child(start_as(nullptr, [] {
                alarm(20);
                save_high_score(12);
                game::close_high_score_file();
                return 0;
            }));
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(here.listing(), "highscore");
            EXPECT_EQ(std::filesystem::symlink_status("highscore").type(), before);
        }
    }
}

// Shared, linked and protected files, saved by ordinary players.
namespace {

constexpr uid_t A = 65534, B = 65533;  // Anna and Ben
constexpr gid_t S = kPlayers;

// Lower than the new score, so the save goes through, and longer than the new line, so that a
// rest of it would show.
const std::string kOldLine = "-123456789\r\n";
constexpr int32_t kNewScore = 77;
const std::string kNewLine = "77\r\n";

// How the name "highscore" in the working folder leads to the file.
enum class Way {
    direct,    // it is the file
    symbolic,  // a symbolic link to shared/highscore
    dangling,  // a symbolic link to shared/highscore, which isn't there yet
    hard,      // a second name of shared/highscore
};
using enum Way;

struct SaveCase {
    const char* name;
    Owned folder;      // the working folder
    const char* file;  // the file's name there, or nullptr for none (with direct)
    Owned owned;       // the file's owner, group and mode
    Way way;
    uid_t link_owner;  // who made the link (symbolic and dangling)
    Owned shared;      // the folder shared/ that the links lead into
    bool acl;          // the file carries an access list that lets Ben write it as well
    Player saver;
    bool saved;           // the new line is in the file afterwards; else it is as it was
    const char* listing;  // the working folder afterwards
};

const SaveCase kSaveCases[] = {
    // clang-format off
    // {name,
    //  working folder, file name, file, way, link's owner, shared folder, access list, saver, saved, listing}
    {"the player's own file",
     {A, A, 0755}, "highscore", {A, A, 0644}, direct, 0, {}, false, kAnna, true, "highscore"},
    {"no file yet",
     {A, A, 0755}, nullptr, {}, direct, 0, {}, false, kAnna, true, "highscore"},
    {"the player's own file in the players' group",
     {A, S, 0775}, "highscore", {A, S, 0660}, direct, 0, {}, false, kAnna, true, "highscore"},
    {"Ben's file, writable to the group",
     {B, S, 0775}, "highscore", {B, S, 0664}, direct, 0, {}, false, kAnna, true, "highscore"},
    {"Ben's file, writable to the group alone",
     {B, S, 0775}, "highscore", {B, S, 0464}, direct, 0, {}, false, kAnna, true, "highscore"},
    {"Ben's file in a sticky folder",
     {0, 0, 01777}, "highscore", {B, S, 0664}, direct, 0, {}, false, kAnna, true, "highscore"},
    {"Ben's \"Highscore\" made by hand",
     {B, S, 0775}, "Highscore", {B, S, 0664}, direct, 0, {}, false, kAnna, true, "Highscore"},
    {"root saves the player's file",
     {A, A, 0755}, "highscore", {A, A, 0644}, direct, 0, {}, false, kRoot, true, "highscore"},
    {"a folder that takes no new file",
     {A, A, 0555}, "highscore", {A, A, 0644}, direct, 0, {}, false, kAnna, true, "highscore"},
    {"an access list lets Ben write too",
     {A, A, 0755}, "highscore", {A, A, 0664}, direct, 0, {}, true, kAnna, true, "highscore"},
    {"a link to Ben's file in a shared folder",
     {A, A, 0755}, nullptr, {B, S, 0664}, symbolic, 0, {B, S, 0775}, false, kAnna, true, "highscore shared"},
    {"a link into a folder that takes no new file",
     {A, A, 0755}, nullptr, {A, A, 0644}, symbolic, 0, {A, A, 0555}, false, kAnna, true, "highscore shared"},
    {"a link to a file not there yet",
     {A, A, 0755}, nullptr, {}, dangling, 0, {A, A, 0755}, false, kAnna, true, "highscore shared"},
    {"a second name of a file",
     {A, A, 0755}, nullptr, {A, A, 0644}, hard, 0, {A, A, 0755}, false, kAnna, true, "highscore shared"},
    // Files the player really can't write are left alone, and nothing is made beside them.
    {"the player's own read-only file",
     {A, A, 0755}, "highscore", {A, A, 0444}, direct, 0, {}, false, kAnna, false, "highscore"},
    {"the owner's bits forbid what the group's allow",
     {A, S, 0775}, "highscore", {A, S, 0464}, direct, 0, {}, false, kAnna, false, "highscore"},
    {"Ben's file, not writable to the group",
     {B, S, 0775}, "highscore", {B, S, 0644}, direct, 0, {}, false, kAnna, false, "highscore"},
    {"root and a file writable to no one",
     {A, A, 0755}, "highscore", {A, A, 0444}, direct, 0, {}, false, kRoot, false, "highscore"},
    {"no file, and a folder that takes no new file",
     {A, A, 0555}, nullptr, {}, direct, 0, {}, false, kAnna, false, ""},
    // Links are followed by the kernel's rule for shared folders (a sticky one, or one a group
    // may write): only a link the player or the folder's owner owns. Another user's link is not,
    // whether it leads to a file of the player's or to one not there yet.
    {"another user's link in a sticky folder",
     {0, 0, 01777}, nullptr, {A, A, 0644}, symbolic, B, {A, A, 0755}, false, kAnna, false, "highscore shared"},
    {"another user's link to a file not there yet, in a sticky folder",
     {0, 0, 01777}, nullptr, {}, dangling, B, {A, A, 0755}, false, kAnna, false, "highscore shared"},
    {"root and another user's link in a sticky folder",
     {0, 0, 01777}, nullptr, {0, 0, 0644}, symbolic, B, {0, 0, 0755}, false, kRoot, false, "highscore shared"},
    {"root and another user's link to a file not there yet",
     {0, 0, 01777}, nullptr, {}, dangling, B, {0, 0, 0755}, false, kRoot, false, "highscore shared"},
    {"a second name of the player's file, made by someone else in a sticky folder",
     {0, 0, 01777}, nullptr, {A, A, 0644}, hard, 0, {A, A, 0755}, false, kAnna, false, "highscore shared"},
    {"Ben's link in the players' folder",
     {0, S, 0775}, nullptr, {A, A, 0644}, symbolic, B, {A, A, 0755}, false, kAnna, false, "highscore shared"},
    {"the player's own link in a sticky folder",
     {0, 0, 01777}, nullptr, {A, A, 0644}, symbolic, A, {A, A, 0755}, false, kAnna, true, "highscore shared"},
    {"the folder owner's link in a sticky folder",
     {0, 0, 01777}, nullptr, {A, A, 0644}, symbolic, 0, {A, A, 0755}, false, kAnna, true, "highscore shared"},
    {"the player's own link in their own folder",
     {A, A, 0755}, nullptr, {A, A, 0644}, symbolic, A, {A, A, 0755}, false, kAnna, true, "highscore shared"},
    // clang-format on
};

// An access list in the kernel's stored form: the owner rw, Ben rw, the group r, mask rw, others r.
std::string ben_may_write_list() {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t version = 2;
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, B}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
}

std::string access_list(const char* path) {
    char buffer[256];
    const ssize_t n = getxattr(path, "system.posix_acl_access", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Where the file lies, seen from the working folder.
std::string file_path(const SaveCase& s) {
    if (s.way != direct) return "shared/highscore";
    return s.file ? s.file : "highscore";
}

// Builds the setup in the (empty, root-owned) working folder.
::testing::AssertionResult prepare(const SaveCase& s) {
    if (s.way != direct) {
        std::filesystem::create_directory("shared");
        if (s.way != dangling) TempFolder::write("shared/highscore", kOldLine);
        if (s.way == hard) std::filesystem::create_hard_link("shared/highscore", "highscore");
        else std::filesystem::create_symlink("shared/highscore", "highscore");
        if ((s.way == symbolic || s.way == dangling) && lchown("highscore", s.link_owner, s.link_owner) != 0)
            return ::testing::AssertionFailure() << "link";
        if (s.way != dangling && !place("shared/highscore", s.owned)) return ::testing::AssertionFailure() << "file";
        if (!place("shared", s.shared)) return ::testing::AssertionFailure() << "shared folder";
    } else if (s.file) {
        TempFolder::write(s.file, kOldLine);
        if (!place(s.file, s.owned)) return ::testing::AssertionFailure() << "file";
    }
    if (s.acl) {
        const std::string list = ben_may_write_list();
        if (setxattr(s.file, "system.posix_acl_access", list.data(), list.size(), 0) != 0)
            return ::testing::AssertionFailure() << "access list: " << std::strerror(errno);
    }
    if (!place(".", s.folder)) return ::testing::AssertionFailure() << "working folder";
    return ::testing::AssertionSuccess();
}

int save_and_close(int32_t score) {
    save_high_score(score);
    game::close_high_score_file();
    return 0;
}

// The file's first line with its line end, or all of it when it has none.
std::string first_line(const std::string& content) {
    const size_t end = content.find("\r\n");
    return end == std::string::npos ? content : content.substr(0, end + 2);
}

}  // namespace

TEST_F(HighScoreTest, SharedLinkedAndProtectedFiles) {
    if (!can_become_players()) GTEST_SKIP() << "needs root to make files of several players";
    for (const SaveCase& s : kSaveCases) {
        SCOPED_TRACE(s.name);
        TempFolder here;
        ASSERT_TRUE(prepare(s));
        const bool existed = s.way != dangling && (s.way != direct || s.file);
        ASSERT_EQ(run_as(s.saver, [] { return save_and_close(kNewScore); }), 0);

        const std::string path = file_path(s);
        if (!s.saved && !existed) {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            EXPECT_EQ(TempFolder::read(path), s.saved ? kNewLine : kOldLine);
            // The owner, group and mode stay; a new file is the saver's, made under umask 022.
            const Owned expected = existed ? s.owned : Owned{s.saver.uid, s.saver.gid, 0644};
            struct stat st {};
            EXPECT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, expected.uid);
            EXPECT_EQ(st.st_gid, expected.gid);
            EXPECT_EQ(st.st_mode & 07777, expected.mode);
        }
        if (s.acl) {
            EXPECT_EQ(access_list(path.c_str()), ben_may_write_list());
        }
        if (s.way == symbolic || s.way == dangling) {
            EXPECT_TRUE(std::filesystem::is_symlink("highscore"));
        }
        if (s.way == hard) {
            EXPECT_EQ(TempFolder::read("highscore"), s.saved ? kNewLine : kOldLine);
            EXPECT_EQ(std::filesystem::hard_link_count("highscore"), 2u);
        }
        EXPECT_EQ(here.listing(), s.listing);
        if (s.way != direct) {
            EXPECT_EQ(TempFolder::listing_of("shared"), s.way == dangling && !s.saved ? "" : "highscore");
        }
    }
}

// A kill can catch a save between any two of its system calls. Stopped and killed before each of
// them in turn (which is also the moment after the one before), the save must leave a whole first
// line, the old or the new, and the player's next save must go through and leave no stray file.
TEST_F(HighScoreTest, AKillBetweenAnyTwoSystemCallsOfASaveLeavesAWholeLine) {
    if (!can_become_players()) GTEST_SKIP() << "needs root to make files of several players";
    const char* const traced[] = {"the player's own file",
                                  "no file yet",
                                  "root saves the player's file",
                                  "Ben's file, writable to the group",
                                  "Ben's file in a sticky folder",
                                  "a folder that takes no new file",
                                  "a link to Ben's file in a shared folder",
                                  "a second name of a file"};
    for (const char* name : traced) {
        SCOPED_TRACE(name);
        const SaveCase& s = *std::find_if(std::begin(kSaveCases), std::end(kSaveCases),
                                          [&](const SaveCase& c) { return std::strcmp(c.name, name) == 0; });
        int calls = 0;
        // Stop 0 is before the save, then each call has a stop before it (odd) and after it (even).
        for (int stop = 1;; stop += 2, ++calls) {
            SCOPED_TRACE("killed before system call " + std::to_string(calls + 1));
            TempFolder here(TempFolder::memory_base());
            ASSERT_TRUE(prepare(s));
            const Stop result = run_as_killed_at(s.saver, stop, [] { save_and_close(kNewScore); });
            if (result == Stop::untraceable) GTEST_SKIP() << "this system does not let a test trace its child";
            if (result == Stop::finished) break;
            const std::string path = file_path(s);
            if (std::filesystem::exists(path)) {
                const std::string line = first_line(TempFolder::read(path));
                EXPECT_TRUE(line == kOldLine || line == kNewLine) << testing::PrintToString(line);
            }
            ASSERT_EQ(run_as(s.saver, [] { return save_and_close(kNewScore + 1); }), 0);
            EXPECT_EQ(TempFolder::read(path), std::to_string(kNewScore + 1) + "\r\n");
            EXPECT_EQ(here.listing(), s.listing);
            if (s.way != direct) {
                EXPECT_EQ(TempFolder::listing_of("shared"), "highscore");
            }
        }
        EXPECT_GT(calls, 5);  // the save was really traced
    }
}

// A save's new file is named ".highscore-save-<user number>", one per user and folder. One left
// by a killed save of this user is cleared by the next save that needs the name; one that another
// game holds locked is not, and neither is anything else under the name (the record is then
// written in place), nor another user's file, nor anything of another shape: a player's own files
// stay, whoever saves, and the save never reads through the folder for them.
TEST_F(HighScoreTest, ClearsAStaleNewFileOfItsOwnAndNothingElse) {
    if (!can_become_players()) GTEST_SKIP() << "needs root to make files of several players";
    const std::string mine = ".highscore-save-" + std::to_string(kAnna.uid);
    struct Case {
        const char* name;
        std::function<void()> make;  // in the working folder, Anna's; the record is there too
        bool cleared;
    };
    const auto file = [](const std::string& name, const std::string& bytes, uid_t owner) {
        TempFolder::write(name, bytes);
        return place(name.c_str(), {owner, owner, 0600});
    };
    const Case cases[] = {
        {"left by a killed save", [&] { file(mine, "4\r\n", kAnna.uid); }, true},
        {"Ben's own, left by his killed save", [&] { file(".highscore-save-65533", "4\r\n", kBen.uid); }, false},
        {"Ben's, under Anna's name", [&] { file(mine, "4\r\n", kBen.uid); }, false},
        {"longer than a line", [&] { file(mine, std::string(100, '1'), kAnna.uid); }, false},
        {"with a second name",
         [&] {
             file(mine, "4\r\n", kAnna.uid);
             std::filesystem::create_hard_link(mine, "keep");
         },
         false},
        {"a folder", [&] { std::filesystem::create_directory(mine); }, false},
        {"a link", [&] { std::filesystem::create_symlink("highscore", mine); }, false},
        {"another game is writing it", [&] { file(mine, "5\r\n", kAnna.uid); }, false},
        {"look-alikes of every other shape",
         [&] {
             for (const char* other : {".highscore-save-4242-0a1b2c3d", ".highscore-save-backup", "highscore.Qx81pL",
                                       ".highscore-save-", ".highscore-save-065534"})
                 file(other, "6\r\n", kAnna.uid);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        ASSERT_TRUE(place(".", {kAnna.uid, kAnna.gid, 0755}));
        TempFolder::write("highscore", "3\r\n");
        ASSERT_TRUE(place("highscore", {kAnna.uid, kAnna.gid, 0644}));
        c.make();
        const std::string before = here.listing();
        // The live game's write lock, as a save holds it on its new file.
        const int busy = std::strcmp(c.name, "another game is writing it") == 0 ? open(mine.c_str(), O_RDWR) : -1;
        if (busy >= 0) {
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            ASSERT_EQ(fcntl(busy, F_OFD_SETLK, &lock), 0);
        }
        ASSERT_EQ(run_as(kAnna, [] { return save_and_close(9); }), 0);
        if (busy >= 0) close(busy);
        EXPECT_EQ(TempFolder::read("highscore"), "9\r\n");
        std::string after = before;
        if (c.cleared) after.erase(after.find(mine), mine.size() + 1);
        EXPECT_EQ(here.listing(), after);
    }
}
