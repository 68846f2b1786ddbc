#pragma once

// The recent match states of a room that a rewound action (lag compensation) is judged against: the
// last 40 steps' fighter poses and points, looked up by the tick the input buffer names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

// Recent match states that a rewound action is judged against.
struct RewindState {
  struct FighterPose {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    std::uint8_t state = 0;
  };
  std::array<FighterPose, 2> fighters{};
  std::array<glm::vec3, 2> points{};
};

struct RewindHistory {
  static constexpr std::size_t CAPACITY = 40;
  struct Entry {
    std::uint64_t tick = 0;
    RewindState state;
  };
  std::array<Entry, CAPACITY> ring{};
  std::size_t head = 0;  // oldest
  std::size_t count = 0;
};

namespace rewind_history {

void push(RewindHistory& history, std::uint64_t tick, const RewindState& state);
std::optional<RewindState> at(const RewindHistory& history, std::uint64_t tick);

}  // namespace rewind_history
