// score_file_users_test.cpp -- the save against another user of the same machine: links and folders
// planted at any step of the way, names swapped while a save runs, locks and leases that others
// may take, and what a killed save leaves for the next one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "as_player.h"
#include "game/highscore.h"
#include "game/score_file.h"
#include "temp_folder.h"

using game::SaveStep;
namespace fs = std::filesystem;

namespace {

constexpr uid_t A = 65534, B = 65533;  // Anna, the player, and Ben, another user
constexpr gid_t S = kPlayers;
const std::string kOldLine = "-123456789\r\n";
const std::string kNewLine = "77\r\n";
const std::string kNotes = "Anna's notes, thirty bytes ok\n";

// One entry of a test's tree of files.
struct Node {
    const char* path;
    char kind;         // 'd' a folder, 'f' a file, 'l' a link, 'h' a second name of the file `what`
    const char* what;  // a file's content, a link's text ("@" stands for the test's folder), or a path
    Owned owned;       // a link's mode is the system's
};

// Makes the tree under the current folder, as root, each entry with its owner and mode.
::testing::AssertionResult make_tree(const std::vector<Node>& nodes) {
    const std::string top = fs::current_path().string();
    for (const Node& n : nodes) {
        bool ok = true;
        std::string what = n.what;
        if (!what.empty() && what[0] == '@') what.replace(0, 1, top);
        switch (n.kind) {
            case 'd': ok = fs::create_directory(n.path) && place(n.path, n.owned); break;
            case 'f':
                write_file(n.path, what);
                ok = place(n.path, n.owned);
                break;
            case 'h': ok = link(what.c_str(), n.path) == 0; break;
            case 'l': ok = symlink(what.c_str(), n.path) == 0 && lchown(n.path, n.owned.uid, n.owned.gid) == 0; break;
        }
        if (!ok) return ::testing::AssertionFailure() << n.path << ": " << std::strerror(errno);
    }
    return ::testing::AssertionSuccess();
}

// Everything under a folder: each entry's path and what it is (a file's bytes, a link's text).
void snapshot_into(const fs::path& top, const fs::path& folder, std::map<std::string, std::string>& all) {
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string path = e.path().lexically_relative(top).string();
        const fs::file_type type = e.symlink_status().type();
        if (type == fs::file_type::symlink) {
            all[path] = "-> " + fs::read_symlink(e.path()).string();
        } else if (type == fs::file_type::directory) {
            all[path] = "folder";
            snapshot_into(top, e.path(), all);
        } else {
            all[path] = read_file(e.path());
        }
    }
}

std::map<std::string, std::string> snapshot(const fs::path& top) {
    std::map<std::string, std::string> all;
    snapshot_into(top, top, all);
    return all;
}

// Saves as the player in the folder `work`, in a child; returns what went to standard error.
std::string save_as(const Player& player, const std::string& work, int32_t score = 77) {
    int err[2];
    if (pipe(err) != 0) return "no pipe";
    const pid_t child = start_as(&player, [&] {
        close(err[0]);
        if (chdir(work.c_str()) != 0 || dup2(err[1], STDERR_FILENO) < 0) return 2;
        game::save_high_score(score);
        game::close_high_score_file();
        return 0;
    });
    close(err[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    close(err[0]);
    return wait_for_child(child) == 0 ? said : "the save's child failed";
}

size_t lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

class ScoreFileUsers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!can_become_players()) GTEST_SKIP() << "needs root to make files of several players";
        ASSERT_TRUE(place(".", {0, 0, 0755}));
    }
    void TearDown() override { game::set_save_hook(nullptr); }
    TempFolder folder;
};

}  // namespace

// The player's own link leads on into a shared folder, where another user may have planted a
// second link, to a file of the player's or root's. The shared-folder rule holds at every step
// of the way, not only in the folder the game runs in: the planted link is not followed, nothing
// is written or made anywhere, and one line on standard error says why. The player's own chain
// through folders only the player may write is followed to its end, and the file there gets the
// score, or is made there.
TEST_F(ScoreFileUsers, EveryLinkOfAChainIsCheckedWhereItLies) {
    struct Case {
        const char* name;
        std::vector<Node> tree;
        const char* work;  // where the game runs
        Player saver;
        const char* saved_in;  // the file with the new line afterwards; nullptr: nothing changes
    };
    const Node player{"player", 'd', "", {A, A, 0755}};
    const Node notes{"player/notes.txt", 'f', kNotes.c_str(), {A, A, 0644}};
    const Node own_link{"player/highscore", 'l', "../shared/highscore", {A, A, 0}};
    const Node sticky{"shared", 'd', "", {0, 0, 01777}};
    const Node group{"shared", 'd', "", {0, S, 02775}};
    const Node planted{"shared/highscore", 'l', "../player/notes.txt", {B, B, 0}};
    const Case cases[] = {
        {"another user's link one step on, in a sticky folder",
         {player, notes, own_link, sticky, planted},
         "player",
         kAnna,
         nullptr},
        {"another user's link one step on, in the group's folder",
         {player, notes, own_link, group, planted},
         "player",
         kAnna,
         nullptr},
        {"root, and another user's link to root's own file one step on",
         {{"root", 'd', "", {0, 0, 0755}},
          {"root/secret", 'f', kNotes.c_str(), {0, 0, 0600}},
          {"root/highscore", 'l', "../shared/highscore", {0, 0, 0}},
          sticky,
          {"shared/highscore", 'l', "../root/secret", {B, B, 0}}},
         "root",
         kRoot,
         nullptr},
        {"another user's link to nothing yet, one step on",
         {player, own_link, sticky, {"shared/highscore", 'l', "../player/new.txt", {B, B, 0}}},
         "player",
         kAnna,
         nullptr},
        {"another user's link to a folder, half way",
         {player,
          notes,
          {"player/highscore", 'l', "../shared/into/notes.txt", {A, A, 0}},
          sticky,
          {"shared/into", 'l', "../player", {B, B, 0}}},
         "player",
         kAnna,
         nullptr},
        {"an absolute link into a sticky folder, and another user's link there",
         {player, notes, {"player/highscore", 'l', "@/shared/highscore", {A, A, 0}}, sticky, planted},
         "player",
         kAnna,
         nullptr},
        {"a second name of the player's file in a sticky folder, behind the player's link",
         {player, notes, own_link, sticky, {"shared/highscore", 'h', "player/notes.txt", {}}},
         "player",
         kAnna,
         nullptr},
        {"links in a ring",
         {player, {"player/highscore", 'l', "ring", {A, A, 0}}, {"player/ring", 'l', "highscore", {A, A, 0}}},
         "player",
         kAnna,
         nullptr},
        {"the player's own chain of two links",
         {player,
          {"player/highscore", 'l', "../mine/highscore", {A, A, 0}},
          {"mine", 'd', "", {A, A, 0755}},
          {"mine/highscore", 'l', "../data/highscore", {A, A, 0}},
          {"data", 'd', "", {A, A, 0755}},
          {"data/highscore", 'f', kOldLine.c_str(), {A, A, 0644}}},
         "player",
         kAnna,
         "data/highscore"},
        {"the player's own chain of two links, to no file yet",
         {player,
          {"player/highscore", 'l', "../mine/highscore", {A, A, 0}},
          {"mine", 'd', "", {A, A, 0755}},
          {"mine/highscore", 'l', "@/data/highscore", {A, A, 0}},
          {"data", 'd', "", {A, A, 0755}}},
         "player",
         kAnna,
         "data/highscore"},
        {"the player's own link in a sticky folder, to a file of the player's",
         {player,
          sticky,
          {"shared/highscore", 'l', "../player/record", {A, A, 0}},
          {"player/record", 'f', kOldLine.c_str(), {A, A, 0644}}},
         "shared",
         kAnna,
         "player/record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        ASSERT_TRUE(place(".", {0, 0, 0755}));
        ASSERT_TRUE(make_tree(c.tree));
        std::map<std::string, std::string> expected = snapshot(here.path());
        const std::string said = save_as(c.saver, (here.path() / c.work).string());
        if (c.saved_in) expected[c.saved_in] = kNewLine;
        EXPECT_EQ(snapshot(here.path()), expected);
        EXPECT_EQ(lines(said), c.saved_in ? 0u : 1u) << said;
        if (c.saved_in) {
            struct stat st {};
            ASSERT_EQ(stat(c.saved_in, &st), 0);
            EXPECT_EQ(st.st_uid, A);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
        }
    }
}

// Another user who may write the shared folder swaps the player's link with one of their own
// while the save runs. Whichever step the save is held at when the names change, the record the
// player's link led to is the only file written, and the player's notes stay as they are.
TEST_F(ScoreFileUsers, NamesSwappedBetweenAnyTwoStepsOfASave) {
    const SaveStep steps[] = {SaveStep::walked,         SaveStep::locked,      SaveStep::anonymous_temp,
                              SaveStep::make_temp,      SaveStep::keep_access, SaveStep::write_temp,
                              SaveStep::sync_temp,      SaveStep::rename,      SaveStep::sync_folder,
                              SaveStep::write_in_place, SaveStep::cut,         SaveStep::sync_in_place};
    for (const bool second_name : {false, true}) {
        for (const SaveStep at : steps) {
            SCOPED_TRACE(testing::Message() << "swapped at step " << int(at) << (second_name ? ", in place" : ""));
            TempFolder here;
            ASSERT_TRUE(place(".", {0, 0, 0755}));
            std::vector<Node> tree{{"player", 'd', "", {A, A, 0755}},
                                   {"player/real", 'f', kOldLine.c_str(), {A, A, 0644}},
                                   {"player/notes.txt", 'f', kNotes.c_str(), {A, A, 0644}},
                                   {"shared", 'd', "", {0, S, 02775}},
                                   {"shared/highscore", 'l', "../player/real", {A, A, 0}},
                                   {"shared/evil", 'l', "../player/notes.txt", {B, B, 0}}};
            if (second_name) tree.push_back({"player/real-too", 'h', "player/real", {}});
            ASSERT_TRUE(make_tree(tree));
            const int code = run_as(kAnna, [&] {
                if (chdir("shared") != 0) return 2;
                bool swapped = false;
                game::set_save_hook([&](SaveStep step) {
                    if (step == at && !swapped)
                        swapped = renameat2(AT_FDCWD, "highscore", AT_FDCWD, "evil", RENAME_EXCHANGE) == 0;
                    return 0;
                });
                game::save_score_file(77);
                game::close_high_score_file();
                return swapped ? 0 : 3;
            });
            EXPECT_TRUE(code == 0 || code == 3) << code;
            EXPECT_EQ(read_file("player/notes.txt"), kNotes);
            const std::string real = read_file("player/real");
            EXPECT_TRUE(real == kOldLine || real == kNewLine) << real;
            EXPECT_EQ(TempFolder::listing_of("player"), second_name ? "notes.txt real real-too" : "notes.txt real");
            EXPECT_EQ(TempFolder::listing_of("shared"), "evil highscore");
        }
    }
}

// Another user who may only read the record, or the folder it lies in, takes every lock that is
// open to them and keeps it. The save does not wait for any of them: the new best is saved at
// once. A lock only a writer can take (another game of the player's that hangs, or a player of
// the group who may write the record) holds a save up for a second at most; then the save gives
// up and says so.
TEST_F(ScoreFileUsers, LocksOfOtherUsersHoldNoSaveUp) {
    enum How { flock_shared, flock_whole, posix_read, ofd_read, posix_write, ofd_write };
    struct Case {
        const char* name;
        Player holder;
        const char* what;  // the record or its folder
        How how;
        bool saved;
    };
    const Case cases[] = {
        {"a reader's shared flock on the record", kBen, "player/highscore", flock_shared, true},
        {"a reader's exclusive flock on the record", kBen, "player/highscore", flock_whole, true},
        {"a reader's POSIX read lock on the record", kBen, "player/highscore", posix_read, true},
        {"a reader's read lock of an open file on the record", kBen, "player/highscore", ofd_read, true},
        {"a reader's shared flock on the folder", kBen, "player", flock_shared, true},
        {"a reader's exclusive flock on the folder", kBen, "player", flock_whole, true},
        {"a reader's POSIX read lock on the folder", kBen, "player", posix_read, true},
        {"another game of the player's, hung with its lock", kAnna, "player/highscore", ofd_write, false},
        {"a writer of the group, with a POSIX write lock", kBen, "player/highscore", posix_write, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        ASSERT_TRUE(place(".", {0, 0, 0755}));
        const mode_t mode = c.how == posix_write ? 0664 : 0644;  // only the group's writer may write
        ASSERT_TRUE(make_tree({{"player", 'd', "", {A, S, 0755}}, {"player/highscore", 'f', "5\r\n", {A, S, mode}}}));
        int ready[2], release[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        const std::string what = (here.path() / c.what).string();
        const pid_t holder = start_as(&c.holder, [&] {
            close(ready[0]);
            close(release[1]);
            const bool writer = c.how == posix_write || c.how == ofd_write;
            const int fd = open(what.c_str(), writer ? O_RDWR : O_RDONLY);
            struct flock lock {};
            lock.l_type = writer ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            bool locked = false;
            switch (c.how) {
                case flock_shared: locked = flock(fd, LOCK_SH) == 0; break;
                case flock_whole: locked = flock(fd, LOCK_EX) == 0; break;
                case posix_read:
                case posix_write: locked = fcntl(fd, F_SETLK, &lock) == 0; break;
                case ofd_read:
                case ofd_write: locked = fcntl(fd, F_OFD_SETLK, &lock) == 0; break;
            }
            if (::write(ready[1], locked ? "l" : "x", 1) != 1) return 2;
            char go = 0;
            while (read(release[0], &go, 1) > 0) {
            }
            return 0;
        });
        close(ready[1]);
        close(release[0]);
        pollfd p{ready[0], POLLIN, 0};
        char word = 0;
        ASSERT_TRUE(poll(&p, 1, 60000) == 1 && read(ready[0], &word, 1) == 1);
        ASSERT_EQ(word, 'l') << "the lock could not be taken";

        const auto start = std::chrono::steady_clock::now();
        const int code = run_as(kAnna, [&] {
            if (chdir((here.path() / "player").c_str()) != 0) return 2;
            bool waited = false;
            game::set_save_hook([&](SaveStep step) {
                waited = waited || step == SaveStep::wait_for_lock;
                return 0;
            });
            const game::SaveReport report = game::save_score_file(77);
            game::close_high_score_file();
            return (report.result == game::SaveResult::saved ? 0 : 10) + (waited ? 1 : 0);
        });
        const auto took = std::chrono::steady_clock::now() - start;
        close(release[1]);
        close(ready[0]);
        EXPECT_EQ(wait_for_child(holder), 0);
        if (c.saved) {
            EXPECT_EQ(code, 0) << "saved, and without waiting";
            EXPECT_EQ(read_file("player/highscore"), kNewLine);
        } else {
            EXPECT_EQ(code, 11) << "not saved, after a wait";
            EXPECT_EQ(read_file("player/highscore"), "5\r\n");
            // The bound is a second; a wide margin for a busy machine, and far below the minutes
            // a wait per lock and per attempt could once add up to.
            EXPECT_LT(took, std::chrono::seconds(4));
        }
        EXPECT_EQ(TempFolder::listing_of("player"), "highscore");
    }
}

namespace {

// A part of a test run as another user in a child, which does its work, says 'l' when it holds
// what it took (or 'x' when it could not) and keeps it until it is let go, or `longest` has passed.
class Holder {
public:
    Holder(const Player& player, std::function<bool()> take, int longest_ms = 60000) {
        if (pipe(ready_) != 0 || pipe(release_) != 0) return;
        pid_ = start_as(&player, [&] {
            close(ready_[0]);
            close(release_[1]);
            const bool held = take();
            if (::write(ready_[1], held ? "l" : "x", 1) != 1) return 2;
            pollfd p{release_[0], POLLIN, 0};
            poll(&p, 1, longest_ms);
            return 0;
        });
        close(ready_[1]);
        close(release_[0]);
    }
    ~Holder() { let_go(); }
    // Waits for the child's word, for a minute at most.
    bool holds() {
        pollfd p{ready_[0], POLLIN, 0};
        char word = 0;
        return poll(&p, 1, 60000) == 1 && read(ready_[0], &word, 1) == 1 && word == 'l';
    }
    void let_go() {
        if (release_[1] >= 0) close(std::exchange(release_[1], -1));
        if (ready_[0] >= 0) close(std::exchange(ready_[0], -1));
        if (pid_ > 0) wait_for_child(std::exchange(pid_, -1));
    }

private:
    int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
    pid_t pid_ = -1;
};

}  // namespace

// The player's own link leads through a folder that lies in a shared folder. Another user who
// may write the shared folder puts a folder of their own there under that name (renames the
// player's folder away in a group's folder, or makes it before the player in a sticky one), with
// a link of theirs in it. That link lies in its owner's folder, which no one else may write, yet
// it was planted by another user all the same: the player's notes (or root's secret, for a player
// who runs the game with sudo) must not become the record.
TEST_F(ScoreFileUsers, AFolderOfAnotherUserPlantedOnTheWayIsNotTrusted) {
    struct Case {
        const char* name;
        std::vector<Node> tree;
        const char* work;
        Player saver;
        const char* victim;
        const char* swap_away;  // the player's folder Ben renames away first; nullptr: none
        const char* planted;    // Ben's folder, made in the shared one
        const char* link_text;  // Ben's link in it, named "highscore"
    };
    const Node player{"player", 'd', "", {A, A, 0755}};
    const Node notes{"player/notes.txt", 'f', kNotes.c_str(), {A, A, 0644}};
    const Case cases[] = {
        {"the group's folder: the player's folder swapped for another user's",
         {player,
          notes,
          {"shared", 'd', "", {0, S, 02775}},
          {"shared/anna", 'd', "", {A, A, 0755}},
          {"shared/anna/highscore", 'f', kOldLine.c_str(), {A, A, 0644}},
          {"player/highscore", 'l', "../shared/anna/highscore", {A, A, 0}}},
         "player",
         kAnna,
         "player/notes.txt",
         "shared/anna",
         "shared/anna",
         "../../player/notes.txt"},
        {"a sticky folder: the player's folder not there yet, made by another user",
         {player,
          notes,
          {"shared", 'd', "", {0, 0, 01777}},
          {"player/highscore", 'l', "../shared/anna/highscore", {A, A, 0}}},
         "player",
         kAnna,
         "player/notes.txt",
         nullptr,
         "shared/anna",
         "../../player/notes.txt"},
        {"root, and a sticky folder where another user made the folder first",
         {{"root", 'd', "", {0, 0, 0755}},
          {"root/secret", 'f', kNotes.c_str(), {0, 0, 0600}},
          {"root/highscore", 'l', "../shared/scores/highscore", {0, 0, 0}},
          {"shared", 'd', "", {0, 0, 01777}}},
         "root",
         kRoot,
         "root/secret",
         nullptr,
         "shared/scores",
         "../../root/secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        ASSERT_TRUE(place(".", {0, 0, 0755}));
        ASSERT_TRUE(make_tree(c.tree));
        // Ben's part, done as Ben: all of it is open to him.
        ASSERT_EQ(run_as(kBen,
                         [&] {
                             if (c.swap_away && rename(c.swap_away, (std::string(c.swap_away) + "-old").c_str()) != 0)
                                 return 3;
                             if (mkdir(c.planted, 0755) != 0) return 4;
                             return symlink(c.link_text, (std::string(c.planted) + "/highscore").c_str()) == 0 ? 0 : 5;
                         }),
                  0);
        const std::string before = read_file(c.victim);
        const std::string said = save_as(c.saver, (here.path() / c.work).string());
        EXPECT_EQ(read_file(c.victim), before) << "another user's folder led the save to " << c.victim;
        EXPECT_EQ(lines(said), 1u) << said;
    }
}

// The record belongs to Ben, and Anna may write it through the group. Ben, as its owner, may take
// a lease on it; every open of the file then waits for him, up to the system's lease-break-time
// (45 seconds by default). A user who may write the record holds a save up for a second at most.
TEST_F(ScoreFileUsers, ALeaseOfTheRecordsOwnerHoldsNoSaveUpForLong) {
    struct Case {
        const char* name;
        int lease;
    };
    const Case cases[] = {{"a read lease", F_RDLCK}, {"a write lease", F_WRLCK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        ASSERT_TRUE(place(".", {0, 0, 0755}));
        ASSERT_TRUE(make_tree({{"player", 'd', "", {A, S, 0755}}, {"player/highscore", 'f', "5\r\n", {B, S, 0664}}}));
        const std::string record = (here.path() / "player/highscore").string();
        // Ben lets go on his own after 8 seconds, so a failing test ends.
        Holder ben(
            kBen,
            [&] {
                signal(SIGIO, SIG_IGN);  // told when a lease is to be broken, and holds on all the same
                const int fd = open(record.c_str(), O_RDONLY);
                return fd >= 0 && fcntl(fd, F_SETLEASE, c.lease) == 0;
            },
            8000);
        ASSERT_TRUE(ben.holds()) << "the lease could not be taken";
        const auto start = std::chrono::steady_clock::now();
        const std::string said = save_as(kAnna, (here.path() / "player").string());
        const auto took = std::chrono::steady_clock::now() - start;
        ben.let_go();
        EXPECT_LT(took, std::chrono::seconds(4)) << said;
    }
}

// Another user who may only read the record takes a read lock on it. The save must not wait for
// it, but neither may two of the player's games then save past each other: when both say
// "saved", the file holds the higher of the two scores.
TEST_F(ScoreFileUsers, AReadersLockLetsNoLowerScoreOverwriteAHigherOne) {
    TempFolder here;
    ASSERT_TRUE(place(".", {0, 0, 0755}));
    ASSERT_TRUE(make_tree({{"player", 'd', "", {A, A, 0755}}, {"player/highscore", 'f', "5\r\n", {A, A, 0644}}}));
    const std::string work = (here.path() / "player").string();
    Holder ben(kBen, [&] {
        const int fd = open((work + "/highscore").c_str(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        return fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0;
    });
    ASSERT_TRUE(ben.holds());

    // The first game, 50, is held after it read the old record and chose its line.
    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t first = start_as(&kAnna, [&] {
        close(held[0]);
        close(go[1]);
        if (chdir(work.c_str()) != 0) return 2;
        game::set_save_hook([&](SaveStep step) {
            if (step == SaveStep::write_temp) {
                char g = 0;
                if (::write(held[1], "h", 1) != 1 || read(go[0], &g, 1) != 1) _exit(3);
            }
            return 0;
        });
        const game::SaveReport r = game::save_score_file(50);
        game::close_high_score_file();
        return r.result == game::SaveResult::saved ? 0 : 10;
    });
    close(held[1]);
    close(go[0]);
    pollfd p{held[0], POLLIN, 0};
    char word = 0;
    ASSERT_TRUE(poll(&p, 1, 60000) == 1 && read(held[0], &word, 1) == 1 && word == 'h');
    // The second game, 100, while the first is held.
    const int second = run_as(kAnna, [&] {
        if (chdir(work.c_str()) != 0) return 2;
        const game::SaveReport r = game::save_score_file(100);
        game::close_high_score_file();
        return r.result == game::SaveResult::saved ? 0 : 10;
    });
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    close(go[1]);
    close(held[0]);
    const int first_code = wait_for_child(first);
    ben.let_go();
    if (second == 0) {
        EXPECT_EQ(read_file("player/highscore"), "100\r\n") << "both saved (" << first_code << ")";
    }
}

// Only the saving user's own new file may be in the way of a save. A killed save that made its
// new file under its name (where the file system makes none without a name) left it behind; a
// user who may only read the folder holds a shared flock on it. The first record is made all the
// same.
TEST_F(ScoreFileUsers, AReadersFlockOnALeftNewFileFailsNoSave) {
    TempFolder here;
    ASSERT_TRUE(place(".", {0, 0, 0755}));
    const std::string left = ".highscore-save-" + std::to_string(A);
    ASSERT_TRUE(
        make_tree({{"player", 'd', "", {A, A, 0755}}, {("player/" + left).c_str(), 'f', "77\r\n", {A, A, 0644}}}));
    const std::string work = (here.path() / "player").string();
    Holder ben(kBen, [&] {
        const int fd = open((work + "/" + left).c_str(), O_RDONLY);
        return fd >= 0 && flock(fd, LOCK_SH) == 0;
    });
    ASSERT_TRUE(ben.holds());
    const int code = run_as(kAnna, [&] {
        if (chdir(work.c_str()) != 0) return 2;
        game::set_save_hook([](SaveStep step) { return step == SaveStep::anonymous_temp ? EOPNOTSUPP : 0; });
        const game::SaveReport r = game::save_score_file(88);
        game::close_high_score_file();
        return r.result == game::SaveResult::saved ? 0 : 10 + int(r.step);
    });
    ben.let_go();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file("player/highscore"), "88\r\n");
}

// The message names the working folder, and a folder's name may hold any byte but '/': a line
// feed in it must not make the message two lines.
TEST_F(ScoreFileUsers, TheMessageIsOneLineWhateverTheFolderIsNamed) {
    TempFolder here;
    ASSERT_TRUE(place(".", {0, 0, 0755}));
    ASSERT_TRUE(
        make_tree({{"play\nroom", 'd', "", {A, A, 0755}}, {"play\nroom/highscore", 'f', "5\r\n", {A, A, 0444}}}));
    const std::string said = save_as(kAnna, (here.path() / "play\nroom").string());
    EXPECT_EQ(lines(said), 1u) << said;
}

// Where the file system makes no file without a name, a first record is made under the save's
// own name and then linked under the record's. A kill between any two system calls of that save
// must leave no second name of the record behind: the next save must go through, in a sticky
// folder too, and leave the record alone in the folder.
TEST_F(ScoreFileUsers, AKilledFirstSaveUnderItsOwnNameLeavesNoSecondName) {
    struct Case {
        const char* name;
        Owned folder;
    };
    const Case cases[] = {{"the player's folder", {A, A, 0755}}, {"a sticky folder", {0, 0, 01777}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        std::string wrong;  // each kill that left the next save wrong, and what it left
        for (int stop = 1;; stop += 2, ++calls) {
            TempFolder here(TempFolder::memory_base());
            ASSERT_TRUE(place(".", c.folder));
            const Stop result = run_as_killed_at(kAnna, stop, [] {
                game::set_save_hook([](SaveStep step) { return step == SaveStep::anonymous_temp ? EOPNOTSUPP : 0; });
                game::save_score_file(77);
                game::close_high_score_file();
            });
            if (result == Stop::untraceable) GTEST_SKIP() << "this system does not let a test trace its child";
            if (result == Stop::finished) break;
            const int next = run_as(kAnna, [] {
                const game::SaveReport r = game::save_score_file(78);
                game::close_high_score_file();
                return r.result == game::SaveResult::saved ? 0 : 10 + int(r.result);
            });
            const std::string content = read_file("highscore"), listing = here.listing();
            if (next != 0 || content != "78\r\n" || listing != "highscore")
                wrong += "\nkilled before system call " + std::to_string(calls + 1) + ": the next save gave " +
                         std::to_string(next) + ", left " + testing::PrintToString(content) + " in [" + listing + "]";
        }
        EXPECT_GT(calls, 5);
        EXPECT_EQ(wrong, "");
    }
}

// Where the kernel lets anyone link anyone's file (fs.protected_hardlinks off), another user may
// give any file a second name named "highscore" in a shared folder, the files of that folder's
// owner too: root's own files in /tmp, a file of root's that only the player's group may write,
// the player's own file in the player's group folder. The game must not take such a name for the
// record: the file stays as it was, and one line says why. (The second names are made by root
// here, as anyone could make them with the protection off.)
TEST_F(ScoreFileUsers, ASecondNameOfTheFolderOwnersFileIsNotTheRecord) {
    struct Case {
        const char* name;
        std::vector<Node> tree;
        Player saver;
        const char* victim;
    };
    const Case cases[] = {
        {"root in a sticky folder, and a second name of a file of root's",
         {{"etc", 'd', "", {0, 0, 0755}},
          {"etc/shadow", 'f', kNotes.c_str(), {0, 0, 0640}},
          {"shared", 'd', "", {0, 0, 01777}},
          {"shared/highscore", 'h', "etc/shadow", {}}},
         kRoot,
         "etc/shadow"},
        {"the group's folder of root's, and a file of root's only the player's own group may write",
         {{"private", 'd', "", {0, A, 0750}},
          {"private/secret", 'f', kNotes.c_str(), {0, A, 0660}},
          {"shared", 'd', "", {0, S, 02775}},
          {"shared/highscore", 'h', "private/secret", {}}},
         kAnna,
         "private/secret"},
        {"the player's own group folder, and a second name of the player's notes",
         {{"player", 'd', "", {A, A, 0755}},
          {"player/notes.txt", 'f', kNotes.c_str(), {A, A, 0644}},
          {"shared", 'd', "", {A, S, 02775}},
          {"shared/highscore", 'h', "player/notes.txt", {}}},
         kAnna,
         "player/notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        ASSERT_TRUE(place(".", {0, 0, 0755}));
        ASSERT_TRUE(make_tree(c.tree));
        const std::string said = save_as(c.saver, (here.path() / "shared").string());
        EXPECT_EQ(read_file(c.victim), kNotes) << "a second name another user could make led the save to " << c.victim;
        EXPECT_EQ(lines(said), 1u) << said;
    }
}

// A reader's lock keeps both games of a group from the record's lock. Anna's game (50) chose its
// line and is held before its rename; Ben's game (100) then saves in place, as his save can't give
// a new file Anna's owner. Anna's rename must not put 50 over the 100 that was saved meanwhile:
// the record is the same file, but not the same line.
TEST_F(ScoreFileUsers, ARenameDoesNotOverwriteAHigherScoreSavedInPlaceMeanwhile) {
    struct Case {
        const char* name;
        SaveStep held_at;  // where Anna's game waits while Ben's saves
    };
    const Case cases[] = {{"held before writing its new file", SaveStep::write_temp},
                          {"held before its rename", SaveStep::rename}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        ASSERT_TRUE(place(".", {0, 0, 0755}));
        ASSERT_TRUE(make_tree({{"player", 'd', "", {A, S, 02775}}, {"player/highscore", 'f', "5\r\n", {A, S, 0664}}}));
        const std::string work = (here.path() / "player").string();
        Holder reader(kBen, [&] {
            const int fd = open((work + "/highscore").c_str(), O_RDONLY);
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            return fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0;
        });
        ASSERT_TRUE(reader.holds());
        int held[2], go[2];
        ASSERT_EQ(pipe(held), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t anna = start_as(&kAnna, [&] {
            close(held[0]);
            close(go[1]);
            if (chdir(work.c_str()) != 0) return 2;
            bool once = false;
            game::set_save_hook([&](SaveStep step) {
                if (step == c.held_at && !once) {
                    once = true;
                    char g = 0;
                    if (::write(held[1], "h", 1) != 1 || read(go[0], &g, 1) != 1) _exit(3);
                }
                return 0;
            });
            const game::SaveReport r = game::save_score_file(50);
            game::close_high_score_file();
            return r.result == game::SaveResult::saved ? 0 : 10 + int(r.result);
        });
        close(held[1]);
        close(go[0]);
        pollfd p{held[0], POLLIN, 0};
        char word = 0;
        ASSERT_TRUE(poll(&p, 1, 60000) == 1 && read(held[0], &word, 1) == 1 && word == 'h');
        const int ben = run_as(kBen, [&] {
            if (chdir(work.c_str()) != 0) return 2;
            const game::SaveReport r = game::save_score_file(100);
            game::close_high_score_file();
            return r.result == game::SaveResult::saved ? 0 : 10 + int(r.result);
        });
        const std::string between = read_file("player/highscore");
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        close(go[1]);
        close(held[0]);
        const int anna_code = wait_for_child(anna);
        reader.let_go();
        ASSERT_EQ(ben, 0) << "Ben's game did not save";
        ASSERT_EQ(between, "100\r\n");
        EXPECT_EQ(read_file("player/highscore"), "100\r\n") << "Anna's game gave " << anna_code;
    }
}

// Where /proc is not mounted (a chroot, a small container), the save must still save: a first
// record and a higher score over an old one, by a player.
TEST_F(ScoreFileUsers, ASaveWithoutProcStillSaves) {
    struct Case {
        const char* name;
        std::vector<Node> tree;
    };
    const Case cases[] = {
        {"a first record", {{"player", 'd', "", {A, A, 0755}}}},
        {"a higher score over an old one",
         {{"player", 'd', "", {A, A, 0755}}, {"player/highscore", 'f', kOldLine.c_str(), {A, A, 0644}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        ASSERT_TRUE(place(".", {0, 0, 0755}));
        ASSERT_TRUE(make_tree(c.tree));
        const std::string work = (here.path() / "player").string();
        constexpr int kNoNamespace = 99;
        const int code = wait_for_child(start_as(nullptr, [&] {
            // A mount namespace of the child's own, private all the way down, so that nothing it
            // mounts is seen anywhere else; then an empty folder over /proc.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") != 0)
                return kNoNamespace;
            as_player_detail::become(kAnna);
            if (chdir(work.c_str()) != 0) return 2;
            const game::SaveReport r = game::save_score_file(77);
            game::close_high_score_file();
            return r.result == game::SaveResult::saved && r.error == 0 ? 0 : 10 + int(r.step);
        }));
        if (code == kNoNamespace) GTEST_SKIP() << "this system lets no test mount a folder of its own over /proc";
        EXPECT_EQ(code, 0) << "10 + the step the save failed at";
        EXPECT_EQ(read_file("player/highscore"), kNewLine);
    }
}

// The player starts the game in a folder of theirs that the group may write, inside the group's
// folder, and their link there leads on through "..". Another user of the group moves the player's
// folder into a folder of their own, where a folder and a link of theirs wait. ".." is then
// another user's folder: a folder on the way the player never entered, and the player's notes
// must not become the record.
TEST_F(ScoreFileUsers, TheWayUpIsCheckedLikeTheWayDown) {
    TempFolder here;
    ASSERT_TRUE(place(".", {0, 0, 0755}));
    ASSERT_TRUE(make_tree({{"player", 'd', "", {A, A, 0755}},
                           {"player/notes.txt", 'f', kNotes.c_str(), {A, A, 0644}},
                           {"shared", 'd', "", {0, S, 02775}},
                           {"shared/anna", 'd', "", {A, S, 02775}},
                           {"shared/anna/highscore", 'l', "../scores/highscore", {A, A, 0}},
                           {"shared/scores", 'd', "", {A, A, 0755}},
                           {"shared/scores/highscore", 'f', kOldLine.c_str(), {A, A, 0644}},
                           {"ben", 'd', "", {B, B, 0755}},
                           {"ben/scores", 'd', "", {B, B, 0755}},
                           {"ben/scores/highscore", 'l', "@/player/notes.txt", {B, B, 0}}}));
    int ready[2], go[2], err[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(err), 0);
    const std::string work = (here.path() / "shared/anna").string();
    // Anna's game runs in her folder; Ben moves it while she plays.
    const pid_t anna = start_as(&kAnna, [&] {
        close(ready[0]);
        close(go[1]);
        close(err[0]);
        if (chdir(work.c_str()) != 0 || dup2(err[1], STDERR_FILENO) < 0) return 2;
        char g = 0;
        if (::write(ready[1], "r", 1) != 1 || read(go[0], &g, 1) != 1) return 3;
        game::save_high_score(77);
        game::close_high_score_file();
        return 0;
    });
    close(ready[1]);
    close(go[0]);
    close(err[1]);
    pollfd p{ready[0], POLLIN, 0};
    char word = 0;
    ASSERT_TRUE(poll(&p, 1, 60000) == 1 && read(ready[0], &word, 1) == 1 && word == 'r');
    const std::string to = (here.path() / "ben/anna").string();
    EXPECT_EQ(run_as(kBen, [&] { return rename(work.c_str(), to.c_str()) == 0 ? 0 : 4; }), 0);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    close(go[1]);
    close(ready[0]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    close(err[0]);
    EXPECT_EQ(wait_for_child(anna), 0);
    EXPECT_EQ(read_file("player/notes.txt"), kNotes) << "another user's folder above led the save to the notes";
    EXPECT_EQ(lines(said), 1u) << said;
}

// Where the file system makes no file without a name, the new file is made under the saving
// user's own name. Another user who may write a sticky folder makes a file under that name
// before the player's first save there: the player's first record must be made all the same.
TEST_F(ScoreFileUsers, AnotherUsersFileUnderTheSavesNameBlocksNoFirstRecord) {
    TempFolder here;
    ASSERT_TRUE(place(".", {0, 0, 0755}));
    const std::string squat = "shared/.highscore-save-" + std::to_string(A);
    ASSERT_TRUE(make_tree({{"shared", 'd', "", {0, 0, 01777}}, {squat.c_str(), 'f', "", {B, B, 0644}}}));
    const std::string work = (here.path() / "shared").string();
    const int code = run_as(kAnna, [&] {
        if (chdir(work.c_str()) != 0) return 2;
        game::set_save_hook([](SaveStep step) { return step == SaveStep::anonymous_temp ? EOPNOTSUPP : 0; });
        const game::SaveReport r = game::save_score_file(77);
        game::close_high_score_file();
        return r.result == game::SaveResult::saved ? 0 : 10 + int(r.step);
    });
    EXPECT_EQ(code, 0) << "10 + the step the save failed at";
    EXPECT_EQ(read_file("shared/highscore"), kNewLine);
}
