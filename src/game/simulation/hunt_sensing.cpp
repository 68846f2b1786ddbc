/*
 * Answers a bot's questions about what it can perceive and shoot at, by reading the hunt and the
 * arena without changing either. The chest, eye and capsule points feed one line-of-sight test,
 * and the caller's sightings and seat view then decide which human hunters count. Monster shots go
 * from range check to aim point to exact distance. Random choices are hashed from their inputs
 * instead of drawn from a stored generator, so the same inputs repeat the same answer in whatever
 * order the queries run.
 */
#include "game/simulation/hunt_sensing.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/world/arena.h"

namespace simulation::hunt {

namespace {

using monster::MonsterModel;
using monster::ZoneCapsule;

// SplitMix64's step between states. It is odd, so its multiples by different indices stay distinct
// modulo 2^64.
constexpr std::uint64_t GAMMA = 0x9E3779B97F4A7C15ull;

std::uint64_t splitmix_output(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z;
}

bool live(const DeathmatchSim& dm, std::size_t slot) { return dm.taken(slot) && dm.player(slot).fighter.health > 0; }

std::optional<glm::vec3> zone_middle(const Monster& monster, std::uint8_t zone) {
  const std::optional<ZoneCapsule> c = monster.capsule(zone);
  if (!c) return std::nullopt;
  return (c->start + c->end) * 0.5f;
}

}  // namespace

float mix_unit(std::uint64_t seed) {
  // The shift leaves 24 bits, which a float holds exactly, so dividing by 2^24 cannot round up to
  // 1.0.
  return static_cast<float>(splitmix_output(seed) >> 40) / 16777216.0f;
}

std::uint64_t use_seed(std::uint64_t use, std::initializer_list<std::uint64_t> inputs) {
  std::uint64_t seed = splitmix_output(use * GAMMA);  // the use's offset
  std::uint64_t i = 0;
  for (const std::uint64_t input : inputs) {
    // The constant depends on the input's position, so swapping two inputs changes the seed.
    // Forcing it odd makes the multiplication reversible modulo 2^64: changing one input alone
    // always changes the seed.
    const std::uint64_t odd = splitmix_output(use * 0x100 + ++i) | 1u;
    seed += input * odd;
  }
  return seed;
}

// Index 0 gives the same number as mix_unit(seed), so further numbers start at index 1.
float draw(std::uint64_t seed, std::uint64_t index) { return mix_unit(seed + index * GAMMA); }

float wrap(float radians) { return monster::wrap_angle(radians); }

bool in_view(const Fighter& hunter, glm::vec3 point) {
  const glm::vec3 eye = eye_point(hunter);
  // Yaw 0 looks along -z and positive yaw turns towards -x, hence both negations.
  const float bearing = std::atan2(-(point.x - eye.x), -(point.z - eye.z));
  // The difference must be wrapped: bearing 3.1 against yaw -3.1 is 6.2 raw, but only about 0.08
  // rad apart.
  return std::fabs(wrap(bearing - hunter.yaw)) <= VIEW_HALF_ANGLE;
}

bool clear_line(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  const float length = glm::length(d);
  // Also keeps the division below from dividing by zero when both points coincide.
  if (length < 0.0001f) return true;
  return !arena.ray_blocked(from, d / length, length);
}

bool remembered(const Sighting& sighting, std::uint64_t now) {
  // The order test must precede the subtraction, which is unsigned and would wrap for a sighting
  // later than now.
  return sighting.state == SightState::Locked && now >= sighting.seen && now - sighting.seen <= REMEMBER_TICKS;
}

bool bots_quarrel(std::size_t a, float aggression, std::size_t b, std::uint64_t tick) {
  // Ordering the seats gives both sides the same key: 2 and 5 make 37 either way. The factor 16
  // keeps keys unique for seats below 16.
  const std::uint64_t pair = 16 * std::min(a, b) + std::max(a, b);
  // The draw holds for a whole window and is compared with the aggression passed in; 0 never
  // quarrels and 1 always does.
  return aggression > mix_unit(use_seed(uses::QUARREL, {pair, tick / QUARREL_WINDOW}));
}

std::optional<SensedHunter> sense_hunter(std::size_t observer, const Sightings& sightings,
                                         std::optional<std::size_t> hunter_target, float aggression,
                                         const DeathmatchSim& dm, const world::Arena& arena, const BotSeatView& view,
                                         std::size_t target, std::uint64_t tick, bool early) {
  if (target == observer || !live(dm, target) || !dm.taken(observer)) return std::nullopt;
  const Fighter& me = dm.player(observer).fighter;
  const glm::vec3 eye = eye_point(me);
  const glm::vec3 chest = chest_point(dm.player(target).fighter);
  const float d = glm::distance(chest, eye);
  const bool visible = d <= SIGHT_DISTANCE && clear_line(arena, eye, chest) && in_view(me, chest);
  // The bound is tested first because the view and sighting arrays have only SIGHTING_SEATS
  // entries.
  if (target >= SIGHTING_SEATS || !view.human[target]) {
    if (!early && visible) return SensedHunter{target, d, false};
    return std::nullopt;
  }
  if (view.grace[target] && !early) {
    if (visible && bots_quarrel(observer, aggression, target, tick)) return SensedHunter{target, d, false};
    return std::nullopt;
  }
  const Sighting& s = sightings[target];
  // Being visible is not enough here: the sighting must already be locked and recent.
  if (!remembered(s, tick)) return std::nullopt;
  // At most two bots gather on one hunter, but a bot already chasing this seat is exempt, or it
  // would drop its own target.
  if (hunter_target != target && view.chasers[target] >= 2) return std::nullopt;
  if (early) {
    if (visible && d <= CLOSE_FIRE_RANGE) return SensedHunter{target, d, false};
    return std::nullopt;
  }
  // Out of sight, the distance runs to the last seen chest, not to where the hunter really is.
  const glm::vec3 point = visible ? chest : s.position;
  return SensedHunter{target, glm::distance(point, eye), !visible};
}

std::optional<AimPoint> aim_point(const Monster& monster, glm::vec3 eye, const world::Arena& arena) {
  const MonsterModel& m = monster::model(monster.kind);
  std::optional<std::size_t> weak;
  // The first matching zone in model order wins.
  for (std::size_t z = 0; z < m.zones.size() && !weak; ++z) {
    if (m.zones[z].name == "lure" || m.zones[z].name == "crop") weak = z;
  }
  const std::optional<std::size_t> body = m.zone_index("body");
  if (!weak && !body) return std::nullopt;
  auto accepted = [&](std::optional<std::size_t> zone) -> std::optional<AimPoint> {
    if (!zone) return std::nullopt;
    const std::optional<ZoneCapsule> c = monster.capsule(*zone);
    if (!c) return std::nullopt;
    const glm::vec3 point = (c->start + c->end) * 0.5f;
    if (!clear_line(arena, eye, point)) return std::nullopt;
    return AimPoint{static_cast<std::uint8_t>(*zone), point};
  };
  if (auto a = accepted(weak)) return a;
  return accepted(body);
}

std::optional<MonsterLine> line_to_monster(std::span<const HuntMonster> monsters, const world::Arena& arena,
                                           const Fighter& shooter, std::size_t index, bool close) {
  if (index >= monsters.size() || !(monsters[index].body.hp > 0)) return std::nullopt;
  const float range = close ? CLOSE_FIRE_RANGE : FIRE_RANGE;
  const glm::vec3 eye = eye_point(shooter);
  // A cheap test on the root before any capsule is posed. With close set the limit is 40 m, and
  // the exact 35 m test follows on the aim point.
  if (glm::distance(monsters[index].body.position, eye) > range + POSE_MARGIN) return std::nullopt;
  const auto a = aim_point(monsters[index].body, eye, arena);
  if (!a) return std::nullopt;
  const float d = glm::distance(a->point, eye);
  // A clear weak spot beyond the range ends the query; the body is not tried in its place.
  if (d > range) return std::nullopt;
  return MonsterLine{a->zone, d};
}

// The flag decides whether index means a monster or a seat. No line of sight is tested.
std::optional<glm::vec3> target_point(bool has_zone, std::uint8_t zone, const HuntSim& hunt, bool monster,
                                      std::size_t index) {
  if (monster) {
    if (index >= hunt.monsters.size() || !(hunt.monsters[index].body.hp > 0) || !has_zone) return std::nullopt;
    return zone_middle(hunt.monsters[index].body, zone);
  }
  if (!live(hunt.dm, index)) return std::nullopt;
  return chest_point(hunt.dm.player(index).fighter);
}

std::optional<glm::vec3> nearest_threat(std::size_t observer, const Sightings& sightings, const HuntSim& hunt,
                                        const world::Arena& arena) {
  if (!hunt.dm.taken(observer)) return std::nullopt;
  const Fighter& me = hunt.dm.player(observer).fighter;
  const glm::vec3 eye = eye_point(me);
  const std::uint64_t now = hunt.dm.tick;
  std::optional<glm::vec3> best;
  float best_distance = FIRE_RANGE;
  auto offer = [&](glm::vec3 point) {
    const float d = glm::distance(point, eye);
    if (d > FIRE_RANGE) return;
    // Ties keep the earlier offer, so seats win over monsters and lower seats over higher ones.
    if (!best || d < best_distance) {
      best = point;
      best_distance = d;
    }
  };
  for (std::size_t s = 0; s < hunt.dm.players.size(); ++s) {
    if (s == observer || !live(hunt.dm, s)) continue;
    const glm::vec3 chest = chest_point(hunt.dm.player(s).fighter);
    if (in_view(me, chest) && clear_line(arena, eye, chest)) {
      offer(chest);
    } else if (s < SIGHTING_SEATS && remembered(sightings[s], now)) {
      offer(sightings[s].position);
    }
  }
  for (const HuntMonster& m : hunt.monsters) {
    // Monsters need a clear line to their root but no view test, so one behind the observer counts
    // too.
    if (m.body.hp > 0 && clear_line(arena, eye, m.body.position)) offer(m.body.position);
  }
  return best;
}

}  // namespace simulation::hunt
