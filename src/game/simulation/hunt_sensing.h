#pragma once

// What a house hunter may know of the hunt: its memory of the human hunters it has noticed, whether two
// bots feud in this half minute, where on a monster a shot can land, where a target's aim point is and
// which threat is nearest. Pure queries over the hunt and the arena; the bot driver keeps the memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "game/simulation/hunt.h"

namespace simulation::hunt {

inline constexpr std::size_t SIGHTING_SEATS = 8;
inline constexpr float SIGHT_DISTANCE = 110.0f;
inline constexpr float VIEW_HALF_ANGLE = 1.2f;
inline constexpr float CLOSE_FIRE_RANGE = 35.0f;
inline constexpr float FIRE_RANGE = 120.0f;
inline constexpr float POSE_MARGIN = 5.0f;  // a monster's root this much past the range is not posed
inline constexpr std::uint64_t REMEMBER_TICKS = 864;  // 6 s
inline constexpr std::uint64_t QUARREL_WINDOW = 4320;  // 30 s
inline constexpr float LOCKED_AWARENESS = 2.0f;

enum class SightState : std::uint8_t { None, Tracking, Locked };

// A bot's memory of one seat.
struct Sighting {
  std::uint64_t updated = 0;
  std::uint64_t seen = 0;
  float awareness = 0.0f;  // seconds, 0..2
  glm::vec3 position{0.0f};  // the chest when last seen
  bool was_visible = false;
  SightState state = SightState::None;

  bool operator==(const Sighting&) const = default;
};
using Sightings = std::array<Sighting, SIGHTING_SEATS>;

// The hunt step's view of the seats for one bot, by seat.
struct BotSeatView {
  std::array<bool, SIGHTING_SEATS> human{};
  std::array<bool, SIGHTING_SEATS> grace{};
  std::array<std::uint8_t, SIGHTING_SEATS> chasers{};  // bots whose target is the hunter in that seat
};

struct SensedHunter {
  std::size_t seat = 0;
  float distance = 0.0f;
  bool remembered = false;
  bool operator==(const SensedHunter&) const = default;
};

struct AimPoint {
  std::uint8_t zone = 0;
  glm::vec3 point{0.0f};
};

struct MonsterLine {
  std::uint8_t zone = 0;
  float distance = 0.0f;
};

// A uniform number in [0, 1) from a 64-bit seed (the output mix of SplitMix64, its top 24 bits).
float mix_unit(std::uint64_t seed);
// The seed of one random use: its inputs each times an odd constant of that use, plus the use's offset.
// `draw` picks further numbers of the same seed (the second, third ... uniform of one use).
std::uint64_t use_seed(std::uint64_t use, std::initializer_list<std::uint64_t> inputs);
float draw(std::uint64_t seed, std::uint64_t index);

// The random uses of the bots; each has its own constants.
namespace uses {
inline constexpr std::uint64_t QUARREL = 1;
inline constexpr std::uint64_t SHOT_SIDESTEP = 2;
inline constexpr std::uint64_t SIDESTEP_SIDE = 3;
inline constexpr std::uint64_t STUCK_SIDE = 4;
inline constexpr std::uint64_t SKILL = 5;
inline constexpr std::uint64_t THRESHOLD = 6;
inline constexpr std::uint64_t AIM_NOISE = 7;
inline constexpr std::uint64_t WANDER = 8;
inline constexpr std::uint64_t WALK_SIDE = 9;
}  // namespace uses

// Wraps into [-pi, pi).
float wrap(float radians);
// The point lies within 1.2 rad of the hunter's yaw on the ground plane (height does not count).
bool in_view(const Fighter& hunter, glm::vec3 point);
// Nothing blocks the line (a line under 0.1 mm is clear).
bool clear_line(const world::Arena& arena, glm::vec3 from, glm::vec3 to);
// A locked sighting seen at most 6 s ago.
bool remembered(const Sighting& sighting, std::uint64_t now);

// The pair feuds in this 30 s window: the same answer for both seats of a pair.
bool bots_quarrel(std::size_t a, float aggression, std::size_t b, std::uint64_t tick);

std::optional<SensedHunter> sense_hunter(std::size_t observer, const Sightings& sightings,
                                         std::optional<std::size_t> hunter_target, float aggression,
                                         const DeathmatchSim& dm, const world::Arena& arena, const BotSeatView& view,
                                         std::size_t target, std::uint64_t tick, bool early);

// The weak spot ("lure" or "crop") when a clear line reaches it, else the body; none when neither.
std::optional<AimPoint> aim_point(const Monster& monster, glm::vec3 eye, const world::Arena& arena);
std::optional<MonsterLine> line_to_monster(std::span<const HuntMonster> monsters, const world::Arena& arena,
                                           const Fighter& shooter, std::size_t index, bool close);
std::optional<glm::vec3> target_point(bool has_zone, std::uint8_t zone, const HuntSim& hunt, bool monster,
                                      std::size_t index);
std::optional<glm::vec3> nearest_threat(std::size_t observer, const Sightings& sightings, const HuntSim& hunt,
                                        const world::Arena& arena);

}  // namespace simulation::hunt
