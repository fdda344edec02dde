// threads_test.cpp -- the game thread drawing and polling while a second thread presents and feeds
// input, as the display's thread does. Run under ThreadSanitizer it shows any unguarded access.
#include <atomic>
#include <stdexcept>
#include <thread>

#include "game/steering.h"
#include "game/title.h"
#include "headless_fixture.h"
#include "screen/palette.h"
#include "screen/picture.h"
#include "screen/record.h"

using namespace screen;

namespace {

// What the display's thread does to the shared state: take changed rows, queue keys in order,
// move the mouse and the focus. The keys are the characters 1, 2, 3 ... up to at most 250, each
// sent once, so a key polled twice or out of turn shows as a step that is not upward.
class FakeDisplay {
public:
    explicit FakeDisplay(int keys) : keys_(keys) {
        if (keys > 250) throw std::invalid_argument("only 250 distinct character keys");
        for (int i = 0; i < 256; ++i) colours_[i] = kPalette[i];
        picture_.configure(800, 600, colours_);
        out_.resize(800 * 600);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeDisplay() {
        stop_ = true;
        thread_.join();
    }
    bool done() const { return sent_.load() == keys_; }

private:
    void run() {
        std::vector<Rect> spans;
        for (int pass = 0; !stop_; ++pass) {
            {
                std::lock_guard guard(g_screen.lock);
                take_changed_rows_locked(picture_, false);
                if (sent_ < keys_ && pass % 3 == 0) queue_key_locked(static_cast<uint16_t>(1 + sent_++));
                g_screen.mouse.x = pass % 800, g_screen.mouse.y = pass % 600;
                g_screen.mouse.buttons = pass % 2 ? 2 : 0;  // never the left button alone: no rails
                g_screen.mouse.focus = pass % 7 != 0;
            }
            picture_.draw(out_.data(), 800, spans);
            std::this_thread::yield();
        }
    }

    const int keys_;
    std::atomic<int> sent_{0};
    std::atomic<bool> stop_{false};
    uint32_t colours_[256];
    Picture picture_;
    std::vector<uint32_t> out_;
    std::thread thread_;
};

}  // namespace

using ThreadsTest = Headless;

TEST_F(ThreadsTest, KeysArriveInOrderWhileTheGameDrawsAndPolls) {
    std::vector<int> polled;
    {
        FakeDisplay display(250);
        game::set_random_source([] { return 0.5; });
        for (int32_t x = 1; !display.done() || polled.size() < 5; x = x % 800 + 1) {
            game::draw_title_column(x, 1 + x % 15, 1);
            const std::string key = poll_key();
            if (!key.empty()) polled.push_back(static_cast<unsigned char>(key[0]));
            int32_t mx, my, wheel, buttons, confined;
            query_mouse(mx, my, wheel, buttons, confined);
        }
    }
    for (std::string key = poll_key(); !key.empty(); key = poll_key())
        polled.push_back(static_cast<unsigned char>(key[0]));
    // Keys 1, 2, 3 ... came in order: a full queue may have dropped some, but none came twice
    // and none out of turn. The last key sent is never dropped: nothing came after it.
    ASSERT_FALSE(polled.empty());
    for (size_t i = 1; i < polled.size(); ++i) EXPECT_GT(polled[i], polled[i - 1]) << "at " << i;
    EXPECT_EQ(polled.back(), 250);
}

TEST_F(ThreadsTest, StepsOfTheLineRunBesideThePresentation) {
    // The fake display never holds the left button alone and the screen holds nothing red or
    // yellow, so each attempt falls straight down and is lost below the bottom edge, leaving a
    // white trail down the centre, whatever the other thread does meanwhile.
    FakeDisplay display(0);
    game::GameState s;
    s.level = 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        s.levelpunkte = 1000000000;
        s.head_x = 400, s.head_y = 0, s.direction = game::Direction::unten;
        EXPECT_EQ(game::run_steering_loop(s), game::LevelOutcome::lost);
        EXPECT_EQ(s.head_x, 400);
        EXPECT_EQ(s.head_y, 601);
        // The status lines and "LOSER" stand at the left edge, clear of the centre column.
        for (int y = 1; y < kHeight; ++y) ASSERT_EQ(get_pixel(400, float(y)), COLOR_WHITE) << y;
        clear_screen();
    }
}

// The lock the title's noise takes 600 times a column: two threads that add to a plain counter
// under it, each briefly and very often, lose no addition (and ThreadSanitizer sees no race). The
// addition is spread over a read, a short wait and a write, so that a lock letting both in at once
// loses counts.
TEST(Threads, TheScreenLockAdmitsOneHolderAtATime) {
    ScreenLock lock;
    long counter = 0;
    std::atomic<int> ready{0};
    constexpr int kRounds = 100000;
    auto add = [&] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kRounds; ++i) {
            std::lock_guard guard(lock);
            const long seen = counter;
            for (int wait = 0; wait < 20; ++wait) std::atomic_signal_fence(std::memory_order_seq_cst);
            counter = seen + 1;
        }
    };
    std::thread other(add);
    add();
    other.join();
    EXPECT_EQ(counter, 2L * kRounds);
}
