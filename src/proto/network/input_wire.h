#pragma once

#include <array>
#include <cstdint>

#include "proto/wire/enums.h"

// The records that carry a player's controls to the room. Held controls are repeated in full in every
// packet and presses are running counters, so a lost datagram loses no press.
namespace network {

// Bits of `InputPacket::buttons`: held at the moment of the packet.
inline constexpr std::uint8_t BUTTON_CROUCH = 1 << 0;
inline constexpr std::uint8_t BUTTON_WALK = 1 << 1;
inline constexpr std::uint8_t BUTTON_JUMP = 1 << 2;  // only from a drone-pilot seat, where jump climbs

// One frame of a fighter's controls.
struct InputPacket {
  std::uint64_t seq = 0;               // 1 and up, one more per prepared packet
  std::array<float, 2> movement{};     // right minus left, forward minus back; each -1..1
  std::array<float, 2> look{};         // yaw in (-π, π], pitch -1.55..1.55 (radians)
  std::uint8_t buttons = 0;            // BUTTON_* bits
  std::uint64_t fire = 0;              // press counters since the connection began
  std::uint64_t zoom = 0;
  std::uint64_t reload = 0;
  std::uint64_t jump = 0;
  std::uint64_t swap = 0;
  std::uint64_t view_tick = 0;         // server tick of the view the player saw; 0 for none
  wire::DroneStance stance = wire::DroneStance::Objective;
  std::uint64_t echo = 0;              // tick of the newest snapshot received; 0 before the first
};

// One frame of a drone pilot's controls.
struct PilotPacket {
  std::uint64_t seq = 0;
  std::array<float, 3> mv{};     // move axes as InputPacket::movement, then vertical: 1 climb, -1 descend
  std::array<float, 2> look{};   // yaw in (-π, π], pitch -1.45..1.45
  std::uint32_t rk = 0;          // press counters: rocket, net, EMP, mark
  std::uint32_t nt = 0;
  std::uint32_t em = 0;
  std::uint32_t mk = 0;
  std::uint64_t view_tick = 0;
};

// Keeps the buttons a sender may hold: every bit from a drone-pilot seat of a room with human drone
// pilots, only crouch and walk from anyone else.
void settle_buttons(InputPacket& packet, bool from_pilot_seat);

// Largest growth of a press counter between two accepted packets of one player.
inline constexpr std::uint64_t MAX_COUNTER_STEP = 1024;

// Whether a room takes `next` after the last accepted `last`: "seq" grows and no counter shrinks or
// grows by more than MAX_COUNTER_STEP.
bool follows(const InputPacket& last, const InputPacket& next);
bool follows(const PilotPacket& last, const PilotPacket& next);

}  // namespace network
