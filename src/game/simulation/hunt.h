#pragma once

// One hunt on lantern_wilds: the hunters' fighters (a deathmatch with monster targets), the giant
// monsters with their scripted decisions, the piles of tags on the ground, each seat's carried and
// banked tags, the dens and the extract pad. The room owns one and steps it 144 times a second.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "game/simulation/deathmatch.h"
#include "game/simulation/monster.h"

namespace simulation::hunt {

using monster::Monster;
using deathmatch::DeathmatchSim;
using deathmatch::TargetHit;

enum class MonsterAction : std::uint8_t { Idle, Walk, Charge, Call, StompL, StompR, Strike, Hover, Fly, Glide, Dive, Screech };
inline constexpr std::array<std::string_view, 12> ACTION_NAMES = {"idle",  "walk", "charge", "call",  "stomp_l", "stomp_r",
                                                                  "strike", "hover", "fly",   "glide", "dive",    "screech"};
inline std::string_view action_name(MonsterAction a) { return ACTION_NAMES[static_cast<std::size_t>(a)]; }

inline constexpr std::size_t MAX_HUNTERS = 8;
inline constexpr std::size_t MAX_TROPHIES = 64;
inline constexpr float HUNT_RESPAWN_SECONDS = 5.0f;
inline constexpr std::uint64_t MONSTER_RESPAWN_TICKS = 17280;  // 120 s
inline constexpr std::uint64_t TROPHY_LIFE_TICKS = 129600;     // 15 min
inline constexpr std::uint64_t LOOT_TICKS = 144;               // 1 s standing at a pile
inline constexpr std::uint64_t BANK_TICKS = 432;               // 3 s on the pad
inline constexpr float LOOT_REACH = 2.0f;
inline constexpr float PAD_RADIUS = 3.5f;
inline constexpr float MERGE_RADIUS = 4.0f;

struct HuntMonster {
  std::optional<std::size_t> target;
  std::optional<std::uint64_t> respawn_at;
  std::vector<float> threat = std::vector<float>(MAX_HUNTERS, 0.0f);
  std::vector<std::uint64_t> last_hit = std::vector<std::uint64_t>(MAX_HUNTERS, 0);
  std::vector<std::size_t> sensed;
  Monster body;
  std::uint64_t alert_until = 0;
  std::uint64_t call_ready_at = 0;
  std::uint64_t screech_ready_at = 0;
  std::uint64_t dive_ready_at = 0;
  std::size_t patrol_den = 0;
  std::uint32_t kills = 0;
  std::uint16_t id = 0;
};

struct Looting {
  std::uint32_t trophy = 0;
  std::uint64_t since = 0;
};

struct Hunter {
  std::optional<Looting> looting;
  std::optional<std::uint64_t> holding;  // since this tick on the pad with loot
  std::uint32_t banked = 0;
  glm::vec3 position{0.0f};
  std::uint16_t carried = 0;
  std::uint16_t monster_kills = 0;
};

struct Trophy {
  std::uint64_t stamp = 0;
  std::uint32_t id = 0;
  glm::vec3 position{0.0f};
  std::uint16_t value = 0;
};

enum class PickState : std::uint8_t { None, Action, ActionWithTarget };

// The decision service's latest accepted answer for one monster.
struct MonsterPick {
  PickState state = PickState::None;
  std::size_t target = 0;
  MonsterAction action = MonsterAction::Idle;
  std::uint64_t expires = 0;
};

namespace line {
struct MonsterKilledHunter {
  MonsterKind kind;
  std::size_t seat;
  bool operator==(const MonsterKilledHunter&) const = default;
};
struct HunterKilledMonster {
  MonsterKind kind;
  std::size_t seat;
  bool operator==(const HunterKilledMonster&) const = default;
};
struct Banked {
  std::uint16_t amount;
  std::size_t seat;
  bool operator==(const Banked&) const = default;
};
}  // namespace line
using HuntLine = std::variant<line::MonsterKilledHunter, line::HunterKilledMonster, line::Banked>;

struct HuntSim {
  DeathmatchSim dm;
  std::vector<HuntMonster> monsters;
  std::vector<Trophy> trophies;
  std::vector<Hunter> hunters;
  std::vector<glm::vec3> dens;
  std::vector<HuntLine> feed;  // of the current tick
  std::vector<MonsterPick> picks;  // parallel to monsters
  std::vector<monster::ZoneCapsule> capsules;  // the step's scratch list of posed capsules
  glm::vec3 pad{0.0f};
  std::uint32_t next_trophy_id = 1;
  std::uint16_t next_monster_id = 1;

  // The staged layout: one fighter start by the pad, the Strider 55 m ahead, the Matriarch 45 m ahead and
  // 20 m aside (no dive before 5 s), a pile of 3 at the start.
  static HuntSim staged(const world::Arena& arena);
  // The room's own layout: the ring of fighter starts, the Strider on den 0 and the Matriarch on den 3.
  static HuntSim unstaged(const world::Arena& arena);
};

// An empty hunt on lantern_wilds with the given fighter starts (the deathmatch adapted for the hunt).
HuntSim empty_hunt(std::vector<glm::vec3> starts);

void spawn_monster_at_den(HuntSim& hunt, const world::Arena& arena, MonsterKind kind, std::size_t den);
void spawn_monster_facing(HuntSim& hunt, const world::Arena& arena, MonsterKind kind, glm::vec3 position, float look_x,
                          float look_z);
std::optional<std::size_t> add_hunter(HuntSim& hunt, const world::Arena& arena);
void remove_hunter(HuntSim& hunt, std::size_t seat);
void drop_trophy(HuntSim& hunt, glm::vec3 position, std::uint16_t value);
std::vector<std::size_t> live_seats(const DeathmatchSim& dm);

struct EventSpot {
  glm::vec3 point{0.0f};
  float radius = 0;
};
// Where the named event of the named clip would land if the clip started now.
std::optional<EventSpot> event_point(const Monster& body, std::string_view clip, std::string_view event);

// What the monster may start now against the target (counted only when it is a live seat).
std::vector<MonsterAction> legal_actions(const HuntSim& hunt, std::size_t monster, bool has_target, std::size_t target);
std::size_t nearest_seat(std::span<const std::size_t> seats, glm::vec3 point, const DeathmatchSim& dm);

// Damage of one hit on a monster: 40 for a knife, 115 x 0.9^passes (nearest integer) for a shot, times
// the zone's multiplier.
float hit_damage(MonsterKind kind, const TargetHit& hit);

// Damage of a monster strike of `name` at `distance` from its point with radius `radius`; 0 for events
// that strike nothing.
std::uint16_t strike_damage(std::string_view name, float distance, float radius);

// The hunt's side of one tick, around the deathmatch step: monster targets, the fighters' step, hits on
// monsters, hunters' deaths, the monsters' phase, looting and banking, pile ageing and positions.
void step(HuntSim& hunt, const world::Arena& arena, std::span<const FighterInput> inputs);

// The monsters' phase of a tick at `now`: decisions, bodies and strikes, respawns.
void monster_phase(HuntSim& hunt, const world::Arena& arena, std::uint64_t now);

// A 64-bit hash of everything that decides the next tick (for determinism checks).
std::uint64_t state_hash(const HuntSim& hunt);

}  // namespace simulation::hunt
