// score_file_test.cpp -- the save under strain: two games at once, a failing disk, a full one,
// access lists, and what the player is told when nothing was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "as_player.h"
#include "game/highscore.h"
#include "game/score_file.h"
#include "temp_folder.h"

using game::SaveReport;
using game::SaveResult;
using game::SaveStep;

namespace {

class ScoreFileTest : public ::testing::Test {
protected:
    void TearDown() override { game::set_save_hook(nullptr); }
    TempFolder folder;
};

SaveReport save(int32_t score) {
    SaveReport report = game::save_score_file(score);
    game::close_score_file();
    return report;
}

// A game saving in a child process, which the test can hold at one step of its save and let go
// on later. The child tells the test through a pipe: 'h' when it is held, 'w' when it finds the
// lock taken by another game.
class SavingGame {
public:
    SavingGame(const std::string& where, int32_t score, SaveStep hold_at, bool named_temp = false) {
        if (pipe(told_) != 0 || pipe(go_) != 0) return;
        pid_ = start_as(nullptr, [&] {
            close(told_[0]);
            close(go_[1]);
            if (chdir(where.c_str()) != 0) return 2;
            bool held = false;  // once: a save that starts again passes the step again
            game::set_save_hook([&](SaveStep step) {
                if (step == SaveStep::anonymous_temp && named_temp) return EOPNOTSUPP;
                if (step == SaveStep::wait_for_lock) tell('w');
                if (step == hold_at && !std::exchange(held, true)) {
                    tell('h');
                    char go = 0;
                    if (read(go_[0], &go, 1) != 1) _exit(3);
                }
                return 0;
            });
            const SaveReport report = save(score);
            return report.result == SaveResult::saved ? 0 : report.result == SaveResult::not_higher ? 10 : 11;
        });
        close(told_[1]);
        close(go_[0]);
    }
    ~SavingGame() {
        close(told_[0]);
        close(go_[1]);
        if (pid_ > 0) wait_for_child(pid_);
    }

    // Waits for the child's word, for a minute at most: a child that hangs fails the test.
    bool heard(char what) {
        pollfd p{told_[0], POLLIN, 0};
        char word = 0;
        return poll(&p, 1, 60000) == 1 && read(told_[0], &word, 1) == 1 && word == what;
    }
    void go_on() { [[maybe_unused]] const ssize_t n = write(go_[1], "g", 1); }
    // 0 saved, 10 not higher than the stored score, anything else a fault.
    int finish() { return wait_for_child(std::exchange(pid_, -1)); }

private:
    void tell(char what) { [[maybe_unused]] const ssize_t n = write(told_[1], &what, 1); }
    int told_[2] = {-1, -1}, go_[2] = {-1, -1};
    pid_t pid_ = -1;
};

}  // namespace

// Two games save at once. The first is held at a step of its save, the second is started and
// must find the record locked, and is held there while the first goes on and ends. With no record
// yet there is nothing to lock: the second makes the record, and the first finds it made when it
// goes on. In every order the file ends with the higher score, whole, and no new file is left
// lying about.
TEST_F(ScoreFileTest, TwoGamesSavingAtOnceLeaveTheHigherScore) {
    struct Case {
        const char* name;
        std::string stored;
        bool second_name;  // the file has a second name, in another folder, so both write in place
        int32_t first;     // held at `held_at` ...
        SaveStep held_at;
        bool named_temp;  // ... with its new file made under its name from the start
        int32_t second;   // ... while this one waits for the lock
        std::string after;
    };
    const Case cases[] = {
        {"in place, the higher score held after its write", "5\r\n", true, 1234567, SaveStep::cut, false, 99,
         "1234567\r\n"},
        {"in place, the lower score held after its write", "5\r\n", true, 99, SaveStep::cut, false, 1234567,
         "1234567\r\n"},
        {"the higher score held before its rename", "100\r\n", false, 500, SaveStep::rename, false, 300, "500\r\n"},
        {"the lower score held before its rename", "100\r\n", false, 300, SaveStep::rename, false, 500, "500\r\n"},
        {"the higher score held with its new file named", "100\r\n", false, 500, SaveStep::write_temp, true, 300,
         "500\r\n"},
        {"the lower score held with its new file named", "100\r\n", false, 300, SaveStep::write_temp, true, 500,
         "500\r\n"},
        {"no file yet, the higher score held before its rename", "", false, 500, SaveStep::rename, false, 300,
         "500\r\n"},
        {"no file yet, the lower score held before its rename", "", false, 300, SaveStep::rename, false, 500,
         "500\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here(TempFolder::memory_base());
        std::filesystem::create_directory("one");
        std::filesystem::create_directory("two");
        if (!c.stored.empty()) TempFolder::write("one/highscore", c.stored);
        if (c.second_name) std::filesystem::create_hard_link("one/highscore", "two/highscore");
        const std::string first_folder = (here.path() / "one").string();
        const std::string second_folder = (here.path() / (c.second_name ? "two" : "one")).string();

        SavingGame first(first_folder, c.first, c.held_at, c.named_temp);
        ASSERT_TRUE(first.heard('h'));
        if (c.named_temp) {
            // The new file is there under its name, and the second game's cleanup must spare it.
            EXPECT_NE(TempFolder::listing_of("one").find(".highscore-save-"), std::string::npos);
        }
        const bool first_higher = c.first > c.second;
        if (c.stored.empty()) {
            SavingGame second(second_folder, c.second, SaveStep::none);
            EXPECT_EQ(second.finish(), 0);
            first.go_on();
            EXPECT_EQ(first.finish(), first_higher ? 0 : 10);
        } else {
            SavingGame second(second_folder, c.second, SaveStep::wait_for_lock);
            ASSERT_TRUE(second.heard('w'));
            ASSERT_TRUE(second.heard('h'));
            first.go_on();
            EXPECT_EQ(first.finish(), 0);
            second.go_on();
            EXPECT_EQ(second.finish(), first_higher ? 10 : 0);
        }
        EXPECT_EQ(TempFolder::read("one/highscore"), c.after);
        EXPECT_EQ(TempFolder::listing_of("one"), "highscore");
        if (c.second_name) {
            EXPECT_EQ(TempFolder::read("two/highscore"), c.after);
        }
    }
}

// The disk fails at a step of the save. Where a new file could not be made or put in place for
// want of rights or of room that the old line's bytes can give, the old file is written in place
// instead; any other error leaves the old file exactly as it was, and takes the new file with it.
// A step that fails after the new line is in the file is told, and the save stands.
TEST_F(ScoreFileTest, AFailingDiskNeverCostsTheStoredScore) {
    struct Case {
        const char* name;
        std::string stored;  // empty: no file
        bool second_name;
        SaveStep step;
        int error;
        bool named_temp;
        int32_t score;
        SaveResult result;
        SaveStep told;
        std::string after;
    };
    const std::string old = "-123456789\r\n";
    const Case cases[] = {
        // clang-format off
        {"the new file's flush fails", old, false, SaveStep::sync_temp, EIO, false, 77,
         SaveResult::failed, SaveStep::sync_temp, old},
        {"the new file's write fails", old, false, SaveStep::write_temp, EIO, false, 77,
         SaveResult::failed, SaveStep::write_temp, old},
        {"the rename fails", old, false, SaveStep::rename, EIO, false, 77,
         SaveResult::failed, SaveStep::rename, old},
        {"the new file's flush fails, with no file yet", "", false, SaveStep::sync_temp, EIO, false, 77,
         SaveResult::failed, SaveStep::sync_temp, ""},
        {"the in-place write fails", old, true, SaveStep::write_in_place, EIO, false, 77,
         SaveResult::failed, SaveStep::write_in_place, old},
        {"no right to make the new file", old, false, SaveStep::make_temp, EACCES, true, 77,
         SaveResult::saved, SaveStep::none, "77\r\n"},
        {"no right to give the new file the old one's owner", old, false, SaveStep::keep_access, EPERM, false, 77,
         SaveResult::saved, SaveStep::none, "77\r\n"},
        {"an attribute of the old file the new one can't take", old, false, SaveStep::keep_access, E2BIG, false, 77,
         SaveResult::saved, SaveStep::none, "77\r\n"},
        {"a file mounted over can't be renamed over", old, false, SaveStep::rename, EBUSY, false, 77,
         SaveResult::saved, SaveStep::none, "77\r\n"},
        {"a full disk, and the old line has room for the new one", old, false, SaveStep::write_temp, ENOSPC, false,
         77, SaveResult::saved, SaveStep::none, "77\r\n"},
        {"a full disk, and the new line is longer than the old one", "5\r\n", false, SaveStep::write_temp, ENOSPC,
         false, 1234567, SaveResult::failed, SaveStep::write_temp, "5\r\n"},
        {"the folder's flush fails after the rename", old, false, SaveStep::sync_folder, EIO, false, 77,
         SaveResult::saved, SaveStep::sync_folder, "77\r\n"},
        {"the cut after an in-place write fails", old, true, SaveStep::cut, EIO, false, 77,
         SaveResult::saved, SaveStep::cut, "77\r\n456789\r\n"},
        {"the flush after an in-place write fails", old, true, SaveStep::sync_in_place, EIO, false, 77,
         SaveResult::saved, SaveStep::sync_in_place, "77\r\n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        if (!c.stored.empty()) TempFolder::write("highscore", c.stored);
        if (c.second_name) std::filesystem::create_hard_link("highscore", "other-name");
        game::set_save_hook([&](SaveStep step) {
            if (step == SaveStep::anonymous_temp && c.named_temp) return EOPNOTSUPP;
            return step == c.step ? c.error : 0;
        });
        const SaveReport report = save(c.score);
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(report.step, c.told);
        EXPECT_EQ(report.error, c.told == SaveStep::none ? 0 : c.error);
        EXPECT_EQ(TempFolder::read("highscore"), c.after);
        const std::string names = c.stored.empty() && c.after.empty() ? ""
                                  : c.second_name                     ? "highscore other-name"
                                                                      : "highscore";
        EXPECT_EQ(here.listing(), names);
    }
}

// The line is on the disk before the save returns, so before the game says "Highscore geknackt
// ;)": in place, or in a new file and the folder's entry that names it.
TEST_F(ScoreFileTest, TheLineIsFlushedBeforeTheSaveReturns) {
    struct Case {
        const char* name;
        bool second_name;
        std::set<SaveStep> flushes;
    };
    const Case cases[] = {
        {"a new file", false, {SaveStep::sync_temp, SaveStep::sync_folder}},
        {"in place", true, {SaveStep::sync_in_place}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        TempFolder::write("highscore", "1\r\n");
        if (c.second_name) std::filesystem::create_hard_link("highscore", "other-name");
        std::set<SaveStep> seen;
        game::set_save_hook([&](SaveStep step) {
            seen.insert(step);
            return 0;
        });
        game::save_high_score(2);
        std::set<SaveStep> flushed;
        for (SaveStep step : {SaveStep::sync_temp, SaveStep::sync_folder, SaveStep::sync_in_place})
            if (seen.count(step)) flushed.insert(step);
        EXPECT_EQ(flushed, c.flushes);
        seen.clear();
        game::close_high_score_file();
        EXPECT_TRUE(seen.empty());  // closing does no more work
        EXPECT_EQ(TempFolder::read("highscore"), "2\r\n");
    }
}

// A real full disk: a small file system in memory, filled to the last byte, in a mount space of
// the test's own so that nobody else sees it.
TEST_F(ScoreFileTest, AFullDiskLeavesTheOldRecordOrNoFileAtAll) {
    if (!can_become_players()) GTEST_SKIP() << "needs root to mount a small file system";
    struct Case {
        const char* name;
        std::string stored;
        int32_t score;
        std::string after;  // empty: no file
    };
    const Case cases[] = {
        {"no record yet", "", 1234, ""},
        {"the old line has room for the new one", "-123456789\r\n", 77, "77\r\n"},
        {"the new line is longer than the old one", "5\r\n", 1234567, "5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        const std::string disk = (here.path() / "disk").string();
        std::filesystem::create_directory(disk);
        const int code = wait_for_child(start_as(nullptr, [&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 2;
            if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return 2;
            if (chdir(disk.c_str()) != 0) return 3;
            if (!c.stored.empty()) TempFolder::write("highscore", c.stored);
            // Fill the disk: what fits of a big file, then nothing more.
            const int filler = open("filler", O_WRONLY | O_CREAT, 0644);
            const std::string block(4096, 'x');
            while (write(filler, block.data(), block.size()) > 0) {
            }
            while (write(filler, "x", 1) > 0) {
            }
            close(filler);
            const SaveReport report = save(c.score);
            const std::string content = TempFolder::read("highscore");
            const std::string names = TempFolder::listing_of(".");
            const bool as_expected =
                content == c.after && names == (c.after.empty() ? "filler" : "filler highscore") &&
                (report.result == SaveResult::saved) == (c.after == std::to_string(c.score) + "\r\n");
            if (!as_expected) std::fprintf(stderr, "content %s, files %s\n", content.c_str(), names.c_str());
            return as_expected ? 0 : 1;
        }));
        if (code == 2) GTEST_SKIP() << "this system lets no test mount a file system";
        EXPECT_EQ(code, 0);
    }
}

// A folder's default access list is given to every new file made in it. The old file had no list
// of its own, so the new one must not have one either: the save would have let another user write
// the record. Other extended attributes of the old file go over to the new one.
TEST_F(ScoreFileTest, TheNewFileGrantsNoMoreThanTheOldOne) {
    if (!can_become_players()) GTEST_SKIP() << "needs root to try the file as another user";
    // The kernel's stored form of a default list: owner rwx, Anna rwx, group r-x, mask rwx, others r-x.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t version = 2;
    const Entry entries[] = {{0x01, 7, ~0u}, {0x02, 7, kAnna.uid}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}};
    std::string list(reinterpret_cast<const char*>(&version), sizeof version);
    list.append(reinterpret_cast<const char*>(entries), sizeof entries);

    TempFolder::write("highscore", "1\r\n");
    ASSERT_EQ(chmod("highscore", 0664), 0);
    if (setxattr(".", "system.posix_acl_default", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
    ASSERT_EQ(chmod(".", 0755), 0);
    const bool labels = setxattr("highscore", "user.origin", "arcade", 6, 0) == 0;

    ASSERT_EQ(save(2).result, SaveResult::saved);
    EXPECT_EQ(TempFolder::read("highscore"), "2\r\n");
    char buffer[256];
    EXPECT_LT(getxattr("highscore", "system.posix_acl_access", buffer, sizeof buffer), 0);
    struct stat st {};
    ASSERT_EQ(stat("highscore", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(run_as(kAnna, [] { return open("highscore", O_WRONLY) < 0 && errno == EACCES ? 0 : 1; }), 0)
        << "Anna may write the record now";
    if (labels) {
        const ssize_t n = getxattr("highscore", "user.origin", buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, size_t(std::max<ssize_t>(n, 0))), "arcade");
    }
}

// The kernel's stored form of an access list: owner rw, a named user's entry for each of `users`,
// group r, mask rw, others r.
std::string access_list(const std::vector<uint32_t>& users, uint16_t user_perm = 6) {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t version = 2;
    std::vector<Entry> entries{{0x01, 6, ~0u}};
    for (uint32_t user : users) entries.push_back({0x02, user_perm, user});
    entries.insert(entries.end(), {{0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}});
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(Entry));
    return bytes;
}

// Whatever the old file carries goes to the new one, however large: a big attribute, more names
// than a page holds, an access list of many users. (In a folder in memory, whose file system
// takes attributes of any size; the disk's own may not.)
TEST_F(ScoreFileTest, EveryAttributeGoesToTheNewFileWhateverItsSize) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
    };
    std::vector<std::pair<std::string, std::string>> many;
    many.reserve(20);
    for (int i = 0; i < 20; ++i) {
        // Appended rather than added up: gcc 12 warns, wrongly, about a string built by + here.
        std::string name = "user.";
        name.append(240, char('a' + i));
        many.emplace_back(name, std::to_string(i));
    }
    std::vector<uint32_t> users;
    users.reserve(130);
    for (uint32_t u = 0; u < 130; ++u) users.push_back(20000 + u);
    const Case cases[] = {
        {"an attribute of 5000 bytes", {{"user.big", std::string(5000, 'b')}}},
        {"20 attributes whose names take 4.9 KB", many},
        {"an access list of 130 users", {{"system.posix_acl_access", access_list(users)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here(TempFolder::memory_base());
        TempFolder::write("highscore", "1\r\n");
        for (const auto& [name, value] : c.attributes)
            if (setxattr("highscore", name.c_str(), value.data(), value.size(), 0) != 0)
                GTEST_SKIP() << "this file system takes no such attribute: " << std::strerror(errno);
        struct stat before {};
        struct stat after {};
        ASSERT_EQ(stat("highscore", &before), 0);
        ASSERT_EQ(save(2).result, SaveResult::saved);
        ASSERT_EQ(stat("highscore", &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "a new file, not the old one written in place";
        EXPECT_EQ(TempFolder::read("highscore"), "2\r\n");
        for (const auto& [name, value] : c.attributes) {
            std::string read(value.size() + 16, '\0');
            const ssize_t n = getxattr("highscore", name.c_str(), read.data(), read.size());
            EXPECT_EQ(read.substr(0, size_t(std::max<ssize_t>(n, 0))), value) << name.substr(0, 16);
        }
    }
}

// A first record is the player's alone: a folder's default access list that lets another user
// write its new files gives the record nothing, and its mode is the player's usual one.
TEST_F(ScoreFileTest, AFirstRecordGetsThePlayersPlainMode) {
    if (!can_become_players()) GTEST_SKIP() << "needs root to try the file as another user";
    std::string list = access_list({kBen.uid}, 7);
    list[6] = 7;  // the owner's entry rwx, as a folder's default has
    ASSERT_TRUE(place(".", {kAnna.uid, kAnna.gid, 0755}));
    if (setxattr(".", "system.posix_acl_default", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
    ASSERT_EQ(run_as(kAnna, [] { return save(2).result == SaveResult::saved ? 0 : 1; }), 0);
    EXPECT_EQ(TempFolder::read("highscore"), "2\r\n");
    char buffer[256];
    EXPECT_LT(getxattr("highscore", "system.posix_acl_access", buffer, sizeof buffer), 0);
    struct stat st {};
    ASSERT_EQ(stat("highscore", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, kAnna.uid);
    EXPECT_EQ(run_as(kBen, [] { return open("highscore", O_WRONLY) < 0 && errno == EACCES ? 0 : 1; }), 0)
        << "Ben may write the record";
}

// One line on standard error names the file and says why nothing, or not all, was done. A save
// that went through says nothing.
TEST(SaveMessage, NamesTheFileAndTheReason) {
    struct Case {
        SaveResult result;
        SaveStep step;
        int error;
        std::string message;
    };
    const std::string not_saved = "morvaltrek: Highscore 77 nicht gespeichert in /home/anna/highscore: ";
    const Case cases[] = {
        {SaveResult::saved, SaveStep::none, 0, ""},
        {SaveResult::no_new_file, SaveStep::none, 0, not_saved + "der Ordner nimmt keine neue Datei an"},
        {SaveResult::not_writable, SaveStep::none, 0, not_saved + "die Datei ist schreibgeschützt"},
        {SaveResult::not_regular, SaveStep::none, 0, not_saved + "das ist keine gewöhnliche Datei"},
        {SaveResult::link_refused, SaveStep::none, 0,
         not_saved + "ein Link eines anderen Benutzers in einem geteilten Ordner wird nicht verfolgt"},
        {SaveResult::busy, SaveStep::none, 0, not_saved + "ein anderes Spiel hält die Datei gesperrt"},
        {SaveResult::failed, SaveStep::sync_temp, EIO,
         not_saved + "Fehler beim Sichern auf den Datenträger: " + std::strerror(EIO)},
        {SaveResult::saved, SaveStep::cut, EIO,
         "morvaltrek: Highscore 77 gespeichert in /home/anna/highscore, aber: Fehler beim Kürzen: " +
             std::string(std::strerror(EIO))},
    };
    for (const Case& c : cases) {
        SaveReport report;
        report.result = c.result;
        report.step = c.step;
        report.error = c.error;
        report.name = "highscore";
        EXPECT_EQ(game::save_message(77, report, "/home/anna"), c.message);
    }
    // A folder's name can't break the line or talk to the terminal: control characters, the
    // terminal's other escape character (U+009B) and bytes that are no UTF-8 are written out.
    const struct {
        std::string folder, shown;
    } names[] = {
        {"/tmp/line1\nline2\x1b[31mRED", "/tmp/line1\\nline2\\x1b[31mRED"},
        {"/tmp/a\tb\rc\x7f", "/tmp/a\\tb\\rc\\x7f"},
        {"/tmp/\xc2\x9b"
         "31m",
         "/tmp/\\xc2\\x9b31m"},
        {"/tmp/\xff\xc0\x9b", "/tmp/\\xff\\xc0\\x9b"},
        {"/tmp/back\\slash", "/tmp/back\\\\slash"},
        {"/home/jürgen/Spiele/ハイスコア", "/home/jürgen/Spiele/ハイスコア"},
    };
    for (const auto& n : names) {
        SaveReport report;
        report.result = SaveResult::no_new_file;
        report.name = "highscore";
        EXPECT_EQ(game::save_message(77, report, n.folder), "morvaltrek: Highscore 77 nicht gespeichert in " + n.shown +
                                                                "/highscore: der Ordner nimmt keine neue Datei an");
    }
    SaveReport lower;
    lower.result = SaveResult::not_higher;
    lower.stored = 500;
    lower.name = "Highscore";
    EXPECT_EQ(game::save_message(300, lower, "/"),
              "morvaltrek: Highscore 300 nicht gespeichert in /Highscore: dort steht schon 500");
}

// Started from a folder the player may not write, as from "/": the game still says "Highscore
// geknackt ;)" on the screen, and standard error says where the score could not go, and why.
TEST_F(ScoreFileTest, ASaveThatWritesNothingSaysWhyOnStandardError) {
    if (!can_become_players()) GTEST_SKIP() << "needs root to run the save as a player";
    ASSERT_TRUE(place(".", {0, 0, 0755}));
    const std::string log =
        (std::filesystem::temp_directory_path() / ("morvaltrek-log-" + std::to_string(getpid()))).string();
    const int code = run_as(kAnna, [&] {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, STDERR_FILENO) < 0) return 2;
        game::save_high_score(77);
        game::close_high_score_file();
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(log), "morvaltrek: Highscore 77 nicht gespeichert in " + folder.path().string() +
                                  "/highscore: der Ordner nimmt keine neue Datei an\n");
    EXPECT_EQ(folder.listing(), "");
    std::filesystem::remove(log);
}
