#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "client/deathmatch_online/play.h"
#include "game/world/arena.h"

// The online deathmatch and hunt: joining a room, one client step (the room's events, its states applied,
// the local fighter predicted and reconciled, the input sent), and the views presentation reads.
namespace deathmatch_online {

inline constexpr float HUNT_CLOCK_SECONDS = 600.0f;
inline constexpr float HUNT_RESPAWN_SECONDS = 5.0f;

// Empties the record and connects to the room; the connection error when there is none. The record stays
// inactive until the room's Welcome.
std::optional<network::NetError> join_room(DeathmatchPlay& play, std::string_view address, std::string_view name,
                                           std::uint8_t outfit, bool hunt);
std::optional<network::NetError> join_hunt_room(DeathmatchPlay& play, std::string_view address, std::string_view name,
                                                std::uint8_t outfit);
std::optional<network::NetError> join_deathmatch_room(DeathmatchPlay& play, std::string_view address,
                                                      std::string_view name, std::uint8_t outfit);

// Rebuilds the match from one room state; returns its frags not seen before, in the state's order.
std::vector<network_deathmatch::FragWire> apply_dm_wire(network_deathmatch::DmWire&& wire,
                                                        simulation::deathmatch::DeathmatchSim& sim,
                                                        std::vector<network_deathmatch::FragWire>& remembered);

// One received room state (already read), with the events its changes imply and the local fighter
// replayed over it from the unacknowledged inputs.
void apply_room_state(DeathmatchPlay& play, network_deathmatch::RoomState&& state, const world::Arena& arena,
                      DeathmatchFrame& frame);

// The online client step: `input` is the player's (replaced by the autopilot's when one drives).
DeathmatchFrame step_online(DeathmatchPlay& play, const world::Arena& arena, simulation::FighterInput& input, float dt);

// The seat's fighter as presentation draws it: online blended over three steps after each state.
std::optional<simulation::Fighter> fighter_view(const DeathmatchPlay& play, std::size_t seat);

// The local fighter as the player sees it: online the prediction when there is one.
std::optional<simulation::Fighter> local_fighter(const DeathmatchPlay& play);

// The best score among the listed players other than the local one (empty seats and slots past the
// player list skipped), and at least `start`.
std::uint16_t highest_member_counter(std::span<const std::size_t> slots, const DeathmatchPlay& play, std::uint16_t start);

// After a step: an online autopilot's graph for the match's map (known from the room's Welcome on)
// started on a worker, or taken once built; the step drives on it from then on.
void prepare_autopilot(DeathmatchPlay& play, const world::Arena& arena);

// Installs a fresh scripted-bot memory that drives the local fighter.
void enable_autopilot(DeathmatchPlay& play);

// The tick whose state the player sees, for the room's shot rewind.
std::uint64_t view_tick(const DmOnline& online, std::uint64_t sim_tick);

}  // namespace deathmatch_online
