// game_state.h -- the one record of a game's counters, and the small types around it.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "screen/screen.h"

namespace game {

// The playing field is the screen and one column and one row past its right and bottom edges,
// where the head goes on unseen and may come back: x from 0 to kFieldRight, y from 0 to
// kFieldBottom. The line starts at the top centre.
constexpr int32_t kFieldRight = screen::kWidth;
constexpr int32_t kFieldBottom = screen::kHeight;
constexpr int32_t kStartX = screen::kWidth / 2, kStartY = 0;

// The eight ways the line can travel, in the order the red probes test them. The game's own words
// are German and are kept in the names on purpose (unten, links, levelpunkte): they are the words
// of its texts, and its players' and tests' vocabulary.
enum class Direction : uint8_t { unten, rechts, links, oben, untenlinks, untenrechts, obenrechts, obenlinks };

struct Offset {
    int32_t dx, dy;
};

// One step in each direction, in the order above; rows grow downwards.
inline constexpr Offset kStep[8] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};

inline Offset step_of(Direction d) { return kStep[static_cast<int>(d)]; }

enum class LevelOutcome { won, lost, quit };

// Created when the title screen hands over and kept until the program ends. The mouse fields and
// the rail anchor are never reset, so a stroke held across levels carries on.
struct GameState {
    int32_t level = 0;
    int32_t score = 0;
    int32_t high_score = 0;
    int32_t levelpunkte = 0;  // what the current attempt is still worth
    int32_t head_x = 0, head_y = 0;
    Direction direction = Direction::unten;
    int32_t target_x = 0, target_y = 0;
    int32_t mouse_x = 0, mouse_y = 0, mouse_wheel = 0, mouse_buttons = 0;
    int32_t anchor_x = 0, anchor_y = 0;  // where the next rail starts
    std::string key;
};

// Adds points to the score, stopping at the largest 32-bit value instead of wrapping round to a
// negative score that would beat no high score.
inline int32_t add_points(int32_t score, int32_t points) {
    const int64_t sum = int64_t{score} + points;
    return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(sum);
}

}  // namespace game
