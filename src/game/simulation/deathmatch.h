#pragma once

// The deathmatch: a free-for-all of up to 32 rifles on one map. The room server steps it headless, the
// hunt room embeds it for its hunters (adding creature hit volumes as extra targets), and the online
// client keeps a copy from the room's snapshots and predicts its own player with `step_local_player`.
// Everything here is a pure function of the state, the arena and the inputs.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/simulation/body.h"
#include "game/simulation/simulation.h"
#include "game/simulation/weapon.h"

namespace world {
struct Arena;
}

namespace simulation::deathmatch {

inline constexpr std::size_t MAX_PLAYERS = 32;
inline constexpr float WARMUP_SECONDS = 5.0f;
inline constexpr float MATCH_SECONDS = 600.0f;
inline constexpr std::uint16_t FRAGS_TO_WIN = 20;
inline constexpr float RESPAWN_SECONDS = 3.0f;
inline constexpr float SPAWN_PROTECTION_SECONDS = 1.0f;
inline constexpr float RIFLE_RANGE = 150.0f;
inline constexpr float PASS_THROUGH_FACTOR = 0.9f;
inline constexpr float KNIFE_GRAVITY = 5.0f;
inline constexpr float KNIFE_LIFE = 1.1f;
inline constexpr std::size_t KNIFE_MARKS_KEPT = 8;

// The maps with a fixed deathmatch start table.
inline constexpr std::array<MapId, 2> MAPS_WITH_FIXED_STARTS = {MapId::Breakwater, MapId::GrandCourtyard};

// The map a deathmatch is played on when `map` is asked for: the map itself when it has fixed starts,
// otherwise grand_courtyard.
constexpr MapId deathmatch_map(MapId map) {
  return std::ranges::find(MAPS_WITH_FIXED_STARTS, map) != MAPS_WITH_FIXED_STARTS.end() ? map : MapId::GrandCourtyard;
}

// One view of every slot: the pose of a taken slot, none for an empty one.
using PoseList = std::vector<std::optional<RewoundPose>>;

struct DeathmatchPlayer {
  std::optional<std::size_t> killed_by;  // the last killer; none when there was none
  std::optional<PoseList> seen_poses;    // this tick only: the others as the shooter's client showed them
  Fighter fighter;
  std::uint64_t last_kill_tick = 0;
  float respawn_timer = 0.0f;
  float spawn_protection = 0.0f;
  float fire_hold = 0.0f;
  std::uint16_t kills = 0;
  std::uint16_t deaths = 0;
  std::uint16_t shots_fired = 0;
  std::uint16_t hits = 0;
  std::uint16_t headshots = 0;
  std::uint16_t streak = 0;
  std::uint16_t best_streak = 0;

  bool operator==(const DeathmatchPlayer&) const = default;
};

struct Frag {
  std::uint64_t killer = 0;
  std::uint64_t victim = 0;
  bool headshot = false;
  bool knife = false;
  bool operator==(const Frag&) const = default;
};

struct HitNotice {
  std::uint64_t attacker = 0;
  std::uint64_t victim = 0;
  glm::vec3 attacker_point{0.0f};  // the shot origin, or the thrower's eye
  bool headshot = false;
  bool knife = false;
  bool operator==(const HitNotice&) const = default;
};

// An extra hit volume of an embedding mode (the hunt's creatures).
struct HitCapsule {
  Capsule capsule;
  std::uint8_t part = 0;
};
struct HitTarget {
  std::vector<HitCapsule> capsules;
  std::uint16_t id = 0;
};

struct TargetHit {
  std::uint64_t attacker = 0;
  std::uint64_t passes = 0;  // pass-through boxes crossed before the strike; 0 for a knife
  glm::vec3 impact{0.0f};
  glm::vec3 attacker_point{0.0f};
  std::uint16_t target = 0;
  std::uint8_t part = 0;
  std::uint8_t weapon = 0;  // 0 rifle, 1 knife
  bool operator==(const TargetHit&) const = default;
};

struct DeathmatchSim {
  std::vector<std::optional<DeathmatchPlayer>> players;  // the index is the slot; ends with a taken slot
  std::vector<SimEvent> events;                           // of the current step
  std::vector<Frag> frags;                                // of the current step
  std::vector<HitNotice> hit_notices;                     // of the current step
  std::vector<Knife> knives;                              // in flight; `owner` is the thrower's slot
  std::vector<KnifeMark> knife_marks;                     // the newest KNIFE_MARKS_KEPT
  std::vector<HitTarget> targets;                         // filled only by an embedding mode
  std::vector<TargetHit> target_hits;                     // of the current step
  std::vector<glm::vec3> starts;
  std::vector<glm::vec3> spare;  // carried for an embedding mode; the deathmatch neither fills nor reads it
  std::uint64_t tick = 0;
  float countdown = WARMUP_SECONDS;  // of the warm-up while Warmup, of the match while Active
  float elapsed = 0.0f;
  float respawn_delay = RESPAWN_SECONDS;
  bool fixed_clock = false;  // elapsed follows the tick and the match never ends by itself
  MatchPhase phase = MatchPhase::Warmup;
  MapId map = MapId::GrandCourtyard;

  // A match in the warm-up with the map's deathmatch starts (none on maps without a table).
  static DeathmatchSim create(MapId map);
  // A match that is Active at once, with its own starts and respawn delay, that never ends by itself.
  static DeathmatchSim with_starts(MapId map, std::vector<glm::vec3> starts, float respawn_delay);

  // Seats a new player in the first empty slot (or a new one) and spawns it; none when the map has no
  // starts or 32 slots are taken.
  std::optional<std::size_t> join(const world::Arena& arena);
  void remove(std::size_t slot);
  void set_seen_poses(std::size_t slot, PoseList poses);
  PoseList poses() const;
  // One tick. A slot past the end of `inputs` uses the default input (its own view, no buttons).
  void step(const world::Arena& arena, std::span<const FighterInput> inputs, float dt);
  // Damage without an attacker (for the embedding modes); true when it killed.
  bool damage(std::size_t slot, float amount);
  // The scoreboard order: more kills, fewer deaths, the earlier last kill, the lower slot.
  std::vector<std::size_t> standings() const;
  std::optional<std::size_t> winner() const;
  std::size_t player_count() const;
  // A new match with the same players, in the warm-up.
  void restart(const world::Arena& arena);

  bool taken(std::size_t slot) const { return slot < players.size() && players[slot].has_value(); }
  // The slot's player; a slot that is not taken is a broken invariant.
  DeathmatchPlayer& player(std::size_t slot);
  const DeathmatchPlayer& player(std::size_t slot) const;
};

// Damage with an attacker: hurts, records the notice, and on a kill the frag and the scores.
void apply_hit(DeathmatchSim& sim, std::size_t attacker, std::size_t victim, std::uint16_t damage, bool headshot,
               glm::vec3 attacker_point, bool knife);

// Chooses the start for `slot` (few watchers, then far from the nearest rival) and resets its fighter there.
void pick_spawn(DeathmatchSim& sim, const world::Arena& arena, std::size_t slot);
// The view yaw at a start: toward the map's centre, turned in 5-degree steps until a 4 m look is clear.
float spawn_facing(const world::Arena& arena, glm::vec3 start);

// The client's own player for one tick: the server's weapon rules, the shot it would fire (to trace and
// show), and its own knives kept flying. Hits, damage and frags come only from the room.
std::optional<ShotRay> step_local_player(Fighter& fighter, std::size_t slot, const FighterInput& input,
                                         const world::Arena& arena, MatchPhase phase, std::uint64_t tick, float dt,
                                         std::vector<Knife>& knives, std::vector<SimEvent>& events);
// One tick of a knife of the client's own list; false when it met the arena or left the play space.
bool advance_throw(Knife& knife, const world::Arena& arena, float dt);

}  // namespace simulation::deathmatch
