#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <glm/vec3.hpp>

#include "client/play/tick.h"

// What changed between two snapshots of a duel or two-against-two room, and the cues, effects, statistics
// and kill entries those changes make; the room's and the spectator's steps hear them.
namespace play {

// The values of the previous snapshot that the changes of a new one are measured against.
struct Remembered {
  std::array<std::uint64_t, 2> shots{}, hits_taken{}, knife_hits{}, blast_hits{}, knives{};
  std::array<std::uint16_t, 2> health{};
  std::array<std::uint8_t, 2> scope{}, drone_hits{}, scores{};
  std::array<glm::vec3, 2> feet{};
  std::array<bool, 2> drone_active{}, netted{};
  std::array<std::uint64_t, 2> action_serials{};
  std::uint64_t newest_blast = 0;
  bool any_blast = false;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> newest_knife_mark;  // owner, serial
  simulation::MatchPhase phase = simulation::MatchPhase::Warmup;
};

Remembered remember(const simulation::Simulation& s);

// A fighter's new shot since the previous snapshot: where it flew from and to, and whether it struck the
// rival's body. Indexed by fighter; none for a fighter that fired nothing new.
struct SeenShot {
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  bool hit = false;
};
using SeenShots = std::array<std::optional<SeenShot>, 2>;

// A spectator hears every fighter as a remote one and takes no hit confirmations, hurt flashes or credits.
inline bool spectating(const TickContext& c) { return c.controls.watch() != nullptr; }

// The cues, effects, statistics and kill entries of what changed since `old` (its shots `shots`, the
// fighters a blast killed `blasted`); `unshown_local_shots` local shots were not yet heard as predicted.
void snapshot_changes(TickContext& c, const Remembered& old, const SeenShots& shots, const std::array<bool, 2>& blasted,
                      std::uint32_t unshown_local_shots);

// The footsteps of the fighters the snapshots move.
void online_footsteps(TickContext& c);

}  // namespace play
