#pragma once

// The per-player input queue between a room's receive path and its 144 Hz step: one input per step,
// whatever the network delivers, with delay statistics and the rewind window of lag compensation (the
// states a rewound action is judged against are game/rewind_history's).

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <utility>

#include "proto/network/input_wire.h"

struct LinkStats {
  std::optional<float> display_delay;  // smoothed input delay in ticks, capped at 36
  std::optional<float> raw_delay;      // smoothed, uncapped
  std::optional<float> echo_age;       // smoothed age of the echoed tick
  std::bitset<1440> late;              // the last 1440 measured inputs: delay above 36 ticks
  std::uint16_t late_index = 0;
  std::uint16_t late_count = 0;
};

// What one server step receives for a player.
struct TickInput {
  std::array<float, 2> movement{};
  float yaw = 0.0f;
  float pitch = 0.0f;
  wire::DroneStance stance = wire::DroneStance::Objective;
  bool crouch_held = false;
  bool walk_held = false;
  bool ascend_held = false;  // held jump: only a drone-pilot seat may hold it
  bool jump_pressed = false;
  bool fire_pressed = false;
  bool zoom_pressed = false;
  bool reload_pressed = false;
  bool swap_toggled = false;
  bool fresh = false;
  std::uint64_t view_tick = 0;
};

struct InputBuffer {
  static constexpr std::size_t CAPACITY = 16;
  // A queued input with the server tick it arrived at; none stands for a tick without input.
  struct Queued {
    network::InputPacket packet;
    std::uint64_t stamp = 0;
  };
  struct ForcedView {
    float yaw = 0.0f;
    float pitch = 0.0f;
    std::uint64_t tick = 0;  // from this tick the client is expected to show it
  };
  struct Fresh {
    std::uint64_t view_tick = 0;
    std::uint64_t stamp = 0;
  };

  std::array<std::optional<Queued>, CAPACITY> ring{};
  std::size_t head = 0;
  std::size_t count = 0;
  std::uint32_t catch_up = 0;
  network::InputPacket last{};  // the last taken input, with the look as applied
  std::uint64_t last_stamp = 0;
  std::optional<Fresh> fresh;
  std::optional<ForcedView> forced_view;
  std::optional<float> delay_estimate;  // ticks; the room copies the display delay in
};

namespace simulation {
struct FighterInput;
}

namespace input_buffer {

// The fighter controls of one step from what the buffer handed the room for it.
simulation::FighterInput fighter_input(const TickInput& in);
void push(InputBuffer& buffer, const network::InputPacket& packet, std::uint64_t now);
TickInput next_input(InputBuffer& buffer);
std::optional<std::pair<std::uint64_t, std::uint64_t>> note_delay(InputBuffer& buffer, LinkStats& stats);
std::optional<std::uint64_t> rewind_tick(const InputBuffer& buffer, std::uint64_t now, std::uint64_t claimed);

}  // namespace input_buffer
