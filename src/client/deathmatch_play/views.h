#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "client/deathmatch_online/online.h"
#include "client/deathmatch_online/play.h"

// What the HUD, the crowd and the spectator camera read of a deathmatch or hunt. Everything is worked out
// afresh from `DeathmatchPlay` on each call; only `watch_upkeep` writes (the followed killer).
namespace deathmatch_play {

using deathmatch_online::DeathmatchPlay;
using simulation::Fighter;
// The seat's fighter as drawn: online blended over the three steps after each room state.
using deathmatch_online::fighter_view;

// "ST", "ND", "RD" or "TH" for a place (11, 12 and 13 take "TH").
std::string_view ordinal_suffix(std::uint64_t place);

// The seat's name, "?" past the end of the names.
std::string_view seat_name(const DeathmatchPlay& play, std::size_t seat);

// The local fighter's place among the occupied seats (1-based), their number, its own score and the best
// score of the others (0 alone).
struct Placement {
  std::size_t place = 0;
  std::size_t field = 0;
  std::uint16_t score = 0;
  std::uint16_t best_other = 0;
  bool operator==(const Placement&) const = default;
};
std::optional<Placement> local_placement(const DeathmatchPlay& play);

// The seconds until the local fighter respawns (at least 0) while it is down; none while it lives.
std::optional<float> respawn_wait(const DeathmatchPlay& play);

// "DEATHMATCH  /  ONLINE  /  3RD OF 8  /  FIRST TO 20", or "DEATHMATCH  /  FIRST TO 20" without a placement.
std::string mode_label(const DeathmatchPlay& play);
// "<leader> WINS  /  YOU 3RD OF 8 WITH 12": the leader named only once the match is over; empty without
// a placement.
std::string standing_text(const DeathmatchPlay& play);
// "RESPAWN IN  3", with "  /  WATCHING <name>" while following the killer; none while the local fighter lives.
std::optional<std::string> local_status_text(const DeathmatchPlay& play);
// The same texts written into kept strings (no allocation once they hold their longest text); an empty
// status text stands for none.
void write_mode_label(std::string& out, const DeathmatchPlay& play);
void write_standing_text(std::string& out, const DeathmatchPlay& play);
void write_local_status_text(std::string& out, const DeathmatchPlay& play);

// The match and the hunt's part of the room state, while the local fighter has a seat.
const simulation::deathmatch::DeathmatchSim* current_sim(const DeathmatchPlay& play);
const hunt_client::HuntSnapshots* hunt_state(const DeathmatchPlay& play);

// Every seat's view in seat order, none for the local seat and empty seats; empty while inactive.
std::vector<std::optional<Fighter>> crowd_views(const DeathmatchPlay& play);

// The fighter the camera follows while the local fighter is down: its seat, with its view while it can
// be shown (occupied, not hidden, alive and not lost).
struct WatchedView {
  std::size_t seat = 0;
  std::optional<Fighter> view;
};
std::optional<WatchedView> watched_view(const DeathmatchPlay& play);

// Where the local fighter stands and looks: online the prediction, else its seat.
struct LocalPosition {
  glm::vec3 feet{0.0f};
  float yaw = 0.0f;
  bool operator==(const LocalPosition&) const = default;
};
std::optional<LocalPosition> local_position(const DeathmatchPlay& play);

// Follows the killer while the local fighter is down: alive clears the watch; down without a watch picks
// the killer; a watched fighter that is gone, hidden or dead marks the watch lost until the respawn.
void watch_upkeep(DeathmatchPlay& play);

// Drops the connection, the match, the brains and the hunt view: the value is left empty and inactive.
void leave(DeathmatchPlay& play);

}  // namespace deathmatch_play
