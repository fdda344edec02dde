// keyboard.cpp -- the key queue: the display's thread appends, the game polls and waits.
//
// A wait never takes its key out of the queue: the level sequence relies on the key that ended
// "Taste zum Neustart" being seen by the next level's first poll, so that Escape there still quits.
#include "screen/end_signal.h"
#include "screen/open_close.h"
#include "screen/record.h"

namespace screen {

void queue_key_locked(uint16_t key) {
    KeyQueue& q = g_screen.keys;
    if (q.count == KeyQueue::kCapacity) {  // a sixteenth key pushes the oldest out
        q.first = (q.first + 1) % KeyQueue::kCapacity;
        --q.count;
    }
    q.keys[(q.first + q.count) % KeyQueue::kCapacity] = key;
    ++q.count;
    q.arrived = true;
}

std::string poll_key() {
    end_if_requested();
    if (const Backend* backend = current_backend(); backend && backend->before_poll) backend->before_poll();
    uint16_t key = 0;
    {
        std::lock_guard guard(g_screen.lock);
        KeyQueue& q = g_screen.keys;
        q.arrived = false;
        if (q.count > 0) {
            key = q.keys[q.first];
            q.first = (q.first + 1) % KeyQueue::kCapacity;
            --q.count;
        }
    }
    if (key == 0) return {};
    if (key & kExtended) return {'\xFF', static_cast<char>(key & 0xFF)};
    return std::string(1, static_cast<char>(key));
}

void wait_key() {
    for (;;) {
        end_if_requested();
        const Backend* backend;
        {
            std::lock_guard guard(g_screen.lock);
            backend = g_screen.backend;
            if (g_screen.keys.arrived || !backend) {
                g_screen.keys.arrived = false;
                return;
            }
        }
        backend->key_wait();
    }
}

}  // namespace screen
