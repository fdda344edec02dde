// screen_lock.h -- the screen lock: a spin lock, taken and released inline.
//
// The title's noise takes the lock 600 times a column, a thousand columns a second, and every
// holder keeps it for a few stores or a copy of the changed rows at most. So a take that finds it
// free is one atomic exchange and a release is a plain store, half what a mutex costs; a take
// that finds it held spins briefly and then yields the core to the holder.
#pragma once

#include <atomic>
#include <thread>

namespace screen {

class ScreenLock {
public:
    void lock() noexcept {
        if (!held_.exchange(true, std::memory_order_acquire)) return;
        lock_held();
    }
    bool try_lock() noexcept {
        return !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    void lock_held() noexcept {
        for (int spins = 0;;) {
            // Reading first keeps the waiting core off the holder's cache line.
            while (held_.load(std::memory_order_relaxed))
                if (++spins % 128 == 0) std::this_thread::yield();
            if (!held_.exchange(true, std::memory_order_acquire)) return;
        }
    }

    std::atomic<bool> held_{false};
};

}  // namespace screen
