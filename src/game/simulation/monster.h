#pragma once

// The hunt's giant monsters: each kind's read-only model (clips, hit zones and the motion table of
// posed capsules), a monster's simulated body stepped once per tick, and its posed hit zones. The
// simulation never evaluates bones: the capsules stored per clip frame are all it needs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/simulation/contract.h"

namespace world {
struct Arena;
}

namespace simulation::monster {

using world::Arena;

using ClipEvent = RawEvent;

struct MonsterClip {
  std::string name;
  std::vector<ClipEvent> events;
  float seconds = 0;
  float speed = 0;  // metres per second along the monster's forward while it plays
  bool looping = false;
};

struct HitZone {
  std::string name;
  float radius = 0;
};

// One capsule of one frame, centimetres in the root frame: start x, y, z, end x, y, z.
using Sample = std::array<std::int16_t, 6>;

struct ClipMotion {
  std::uint16_t frames = 0;
  std::vector<Sample> samples;  // frame-major: frame f, zone z at f * zone count + z
};

struct MonsterModel {
  std::vector<MonsterClip> clips;
  std::vector<HitZone> zones;
  std::vector<ClipMotion> motion;  // one per clip, same order

  std::optional<std::size_t> clip_index(std::string_view name) const;  // first match
  std::optional<std::size_t> zone_index(std::string_view name) const;
};

inline constexpr int FRAMES_PER_SECOND = 30;

// Builds a kind's model from its contract and motion table, or ends the program with a message that
// begins with the kind's slug. A looping clip needs at least two frames (its sampling wraps on the
// frame count minus one), so one that has fewer is refused here.
MonsterModel load_motion(MonsterKind kind, std::string_view contract, std::span<const std::uint8_t> blob);

// The frames a clip of `seconds` needs: round(seconds x 30) + 1, negative and NaN products as 0.
std::uint16_t expected_frames(float seconds);

// The kind's shipped model, built from the embedded data on first use (safe against racing first uses).
const MonsterModel& model(MonsterKind kind);

struct Dive {
  glm::vec3 from{};
  glm::vec3 to{};
};

struct MonsterEvent {
  std::string name;
  glm::vec3 point{};
  float radius = 0;
};

struct ZoneCapsule {
  glm::vec3 start{};
  glm::vec3 end{};
  float radius = 0;
  std::uint8_t zone = 0;
};

inline constexpr float STAGGER_SECONDS = 4.0f;
inline constexpr float CLIMB_RATE = 4.0f;         // metres per second of altitude change
inline constexpr float EDGE_MARGIN = 10.0f;       // metres a monster stays inside the arena's edge
inline constexpr float LANDED_ALTITUDE = 0.95f;   // a dead flyer's body above the ground

struct Monster {
  std::size_t clip = 0;
  std::optional<Dive> dive;
  glm::vec3 position{};
  float yaw = 0;  // kept in [-pi, pi): a room runs for days and an unbounded yaw loses its turning
  float time = 0;
  float hp = 0;
  float heading = 0;
  float altitude = 0;
  float dead_for = 0;
  float stagger = 0;
  float death_altitude = 0;
  MonsterKind kind = MonsterKind::Strider;

  // A fresh monster in its resting clip with the kind's starting health and altitude.
  static Monster spawn(MonsterKind kind, glm::vec3 position, float yaw);

  void play(std::size_t clip_index);
  std::vector<MonsterEvent> advance(const Arena& arena, float dt);
  bool take_damage(float amount);  // true when this damage killed it
  bool flinch();
  bool start_dive(glm::vec3 target);
  glm::vec3 event_point(std::size_t clip_index, std::size_t event_index) const;
  bool is_dead() const;
  void settle(const Arena& arena);

  // The posed hit zones, one capsule per zone entry in the model's order, in world space.
  std::vector<ZoneCapsule> capsules() const;
  // The same pose written into a kept list (no allocation once it has the room).
  void capsules_into(std::vector<ZoneCapsule>& out) const;
  // The posed capsule of one zone; none past the model's zones.
  std::optional<ZoneCapsule> capsule(std::size_t zone) const;
};

// Wraps an angle into [-pi, pi).
float wrap_angle(float radians);

// The kind's health at spawn (the full bar).
float full_health(MonsterKind kind);

// The middle of the first capsule of the first "head" zone.
glm::vec3 head_point(const Monster& monster);

// Damage multiplier of a zone name on a kind; 1.0 for names the kind does not list.
float zone_multiplier(MonsterKind kind, std::string_view zone);

// The resting clip ("idle" or "hover") and the death clip of a kind's model.
std::size_t resting_clip(MonsterKind kind);
std::size_t death_clip(MonsterKind kind);

}  // namespace simulation::monster
