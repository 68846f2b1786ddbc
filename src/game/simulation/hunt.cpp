/*
 * Runs a monster hunt on top of a deathmatch simulation. Each step offers the living monsters to
 * the deathmatch as hit targets, advances it, and turns its recorded hits into monster damage,
 * threat and trophies. The monsters then sense, choose an action, move and strike, after which
 * hunters loot piles and bank what they carry. `HuntSim` holds all of it: hunters are indexed by
 * seat, picks share their index with monsters, and hits find their monster by id. The order inside
 * `step` decides who can still act in a tick, so keep it.
 */
#include "game/simulation/hunt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

#include "game/maps/forest_ground.h"
#include "game/world/arena.h"

namespace simulation::hunt {
namespace {

using deathmatch::DeathmatchPlayer;
using deathmatch::HitTarget;

// Applied once per tick to a living monster: 0.9992686^144 is about 0.9, so 100 threat falls to
// about 90 in a second and 35 in ten.
constexpr float THREAT_DECAY = 0.9992686f;
constexpr float CALM_SENSE = 30.0f;
constexpr float ALERT_SENSE = 120.0f;
// Durations named in ticks count 144 to the second, so this is 10 s; the call cooldown is 20 s,
// and the alert and dive cooldown are 6 s each.
constexpr std::uint64_t HIT_MEMORY = 1440;
constexpr float SIGHT_RANGE = 90.0f;
constexpr std::uint64_t CALL_COOLDOWN = 2880;
constexpr std::uint64_t ALERT_TICKS = 864;
constexpr std::uint64_t DIVE_COOLDOWN = 864;
constexpr float PATROL_REACH = 8.0f;
constexpr float DEAD_BODY_SECONDS = 20.0f;
constexpr float TICK_SECONDS = 1.0f / 144.0f;
constexpr float PI = std::numbers::pi_v<float>;

// The sum is taken in 64 bits before it is narrowed, so a 16-bit counter at 65530 plus 10 stops at
// 65535 instead of wrapping to 4.
template <class T>
T saturating_add(T a, std::uint64_t b) {
  const std::uint64_t sum = std::uint64_t{a} + b;
  return sum > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : static_cast<T>(sum);
}

// Hands out the current value and skips 0 when the counter wraps, so a counter that starts nonzero
// never yields 0.
template <class T>
T take_id(T& counter) {
  const T value = counter;
  counter = static_cast<T>(counter + 1);
  if (counter == 0) counter = 1;
  return value;
}

float ground(const world::Arena& arena, float x, float z) { return arena.terrain_height(x, z); }

float dist2d(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Yaw 0 looks along -Z, hence from minus to: a target at (0, -10) seen from the origin gives
// atan2(0, 10) = 0.
float facing(glm::vec3 from, float to_x, float to_z) { return std::atan2(from.x - to_x, from.z - to_z); }

// The height in `position` is replaced by ground plus altitude. Each call takes a fresh id, so a
// respawned monster is not mistaken for the one it replaces.
HuntMonster create_monster(HuntSim& hunt, const world::Arena& arena, MonsterKind kind, glm::vec3 position,
                           float look_x, float look_z, std::size_t patrol_den) {
  HuntMonster m;
  m.body = Monster::spawn(kind, position, facing(position, look_x, look_z));
  m.body.position.y = ground(arena, position.x, position.z) + m.body.altitude;
  m.patrol_den = patrol_den;
  m.id = take_id(hunt.next_monster_id);
  return m;
}

// Monsters and picks must grow together, because `decide` and `respawn` use one index for both.
void append_monster(HuntSim& hunt, HuntMonster monster) {
  hunt.monsters.push_back(std::move(monster));
  hunt.picks.emplace_back();
}

bool live(const DeathmatchSim& dm, std::size_t seat) { return dm.taken(seat) && dm.player(seat).fighter.health != 0; }

// Grows the list on demand, so a returned reference holds only until a call with a higher seat
// makes it grow again.
Hunter& hunter_of(HuntSim& hunt, std::size_t seat) {
  if (hunt.hunters.size() <= seat) hunt.hunters.resize(seat + 1);
  return hunt.hunters[seat];
}

// A dead or leaving hunter leaves what it carried (a death adds one tag) where it stood.
void drop_carried(HuntSim& hunt, std::size_t seat, glm::vec3 where, std::uint64_t extra) {
  Hunter& h = hunter_of(hunt, seat);
  // A hunter who dies carrying 4 leaves a pile of 5, and one carrying nothing still leaves 1.
  drop_trophy(hunt, where, saturating_add(h.carried, extra));
  h.carried = 0;
  h.looting.reset();
  h.holding.reset();
}

// Age goes by stamp, then by lower id, so the choice does not depend on list order. Merging into a
// pile renews its stamp and so protects it here.
void remove_oldest_beyond_limit(std::vector<Trophy>& trophies) {
  while (trophies.size() > MAX_TROPHIES) {
    const auto oldest = std::min_element(trophies.begin(), trophies.end(), [](const Trophy& a, const Trophy& b) {
      return a.stamp != b.stamp ? a.stamp < b.stamp : a.id < b.id;
    });
    trophies.erase(oldest);
  }
}

// The smaller of the 3D distances from a point to a fighter's feet and chest.
float reach_distance(glm::vec3 point, const Fighter& f) {
  return std::min(glm::distance(point, f.feet), glm::distance(point, chest_point(f)));
}

// The legal actions as bits by action index: the step asks every tick and keeps no list.
using ActionSet = std::uint16_t;
// Action values must stay below 16 to fit the set.
constexpr ActionSet bit(MonsterAction a) { return static_cast<ActionSet>(1u << static_cast<unsigned>(a)); }
bool in_list(ActionSet set, MonsterAction a) { return (set & bit(a)) != 0; }
ActionSet legal_set(const HuntSim& hunt, std::size_t index, bool has_target, std::size_t target);

// The seats the monster senses now, written into `sensed` (its kept list: no allocation once it has room).
void sense(const HuntSim& hunt, const world::Arena& arena, const HuntMonster& m, std::uint64_t now,
           std::vector<std::size_t>& sensed) {
  // Tests run from cheap to costly: distance, then a remembered hit, then a ray from the head.
  // Seats are added in ascending order, which `choose_target` relies on for ties.
  sensed.clear();
  const float radius = now < m.alert_until ? ALERT_SENSE : CALM_SENSE;
  std::optional<glm::vec3> head;
  for (std::size_t s = 0; s < hunt.dm.players.size(); ++s) {
    if (!live(hunt.dm, s)) continue;
    const Fighter& f = hunt.dm.player(s).fighter;
    if (glm::distance(m.body.position, f.feet) <= radius) {
      sensed.push_back(s);
      continue;
    }
    // A stored 0 means never hit. The + 1 lets a hit count through its 1440th tick.
    if (s < m.last_hit.size() && m.last_hit[s] != 0 && now - m.last_hit[s] < HIT_MEMORY + 1) {
      sensed.push_back(s);
      continue;
    }
    if (!head) head = monster::head_point(m.body);
    const glm::vec3 to = chest_point(f) - *head;
    const float d = glm::length(to);
    // At almost zero distance the ray has no direction to divide out, so the seat counts as seen.
    if (d <= SIGHT_RANGE && (d < 0.0001f || !arena.ray_blocked(*head, to / d, d))) sensed.push_back(s);
  }
}

// The highest threat among the sensed seats wins, and the lower seat on a tie. With no threat on
// any of them the nearest is taken; threat from a seat that is not sensed has no effect.
std::optional<std::size_t> choose_target(const HuntMonster& m, const std::vector<std::size_t>& sensed,
                                         const DeathmatchSim& dm) {
  std::optional<std::size_t> best;
  for (const std::size_t s : sensed) {
    const float t = s < m.threat.size() ? m.threat[s] : 0.0f;
    // `best` is set only for a positive threat, which means the seat lies inside the threat list,
    // so the lookup through it stays in range.
    if (t > 0 && (!best || t > m.threat[*best])) best = s;
  }
  if (best || sensed.empty()) return best;
  return nearest_seat(sensed, m.body.position, dm);
}

// The fallback when no usable pick exists. A Strider prefers stomp, bite, charge, then walking;
// the other kind dives when it may and otherwise flies.
MonsterAction scripted(const HuntSim& hunt, std::size_t index, std::optional<std::size_t> target, std::uint64_t now) {
  const HuntMonster& m = hunt.monsters[index];
  const bool strider = m.body.kind == MonsterKind::Strider;
  if (!target) return strider ? MonsterAction::Walk : MonsterAction::Glide;
  const ActionSet legal = legal_set(hunt, index, true, *target);
  if (!strider) return in_list(legal, MonsterAction::Dive) ? MonsterAction::Dive : MonsterAction::Fly;
  if (in_list(legal, MonsterAction::StompR)) {
    // With both feet in reach the side alternates by tick: id 5 at tick 10 gives 15, odd, so
    // right; at tick 11 it gives 14, so left.
    return in_list(legal, MonsterAction::StompL) && ((m.id ^ now) % 2 == 0) ? MonsterAction::StompL : MonsterAction::StompR;
  }
  if (in_list(legal, MonsterAction::StompL)) return MonsterAction::StompL;
  if (in_list(legal, MonsterAction::Strike)) return MonsterAction::Strike;
  if (in_list(legal, MonsterAction::Charge)) return MonsterAction::Charge;
  return MonsterAction::Walk;
}

// One monster's turn to think: fade threat, sense, target, choose an action, set the heading, then
// start a clip. It moves nothing; `monster_phase` advances the body after all monsters have
// decided.
void decide(HuntSim& hunt, const world::Arena& arena, std::size_t index, std::uint64_t now) {
  HuntMonster& m = hunt.monsters[index];
  for (float& t : m.threat) t *= THREAT_DECAY;
  sense(hunt, arena, m, now, m.sensed);
  m.target = choose_target(m, m.sensed, hunt.dm);

  const std::optional<std::size_t> live_target =
      m.target && live(hunt.dm, *m.target) ? m.target : std::optional<std::size_t>{};
  std::optional<MonsterAction> action;
  std::optional<std::size_t> aim;
  MonsterPick& pick = hunt.picks[index];
  if (pick.state != PickState::None && now >= pick.expires) pick.state = PickState::None;
  // A pick holds until it expires. If it is illegal this tick the script steps in, but the pick
  // stays and may apply on a later tick. A pick whose own target has died is tested against the
  // sensed target instead.
  if (pick.state != PickState::None) {
    const bool pick_target_live = pick.state == PickState::ActionWithTarget && live(hunt.dm, pick.target);
    const std::optional<std::size_t> legality = pick_target_live ? std::optional<std::size_t>(pick.target) : live_target;
    if (in_list(legal_set(hunt, index, legality.has_value(), legality.value_or(0)), pick.action)) {
      action = pick.action;
      aim = legality;
    }
  }
  if (!action) {
    action = scripted(hunt, index, live_target, now);
    aim = live_target;
  }

  Monster& b = m.body;
  if (aim) {
    const glm::vec3 a = hunt.dm.player(*aim).fighter.feet;
    float h = facing(b.position, a.x, a.z);
    // Flying keeps its distance: under 25 it turns away, from 25 to 40 it circles, with the
    // direction set by whether the id is odd, and beyond that it closes in.
    if (*action == MonsterAction::Fly) {
      const float r = dist2d(b.position, a);
      if (r < 25.0f) {
        h += PI;
      } else if (r <= 40.0f) {
        h += m.id % 2 == 1 ? -PI / 2 : PI / 2;
      }
    }
    b.heading = h;
  } else if ((*action == MonsterAction::Walk || *action == MonsterAction::Charge || *action == MonsterAction::Fly ||
              *action == MonsterAction::Glide) &&
             !hunt.dens.empty()) {
    // Without a target it tours the dens, moving on to the next once within 8 of the current one.
    // The modulo keeps a stale den number in range.
    std::size_t w = m.patrol_den % hunt.dens.size();
    if (dist2d(b.position, hunt.dens[w]) < PATROL_REACH) w = (w + 1) % hunt.dens.size();
    m.patrol_den = w;
    b.heading = facing(b.position, hunt.dens[w].x, hunt.dens[w].z);
  }

  // A clip that does not loop plays to its end before another may start. The heading was already
  // updated above, so the monster can still turn its aim during an attack.
  if (!monster::model(b.kind).clips[b.clip].looping) return;
  const auto clip = monster::model(b.kind).clip_index(action_name(*action));
  if (!clip) return;
  switch (*action) {
    case MonsterAction::Call:
    case MonsterAction::Screech:
      // Both cries start their own cooldown, and both widen sensing from 30 to 120 for the alert
      // time.
      b.play(*clip);
      (*action == MonsterAction::Call ? m.call_ready_at : m.screech_ready_at) = now + CALL_COOLDOWN;
      m.alert_until = now + ALERT_TICKS;
      break;
    case MonsterAction::Dive:
      // The cooldown starts only if the dive did, so a refused dive can be tried again next tick.
      if (aim && b.start_dive(chest_point(hunt.dm.player(*aim).fighter))) m.dive_ready_at = now + DIVE_COOLDOWN;
      break;
    default:
      b.play(*clip);
  }
}

// Applies one animation event to every living hunter in reach. Events with other names do no harm,
// and one event can hit several hunters.
void strike(HuntSim& hunt, std::size_t index, const monster::MonsterEvent& e) {
  const bool bite = e.name == "bite";
  if (!bite && e.name != "collapse" && e.name != "impact" && e.name != "talons") return;
  for (std::size_t s = 0; s < hunt.dm.players.size(); ++s) {
    if (!live(hunt.dm, s)) continue;
    DeathmatchPlayer& p = hunt.dm.player(s);
    // A bite from above the feet measures ground distance only, so high jaws still reach a hunter
    // below. `legal_set` judges the bite by the same rule; change both together.
    const float distance = bite && e.point.y >= p.fighter.feet.y ? dist2d(e.point, p.fighter.feet)
                                                                  : reach_distance(e.point, p.fighter);
    const float reach = bite ? std::max(e.radius, 3.0f) : e.radius;
    if (distance > reach) continue;
    // Taken before the damage call, so the tags fall where the hunter stood when struck.
    const glm::vec3 where = p.fighter.feet;
    if (!hunt.dm.damage(s, strike_damage(e.name, distance, e.radius))) continue;
    HuntMonster& m = hunt.monsters[index];
    hunt.feed.push_back(line::MonsterKilledHunter{m.body.kind, s});
    m.kills = saturating_add(m.kills, 1);
    drop_carried(hunt, s, where, 1);
  }
}

// Picks the den whose nearest living hunter is farthest away: gaps of 40 and 90 choose the second.
// With no living hunter it is den 0, and with no dens the origin.
void respawn(HuntSim& hunt, const world::Arena& arena, std::size_t index) {
  const std::vector<std::size_t> seats = live_seats(hunt.dm);
  glm::vec3 den{0.0f};
  if (!hunt.dens.empty()) {
    std::size_t best = 0;
    float best_gap = -1;
    for (std::size_t d = 0; d < hunt.dens.size() && !seats.empty(); ++d) {
      float gap = std::numeric_limits<float>::max();
      for (const std::size_t s : seats) gap = std::min(gap, dist2d(hunt.dens[d], hunt.dm.player(s).fighter.feet));
      if (gap > best_gap) {
        best_gap = gap;
        best = d;
      }
    }
    den = hunt.dens[best];
  }
  hunt.monsters[index] = create_monster(hunt, arena, hunt.monsters[index].body.kind, den, 0, 0, 0);
  // The slot is reused, so a pick meant for the dead monster must not steer the new one.
  hunt.picks[index] = MonsterPick{};
}

void hits_on_monsters(HuntSim& hunt, std::uint64_t t) {
  for (const TargetHit& hit : hunt.dm.target_hits) {
    const auto found = std::find_if(hunt.monsters.begin(), hunt.monsters.end(),
                                    [&](const HuntMonster& m) { return m.id == hit.target; });
    // Several hits can land in one tick. Once one kills, the rest are skipped, so a kill is
    // counted and its trophies dropped once.
    if (found == hunt.monsters.end() || !(found->body.hp > 0)) continue;
    HuntMonster& m = *found;
    const float damage = hit_damage(m.body.kind, hit);
    const auto& zones = monster::model(m.body.kind).zones;
    const std::string_view zone = hit.part < zones.size() ? std::string_view(zones[hit.part].name) : std::string_view();
    const bool weak = zone == (m.body.kind == MonsterKind::Strider ? "lure" : "crop");
    const std::size_t shooter = static_cast<std::size_t>(std::min<std::uint64_t>(hit.attacker, 1u << 20));
    // Threat takes the whole damage of the hit, even beyond the health that was left.
    if (shooter < m.threat.size()) m.threat[shooter] += damage;
    if (shooter < m.last_hit.size()) m.last_hit[shooter] = t;
    if (weak) m.body.flinch();
    if (!m.body.take_damage(damage)) continue;
    Hunter& h = hunter_of(hunt, shooter);
    h.monster_kills = saturating_add(h.monster_kills, 1);
    hunt.feed.push_back(line::HunterKilledMonster{m.body.kind, shooter});
    const glm::vec3 body = m.body.position;
    // The pile lies on the ground even under a flyer.
    drop_trophy(hunt, {body.x, body.y - m.body.altitude, body.z},
                m.body.kind == MonsterKind::Strider ? std::uint16_t{15} : std::uint16_t{10});
    // The dead monster keeps its slot until `monster_phase` reaches this tick.
    m.respawn_at = t + MONSTER_RESPAWN_TICKS;
    m.target.reset();
  }
}

// Looting and banking each need an unbroken stay. Death, leaving reach or another pile becoming
// the nearest resets the looting clock; death, leaving the pad or carrying nothing resets the
// banking clock.
void loot_and_bank(HuntSim& hunt, std::size_t seat, std::uint64_t t) {
  Hunter& h = hunter_of(hunt, seat);
  if (!live(hunt.dm, seat)) {
    h.looting.reset();
    h.holding.reset();
    return;
  }
  const glm::vec3 p = hunt.dm.player(seat).fighter.feet;
  const Trophy* nearest = nullptr;
  float nearest_d = 0;
  // Every seat looks at every pile each tick: the squared ground distance turns away the far ones before the
  // exact distance is taken (the margin keeps every pile the exact test could accept).
  constexpr float FAR_SQUARED = LOOT_REACH * LOOT_REACH * 1.01f;
  for (const Trophy& tr : hunt.trophies) {
    if (std::abs(tr.position.y - p.y) > LOOT_REACH) continue;
    const float dx = tr.position.x - p.x, dz = tr.position.z - p.z;
    if (dx * dx + dz * dz > FAR_SQUARED) continue;
    const float d = dist2d(tr.position, p);
    if (d <= LOOT_REACH && (!nearest || d < nearest_d)) {
      nearest = &tr;
      nearest_d = d;
    }
  }
  if (!nearest) {
    h.looting.reset();
  } else if (h.looting && h.looting->trophy == nearest->id) {
    if (t - h.looting->since >= LOOT_TICKS) {
      h.carried = saturating_add(h.carried, nearest->value);
      // `nearest` points into this list, so its value is read before the erase and it must not be
      // used after it.
      hunt.trophies.erase(hunt.trophies.begin() + (nearest - hunt.trophies.data()));
      h.looting.reset();
    }
  } else {
    h.looting = Looting{nearest->id, t};
  }

  // Loot gained while waiting on the pad does not restart the clock and is banked with the rest.
  if (dist2d(p, hunt.pad) <= PAD_RADIUS && h.carried > 0) {
    if (!h.holding) {
      h.holding = t;
    } else if (t - *h.holding >= BANK_TICKS) {
      h.banked = saturating_add(h.banked, h.carried);
      hunt.feed.push_back(line::Banked{h.carried, seat});
      h.carried = 0;
      h.holding.reset();
    }
  } else {
    h.holding.reset();
  }
}

// Mixes each byte by xor and multiply, so the order of the values matters. Raw bytes are used, so
// two floats that differ in one bit give different input.
struct Hasher {
  std::uint64_t value = 1469598103934665603ull;
  template <class T>
  void add(const T& v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    for (unsigned char b : bytes) value = (value ^ b) * 1099511628211ull;
  }
  void add(glm::vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
};

}  // namespace

HuntSim empty_hunt(std::vector<glm::vec3> starts) {
  HuntSim hunt;
  hunt.dm = DeathmatchSim::with_starts(MapId::LanternWilds, std::move(starts), HUNT_RESPAWN_SECONDS);
  hunt.dm.countdown = deathmatch::MATCH_SECONDS;
  hunt.pad = maps::forest_start_point();
  hunt.dens = maps::forest_den_sites(MapId::LanternWilds);
  return hunt;
}

// A fixed scene with one start: both monsters face it, and a pile of 3 lies on it.
HuntSim HuntSim::staged(const world::Arena& arena) {
  const glm::vec3 s = maps::forest_start_pair();
  HuntSim hunt = empty_hunt({s});
  const float a = deathmatch::spawn_facing(arena, s);
  // Under the yaw rule of `facing` this vector points behind the view, so subtracting it below
  // places the monsters in front of the hunter.
  const glm::vec3 ahead(std::sin(a), 0, std::cos(a));
  const glm::vec3 side(std::cos(a), 0, -std::sin(a));
  spawn_monster_facing(hunt, arena, MonsterKind::Strider, s - 55.0f * ahead, s.x, s.z);
  spawn_monster_facing(hunt, arena, MonsterKind::Matriarch, s - 45.0f * ahead + 20.0f * side, s.x, s.z);
  // Holds the first dive back until tick 720, five seconds' worth of ticks.
  hunt.monsters.back().dive_ready_at = 720;
  drop_trophy(hunt, s, 3);
  return hunt;
}

HuntSim HuntSim::unstaged(const world::Arena& arena) {
  HuntSim hunt = empty_hunt(maps::forest_spawn_sites(MapId::LanternWilds));
  spawn_monster_at_den(hunt, arena, MonsterKind::Strider, 0);
  spawn_monster_at_den(hunt, arena, MonsterKind::Matriarch, 3);
  return hunt;
}

// A den number past the list means the origin. The patrol starts at the following den, since the
// monster already stands at this one.
void spawn_monster_at_den(HuntSim& hunt, const world::Arena& arena, MonsterKind kind, std::size_t den) {
  const glm::vec3 at = den < hunt.dens.size() ? hunt.dens[den] : glm::vec3(0.0f);
  const std::size_t patrol = hunt.dens.empty() ? 0 : (den + 1) % hunt.dens.size();
  append_monster(hunt, create_monster(hunt, arena, kind, at, 0, 0, patrol));
}

void spawn_monster_facing(HuntSim& hunt, const world::Arena& arena, MonsterKind kind, glm::vec3 position, float look_x,
                          float look_z) {
  append_monster(hunt, create_monster(hunt, arena, kind, position, look_x, look_z, 0));
}

std::optional<std::size_t> add_hunter(HuntSim& hunt, const world::Arena& arena) {
  if (hunt.dm.player_count() >= MAX_HUNTERS) return std::nullopt;
  const std::optional<std::size_t> seat = hunt.dm.join(arena);
  if (!seat) return std::nullopt;
  // Overwrites the whole record, so nothing from an earlier holder of the seat carries over.
  hunter_of(hunt, *seat) = Hunter{.position = hunt.dm.player(*seat).fighter.feet};
  return seat;
}

// Clears every trace of the seat: threat, remembered hits, targets and picks. Otherwise the next
// player to take it would inherit the monsters' anger.
void remove_hunter(HuntSim& hunt, std::size_t seat) {
  if (!hunt.dm.taken(seat)) return;
  Hunter& h = hunter_of(hunt, seat);
  // Uses the position last recorded while alive, which `step` refreshes at its end.
  if (h.carried > 0) drop_trophy(hunt, h.position, h.carried);
  h = Hunter{};
  for (HuntMonster& m : hunt.monsters) {
    if (seat < m.threat.size()) m.threat[seat] = 0;
    if (seat < m.last_hit.size()) m.last_hit[seat] = 0;
    if (m.target == seat) m.target.reset();
  }
  for (MonsterPick& pick : hunt.picks) {
    if (pick.state == PickState::ActionWithTarget && pick.target == seat) pick.state = PickState::None;
  }
  hunt.dm.remove(seat);
}

// Adds to the nearest pile within the merge radius, or makes a new one. A merged pile keeps its id
// and place, so a hunter already looting it loses no time, and its fresh stamp extends its life.
void drop_trophy(HuntSim& hunt, glm::vec3 position, std::uint16_t value) {
  Trophy* nearest = nullptr;
  float nearest_d = 0;
  for (Trophy& t : hunt.trophies) {
    const float d = glm::distance(t.position, position);
    if (d <= MERGE_RADIUS && (!nearest || d < nearest_d)) {
      nearest = &t;
      nearest_d = d;
    }
  }
  if (nearest) {
    nearest->value = saturating_add(nearest->value, value);
    nearest->stamp = hunt.dm.tick;
  } else {
    hunt.trophies.push_back({hunt.dm.tick, take_id(hunt.next_trophy_id), position, value});
  }
  remove_oldest_beyond_limit(hunt.trophies);
}

std::vector<std::size_t> live_seats(const DeathmatchSim& dm) {
  std::vector<std::size_t> seats;
  for (std::size_t s = 0; s < dm.players.size(); ++s) {
    if (live(dm, s)) seats.push_back(s);
  }
  return seats;
}

// Finds the spot and radius of a named event of a clip, so `legal_set` can test an attack before
// it starts. The result is empty when the body's model lacks the clip or the event.
std::optional<EventSpot> event_point(const Monster& body, std::string_view clip, std::string_view event) {
  const monster::MonsterModel& model = monster::model(body.kind);
  const auto c = model.clip_index(clip);
  if (!c) return std::nullopt;
  const auto& events = model.clips[*c].events;
  for (std::size_t e = 0; e < events.size(); ++e) {
    if (events[e].name == event) return EventSpot{body.event_point(*c, e), events[e].radius};
  }
  return std::nullopt;
}

namespace {

// A dead monster has no legal action. Attacks need a living target in reach, while standing,
// moving and cries do not; cries wait only for their cooldown.
ActionSet legal_set(const HuntSim& hunt, std::size_t index, bool has_target, std::size_t target) {
  const HuntMonster& m = hunt.monsters[index];
  const Monster& b = m.body;
  if (!(b.hp > 0)) return 0;
  const std::uint64_t g = hunt.dm.tick;
  const Fighter* t = has_target && live(hunt.dm, target) ? &hunt.dm.player(target).fighter : nullptr;
  ActionSet out = 0;
  if (b.kind == MonsterKind::Strider) {
    out = bit(MonsterAction::Idle) | bit(MonsterAction::Walk);
    if (t) {
      // Charging is for closing distance, so it is offered only beyond 25.
      if (dist2d(b.position, t->feet) > 25.0f) out |= bit(MonsterAction::Charge);
      for (const auto& [clip, action] : {std::pair{"stomp_l", MonsterAction::StompL}, std::pair{"stomp_r", MonsterAction::StompR}}) {
        const auto spot = event_point(b, clip, "impact");
        if (spot && spot->radius >= reach_distance(spot->point, *t)) out |= bit(action);
      }
      if (const auto bite = event_point(b, "strike", "bite")) {
        const float d = bite->point.y >= t->feet.y ? dist2d(bite->point, t->feet) : reach_distance(bite->point, *t);
        if (d <= 3.0f) out |= bit(MonsterAction::Strike);
      }
    }
    if (g >= m.call_ready_at) out |= bit(MonsterAction::Call);
  } else {
    out = bit(MonsterAction::Hover) | bit(MonsterAction::Fly) | bit(MonsterAction::Glide);
    if (t && dist2d(b.position, t->feet) <= 50.0f && b.altitude >= 9.0f && g >= m.dive_ready_at) {
      const glm::vec3 to(t->feet.x - b.position.x, 0, t->feet.z - b.position.z);
      const float len = glm::length(to);
      // The cosine limit is 30 degrees either side of the current yaw. A target 40 ahead and 20
      // aside gives 40 / 44.7 = 0.894 and passes; the length test prevents a division by zero.
      if (len > 0 && (to.x * -std::sin(b.yaw) + to.z * -std::cos(b.yaw)) / len >= 0.8660254f) {
        out |= bit(MonsterAction::Dive);
      }
    }
    if (g >= m.screech_ready_at) out |= bit(MonsterAction::Screech);
  }
  return out;
}

}  // namespace

std::vector<MonsterAction> legal_actions(const HuntSim& hunt, std::size_t index, bool has_target, std::size_t target) {
  // Action order: Idle, Walk, Charge, StompL, StompR, Strike, Call for the Strider; Hover, Fly, Glide, Dive,
  // Screech for the Matriarch.
  static constexpr MonsterAction STRIDER_ORDER[] = {MonsterAction::Idle,   MonsterAction::Walk,   MonsterAction::Charge,
                                                    MonsterAction::StompL, MonsterAction::StompR, MonsterAction::Strike,
                                                    MonsterAction::Call};
  static constexpr MonsterAction MATRIARCH_ORDER[] = {MonsterAction::Hover, MonsterAction::Fly, MonsterAction::Glide,
                                                      MonsterAction::Dive, MonsterAction::Screech};
  // Unpacks the bits in the fixed order of the monster's kind, so the list order does not depend
  // on enum values.
  const ActionSet set = legal_set(hunt, index, has_target, target);
  std::vector<MonsterAction> out;
  const std::span<const MonsterAction> order =
      hunt.monsters[index].body.kind == MonsterKind::Strider ? std::span<const MonsterAction>(STRIDER_ORDER)
                                                             : std::span<const MonsterAction>(MATRIARCH_ORDER);
  for (const MonsterAction a : order) {
    if (in_list(set, a)) out.push_back(a);
  }
  return out;
}

// Needs at least one seat, as it starts from the first. Equal distances go to the lower seat,
// whatever the order of the list.
std::size_t nearest_seat(std::span<const std::size_t> seats, glm::vec3 point, const DeathmatchSim& dm) {
  std::size_t best = seats.front();
  float best_d = std::numeric_limits<float>::max();
  for (const std::size_t s : seats) {
    const float d = glm::distance(point, dm.player(s).fighter.feet);
    if (d < best_d || (d == best_d && s < best)) {
      best = s;
      best_d = d;
    }
  }
  return best;
}

// Weapon 1 does a flat 40. Others start at 115 and lose a tenth per pass, rounded: two passes give
// 93.15, so 93. The zone multiplier is applied after the rounding.
float hit_damage(MonsterKind kind, const TargetHit& hit) {
  float base = 40.0f;
  if (hit.weapon != 1) {
    const double shot = std::round(115.0 * std::pow(0.9, static_cast<double>(hit.passes)));
    base = static_cast<float>(std::clamp(shot, 0.0, 65535.0));
  }
  const auto& zones = monster::model(kind).zones;
  const std::string_view zone = hit.part < zones.size() ? std::string_view(zones[hit.part].name) : std::string_view();
  return base * monster::zone_multiplier(kind, zone);
}

std::uint16_t strike_damage(std::string_view name, float distance, float radius) {
  double damage = 0;
  if (name == "bite") damage = 150;
  if (name == "collapse") damage = 80;
  if (name == "talons") damage = 120;
  if (name == "impact") {
    // Falls from 100 at the centre to 30 at the edge; a zero radius counts as the centre.
    const float f = radius > 0 ? std::clamp(distance / radius, 0.0f, 1.0f) : 0.0f;
    // Whole numbers of damage, rounded up from the same products the table gives (82.5 -> 83).
    damage = std::ceil(100.0 - 70.0 * static_cast<double>(f) - 1e-9);
  }
  return static_cast<std::uint16_t>(std::clamp(damage, 0.0, 65535.0));
}

// Separate passes let every monster decide before any of them moves, so no decision depends on
// another's movement this tick. Respawns come last, so a new monster first acts in the next step.
void monster_phase(HuntSim& hunt, const world::Arena& arena, std::uint64_t now) {
  for (std::size_t i = 0; i < hunt.monsters.size(); ++i) {
    if (hunt.monsters[i].body.hp > 0) decide(hunt, arena, i, now);
  }
  for (std::size_t i = 0; i < hunt.monsters.size(); ++i) {
    Monster& b = hunt.monsters[i].body;
    // A dead body keeps animating for 20 s, which lets its remaining clip events, such as a
    // collapse, still strike.
    if (!(b.hp > 0) && b.dead_for >= DEAD_BODY_SECONDS) continue;
    for (const monster::MonsterEvent& e : b.advance(arena, TICK_SECONDS)) strike(hunt, i, e);
  }
  for (std::size_t i = 0; i < hunt.monsters.size(); ++i) {
    if (hunt.monsters[i].respawn_at && *hunt.monsters[i].respawn_at <= now) respawn(hunt, arena, i);
  }
}

void step(HuntSim& hunt, const world::Arena& arena, std::span<const FighterInput> inputs) {
  // The feed holds one step's lines, so a reader must take them before the next step.
  hunt.feed.clear();
  if (hunt.hunters.size() < hunt.dm.players.size()) hunt.hunters.resize(hunt.dm.players.size());

  struct Before {
    bool alive = false;
    glm::vec3 position{0.0f};
  };
  // Remembers who lived and where before the deathmatch moves or kills anyone, so that deaths can
  // be detected and tags dropped at the old position.
  std::array<Before, deathmatch::MAX_PLAYERS> before{};
  const std::size_t slots = std::min(hunt.dm.players.size(), before.size());
  for (std::size_t s = 0; s < slots; ++s) {
    if (live(hunt.dm, s)) before[s] = {true, hunt.dm.player(s).fighter.feet};
  }

  // The targets' lists are rewritten in place: a steady hunt allocates nothing here.
  std::size_t targets = 0;
  // Only the living are offered as targets, so shots pass over dead bodies. Leftover entries from
  // a step with more monsters are cut off after the loop.
  for (const HuntMonster& m : hunt.monsters) {
    if (!(m.body.hp > 0)) continue;
    if (hunt.dm.targets.size() <= targets) hunt.dm.targets.emplace_back();
    HitTarget& target = hunt.dm.targets[targets++];
    target.id = m.id;
    m.body.capsules_into(hunt.capsules);
    target.capsules.clear();
    for (const monster::ZoneCapsule& c : hunt.capsules) target.capsules.push_back({{c.start, c.end, c.radius}, c.zone});
  }
  hunt.dm.targets.resize(targets);

  hunt.dm.step(arena, inputs, TICK_SECONDS);
  const std::uint64_t t = hunt.dm.tick;

  // Hits come before the monsters act, so one killed this tick makes no further decision.
  hits_on_monsters(hunt, t);

  // Covers deaths inside the deathmatch step only. Monster kills happen later and drop their tags
  // in `strike`, so no hunter drops twice.
  for (std::size_t s = 0; s < slots; ++s) {
    if (before[s].alive && hunt.dm.taken(s) && hunt.dm.player(s).fighter.health == 0) {
      drop_carried(hunt, s, before[s].position, 1);
    }
  }

  monster_phase(hunt, arena, t);

  // Runs after the strikes, so a hunter killed this tick gets nothing. Seats go in order, and the
  // lower one wins a pile that two would finish together.
  for (std::size_t s = 0; s < hunt.dm.players.size(); ++s) loot_and_bank(hunt, s, t);

  // The first comparison keeps the unsigned subtraction from wrapping for a stamp later than this
  // tick.
  std::erase_if(hunt.trophies, [&](const Trophy& tr) { return t > tr.stamp && t - tr.stamp > TROPHY_LIFE_TICKS; });
  remove_oldest_beyond_limit(hunt.trophies);

  for (std::size_t s = 0; s < hunt.dm.players.size(); ++s) {
    if (live(hunt.dm, s)) hunter_of(hunt, s).position = hunt.dm.player(s).fighter.feet;
  }
}

// Condenses the visible state to compare two runs. Threat, picks, cooldowns and loot clocks are
// left out, so a difference there shows only once it changes something hashed.
std::uint64_t state_hash(const HuntSim& hunt) {
  Hasher h;
  h.add(hunt.dm.tick);
  for (std::size_t s = 0; s < hunt.dm.players.size(); ++s) {
    if (!hunt.dm.taken(s)) continue;
    const Fighter& f = hunt.dm.player(s).fighter;
    h.add(f.feet);
    h.add(f.yaw);
    h.add(f.health);
  }
  for (const HuntMonster& m : hunt.monsters) {
    h.add(m.body.position);
    h.add(m.body.yaw);
    h.add(m.body.hp);
    h.add(m.body.time);
    h.add(m.body.clip);
    h.add(m.id);
  }
  for (const Trophy& t : hunt.trophies) {
    h.add(t.id);
    h.add(t.value);
  }
  for (const Hunter& x : hunt.hunters) {
    h.add(x.carried);
    h.add(x.banked);
  }
  return h.value;
}

}  // namespace simulation::hunt
