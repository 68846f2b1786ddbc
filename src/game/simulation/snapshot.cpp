/*
 * Turns a running match into the records sent to its two sides, and turns a received record back
 * into a match. to_wire makes one complete quantized record, then view_for cuts it down per side:
 * what that side can neither see nor hear is frozen at its last view or removed. SnapshotMemory
 * links successive calls by holding the arena, the clearance grid, the last views and the ticks of
 * recent sightings, so one memory belongs to one match and its calls must follow tick order.
 * from_wire is the receiving end, and whatever the record does not carry keeps its default there
 * or is derived.
 */
#include "game/simulation/snapshot.h"

#include <algorithm>

#include <cmath>

#include "game/arena/courtyard.h"
#include "game/maps/assembly.h"
#include "game/maps/shuttle.h"
#include "game/simulation/body.h"
#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
#include "game/simulation/pilot.h"
#include "game/simulation/visibility.h"
#include "proto/wire/fixed_point.h"

namespace simulation {

namespace {

using network::Point;

constexpr int MILLI = wire::THOUSANDTHS;
constexpr int FINE = wire::TEN_THOUSANDTHS;
constexpr int ROCKET_SPEED_SCALE = wire::HUNDREDTHS;

float q(float value, int scale) { return wire::quantize(value, scale); }
Point qp(glm::vec3 v, int scale) { return {q(v.x, scale), q(v.y, scale), q(v.z, scale)}; }
glm::vec3 vec(const Point& p) { return {p[0], p[1], p[2]}; }

// Goes through a signed 16-bit count of hundredths and back, so the record holds exactly what that
// width can express, up to about 327 metres a second either way.
float rocket_speed(float v) {
  return wire::from_fixed(wire::to_fixed<std::int16_t>(v, ROCKET_SPEED_SCALE), ROCKET_SPEED_SCALE);
}

constexpr std::size_t BLASTS_SENT = 2;
constexpr std::size_t ROCKETS_SENT_PER_SIDE = 2;

network::DroneWire drone_to_wire(const Drone& d) {
  network::DroneWire w;
  w.active = d.active;
  w.position = qp(d.position, MILLI);
  w.velocity = qp(d.velocity, MILLI);
  w.yaw = q(d.yaw, FINE);
  w.order = static_cast<wire::DroneOrder>(d.order);
  w.disabled = q(d.stun, MILLI);
  for (std::size_t i = 0; i < d.cooldowns.size(); ++i) w.cooldowns[i] = q(d.cooldowns[i], MILLI);
  w.abilities_used = d.action_serial;
  w.hits = d.hits;
  w.hits_in_play = d.rifle_hits;
  // None has no counterpart in the record: the optional stays empty, and drone_from_wire turns the
  // empty value back into None.
  if (d.last_action != DroneAction::None) w.last_ability = static_cast<wire::DroneAbility>(d.last_action);
  w.hidden = d.hidden;
  w.health = d.hit_points;
  w.camera_pitch = q(d.pitch, FINE);
  w.piloted = d.piloted;
  w.down = d.hit_points == 0 && d.piloted;
  return w;
}

// Stagger, knife exposure and spawn protection are not in the record, so a rebuilt drone has them
// at zero.
Drone drone_from_wire(const network::DroneWire& w) {
  Drone d;
  d.active = w.active;
  d.position = vec(w.position);
  d.velocity = vec(w.velocity);
  d.yaw = w.yaw;
  d.order = static_cast<DroneOrder>(w.order);
  d.stun = w.disabled;
  for (std::size_t i = 0; i < d.cooldowns.size(); ++i) d.cooldowns[i] = w.cooldowns[i];
  d.action_serial = w.abilities_used;
  d.hits = w.hits;
  d.rifle_hits = w.hits_in_play;
  d.last_action = w.last_ability ? static_cast<DroneAction>(*w.last_ability) : DroneAction::None;
  d.hidden = w.hidden;
  // Zero health alone does not mean destroyed. Only the down flag gives 0 hit points; a health of
  // 0 without it is read as the full 100.
  d.hit_points = w.down ? 0 : (w.health == 0 ? DRONE_SPAWN_HIT_POINTS : w.health);
  d.pitch = w.camera_pitch;
  d.piloted = w.piloted;
  return d;
}

}  // namespace

// Angles, recoil and sway are quantized to ten-thousandths, positions, speeds and timers to
// thousandths. A field added here needs its partner in fighter_from_wire, or the receiver sees the
// default.
network::FighterWire quantize_fighter(const Fighter& f) {
  network::FighterWire w;
  w.shots = f.shots;
  w.hits = f.hits_taken;
  w.knives = f.knives_thrown;
  w.knife_hits = f.knife_hits_taken;
  w.rocket_hits = f.blast_hits_taken;
  w.feet = qp(f.feet, MILLI);
  w.velocity = qp(f.velocity, MILLI);
  w.yaw = q(f.yaw, FINE);
  w.pitch = q(f.pitch, FINE);
  w.cycle = q(f.bolt_timer, MILLI);
  w.reload = q(f.reload_timer, MILLI);
  w.settle = q(f.scope_settle, MILLI);
  w.recoil = q(f.recoil, FINE);
  w.stride = q(f.stride, MILLI);
  w.shot_from = qp(f.last_shot_from, MILLI);
  w.shot_to = qp(f.last_shot_to, MILLI);
  w.spread = q(f.sway, FINE);
  w.swap = q(f.swap_timer, MILLI);
  w.throw_cooldown = q(f.throw_cooldown, MILLI);
  w.health = f.health;
  w.reserve = f.reserve;
  w.ammo = f.magazine;
  w.scope = f.scope;
  w.restore_scope = f.scope_after_bolt;
  w.crouched = f.crouched;
  w.grounded = f.grounded;
  w.head_hit = f.last_hit_head;
  w.knife_out = f.knife_out;
  w.netted = f.netted;
  w.hidden = f.hidden;
  return w;
}

Fighter fighter_from_wire(const network::FighterWire& w) {
  Fighter f;
  f.shots = w.shots;
  f.hits_taken = w.hits;
  f.knives_thrown = w.knives;
  f.knife_hits_taken = w.knife_hits;
  f.blast_hits_taken = w.rocket_hits;
  f.feet = vec(w.feet);
  f.velocity = vec(w.velocity);
  f.yaw = w.yaw;
  f.pitch = w.pitch;
  f.bolt_timer = w.cycle;
  f.reload_timer = w.reload;
  f.scope_settle = w.settle;
  f.recoil = w.recoil;
  f.stride = w.stride;
  f.last_shot_from = vec(w.shot_from);
  f.last_shot_to = vec(w.shot_to);
  f.sway = w.spread;
  f.swap_timer = w.swap;
  f.throw_cooldown = w.throw_cooldown;
  f.health = w.health;
  f.reserve = w.reserve;
  f.magazine = w.ammo;
  f.scope = w.scope;
  f.scope_after_bolt = w.restore_scope;
  f.crouched = w.crouched;
  f.grounded = w.grounded;
  f.last_hit_head = w.head_hit;
  f.knife_out = w.knife_out;
  f.netted = w.netted;
  f.hidden = w.hidden;
  return f;
}

// Age, target and pilot flag are not transmitted: each rocket starts at age 0, not aimed at a
// drone, and marked as fired by a pilot.
std::vector<Rocket> rockets_from_wire(std::vector<network::RocketWire>&& rockets) {
  std::vector<Rocket> out;
  out.reserve(rockets.size());
  for (const auto& r : rockets) out.push_back(Rocket{r.side, r.serial, vec(r.position), vec(r.velocity), 0.0f, false, 1});
  // Swapping with an empty temporary frees the source's storage at once, which clear() would not
  // promise.
  std::vector<network::RocketWire>().swap(rockets);
  return out;
}

namespace {
network::SimWire complete_record(const Simulation& sim);
}

// Forgets what both sides have seen but keeps the cached arena, grid and map. The phase value 255
// stands for "no previous snapshot", and view_for tests for it.
void SnapshotMemory::reset() {
  for (Side& side : sides) side = Side{};
  last_phase = 255;
  last_tick = 0;
}

namespace {

constexpr float HEARING_RANGE = 14.0f;
constexpr float AUDIBLE_SCOPED = AUDIBLE_SCOPED_SPEED;
constexpr float AUDIBLE_KNIFE = AUDIBLE_KNIFE_SPEED;
constexpr float AUDIBLE_RIFLE = AUDIBLE_RUN_SPEED;
constexpr std::uint64_t MEMORY_TICKS = 44;
constexpr float DRONE_NEAR = 12.0f;
constexpr float SKYLINE_MARGIN = 0.3f;
// Each halving cuts the uncertain stretch in two, so twelve leave 1/4096 of it: about 1 cm of a 40
// m tracer.
constexpr int TRACER_HALVINGS = 12;
constexpr float SLOT_SLACK = 2.0f;
constexpr float FIGHTER_SLACK = 1.2f;
constexpr float OPPONENT_SLACK = 0.5f;
constexpr float SAME_DIRECTION = 0.92f;
constexpr float MOVED = 0.2f;

// A drone's eye as a standing fighter whose eye is the drone.
Fighter drone_viewpoint(const Drone& d) {
  Fighter f;
  // Only right while the fighter stays uncrouched, since eye_point adds the standing height back:
  // a drone at height 5 gets feet at 3.3744 and an eye at 5 again.
  f.feet = d.position - glm::vec3(0.0f, EYE_HEIGHT_STANDING, 0.0f);
  f.velocity = d.velocity;
  f.yaw = d.yaw;
  f.pitch = d.pitch;
  return f;
}

// The eyes a side looks through. One pair is enough to see something, so a second viewpoint can
// only add to what is shown.
struct Viewpoints {
  Fighter first;
  std::optional<Fighter> second;

  bool see_point(const world::Arena& arena, glm::vec3 p) const {
    return fighter_sees_point(arena, first, p) || (second && fighter_sees_point(arena, *second, p));
  }
  visibility::Sighting see(const world::Arena& arena, const visibility::VisibilityBody& now,
                           const visibility::VisibilityBody& later) const {
    // The two results are merged flag by flag because view_for uses them differently: `certain`
    // refreshes the memory of a sighting, `seen` shows the target in this snapshot.
    visibility::Sighting out = visibility::sees_bodies(arena, first, now, later, false);
    if (second) {
      const auto more = visibility::sees_bodies(arena, *second, now, later, true);
      out.certain = out.certain || more.certain;
      out.seen = out.seen || more.seen;
    }
    return out;
  }
};

// Crouched or airborne fighters are silent at any speed. The scope takes precedence over the
// knife: at 3 m/s a scoped fighter is heard (limit 1.9304), while one with an unscoped rifle is
// not (limit 3.8608). A speed equal to the limit is silent; a distance of exactly 14 m is still
// heard.
bool audible(const Fighter& target, const Fighter& listener) {
  if (target.crouched || !target.grounded) return false;
  const float threshold = target.scope != 0 ? AUDIBLE_SCOPED : target.knife_out ? AUDIBLE_KNIFE : AUDIBLE_RIFLE;
  return horizontal_length(target.velocity) > threshold && distance(target.feet, listener.feet) <= HEARING_RANGE;
}

// A sighting at tick 100 counts through tick 143 and lapses at 144. A sighting tick later than
// `now` does not count.
bool recently(bool flag, std::uint64_t since, std::uint64_t now) { return flag && now >= since && now - since < MEMORY_TICKS; }

glm::vec3 rounded(glm::vec3 v) {
  return {wire::quantize(v.x, MILLI), wire::quantize(v.y, MILLI), wire::quantize(v.z, MILLI)};
}

// Replaces pose, aim, scope and tracer with what the side was last shown. Health, ammunition,
// timers and the shot and hit counters stay current, so the viewer still learns of those changes.
void freeze_fighter(network::FighterWire& entry, const network::FighterWire& last) {
  entry.feet = last.feet;
  entry.yaw = last.yaw;
  entry.pitch = last.pitch;
  entry.settle = last.settle;
  entry.recoil = last.recoil;
  entry.stride = last.stride;
  entry.shot_from = last.shot_from;
  entry.shot_to = last.shot_to;
  entry.spread = last.spread;
  entry.scope = last.scope;
  entry.restore_scope = last.restore_scope;
  entry.crouched = last.crouched;
  entry.grounded = last.grounded;
  entry.velocity = {};
  entry.hidden = true;
}

// Freezes only where the drone is and where it looks; its order, cooldowns, health and active flag
// stay current.
void freeze_drone(network::DroneWire& entry, const network::DroneWire& last) {
  entry.position = last.position;
  entry.yaw = last.yaw;
  entry.camera_pitch = last.camera_pitch;
  entry.velocity = {};
  entry.hidden = true;
}

// The opponent's tracer as far as the viewer can see it.
void reveal_tracer(network::FighterWire& entry, const Fighter& shooter, const Viewpoints& eyes,
                   const world::Arena& arena) {
  const glm::vec3 end = shooter.last_shot_to;
  // With the end out of sight the entry keeps the old tracer that freeze_fighter put there, which
  // is why the freeze has to come first.
  if (!eyes.see_point(arena, rounded(end))) return;
  entry.shot_to = qp(end, MILLI);
  const glm::vec3 origin = shooter.last_shot_from;
  if (eyes.see_point(arena, rounded(origin))) {
    entry.shot_from = qp(origin, MILLI);
    return;
  }
  // Bisects between an unseen start and a visible end. Each midpoint is rounded before the test,
  // so the point judged is the point that would be sent. If no midpoint is visible, `seen` remains
  // the end and the tracer shrinks to a point.
  glm::vec3 hidden = origin;
  glm::vec3 seen = end;
  for (int i = 0; i < TRACER_HALVINGS; ++i) {
    const glm::vec3 mid = rounded((hidden + seen) * 0.5f);
    if (eyes.see_point(arena, mid)) {
      seen = mid;
    } else {
      hidden = mid;
    }
  }
  entry.shot_from = qp(eyes.see_point(arena, seen) ? seen : end, MILLI);
}

float horizontal_cosine(glm::vec3 from, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 u{a.x - from.x, 0.0f, a.z - from.z};
  const glm::vec3 v{b.x - from.x, 0.0f, b.z - from.z};
  const float lu = horizontal_length(u);
  const float lv = horizontal_length(v);
  // A point straight above or below `from` has no horizontal direction; 0 then reads as "not
  // aligned" and avoids a division by zero. The negated form also catches NaN.
  if (!(lu > 0.0f) || !(lv > 0.0f)) return 0.0f;
  return glm::dot(u, v) / (lu * lv);
}

// Whether the side's own scripted drone is shown at its formation slot rather than where it is.
bool drone_at_slot(const Simulation& sim, std::size_t s, glm::vec3 slot) {
  const Drone& d = sim.drones[s];
  const Fighter& own = sim.fighters[s];
  const Fighter& opponent = sim.fighters[s ^ 1u];
  const float from_slot = distance(d.position, slot);
  // A scouting or retreating drone is always shown at its slot, and a guarding one only once it
  // has strayed more than 2 m from it.
  switch (d.order) {
    case DroneOrder::Scout:
    case DroneOrder::Retreat: return true;
    case DroneOrder::Guard: return from_slot > SLOT_SLACK;
    case DroneOrder::Haul:
      // While the enemy drone holds the case, a hauling drone is shown at its slot wherever it is.
      // Otherwise all four conditions below must hold; the last is true within about 23 degrees of
      // the line through both fighters, on either side of the own fighter, because of the absolute
      // value.
      if (sim.cargo.carried && sim.cargo.carrier == (s ^ 1u)) return true;
      return from_slot > SLOT_SLACK &&
             horizontal_length(d.position - own.feet) > FIGHTER_SLACK &&
             distance(opponent.feet, own.feet) > OPPONENT_SLACK &&
             std::fabs(horizontal_cosine(own.feet, d.position, opponent.feet)) > SAME_DIRECTION;
  }
  return false;
}

void place_own_drone(network::DroneWire& entry, const Simulation& sim, std::size_t s, bool opponent_shown,
                     const network::SimWire& last) {
  const Drone& d = sim.drones[s];
  // A human pilot must see the drone where it really is, so a drone with a pilot or a pending
  // pilot command is left alone.
  if (d.piloted || sim.pilot_commands[s]) return;
  const glm::vec3 slot = formation_slot(sim.fighters[s], s);
  bool changed = false;
  if (drone_at_slot(sim, s, slot)) {
    entry.position = qp(slot, MILLI);
    entry.velocity = {};
    changed = true;
  } else if (!opponent_shown) {
    // The true position stays, but the velocity is withheld while the opponent is hidden.
    entry.velocity = {};
    changed = true;
  }
  if (!changed) return;
  const network::DroneWire& before = last.drones[s];
  const glm::vec3 moved = vec(entry.position) - vec(before.position);
  // The heading follows the movement the viewer was shown, not the drone's real yaw. A shift of
  // 0.2 m or less keeps the previous heading, so small corrections do not turn the drone.
  if (length(moved) > MOVED) {
    entry.yaw = q(yaw_toward(moved.x, moved.z), FINE);
  } else {
    entry.yaw = before.yaw;
  }
}

// Settles first whether the opposing fighter and drone are shown, updating the sighting memory on
// the way, and only then edits a copy of the complete record. The caller must store the result as
// the side's last view, because the next call freezes to it.
network::SimWire view_for(SnapshotMemory& memory, const Simulation& sim, const network::SimWire& complete,
                          std::size_t s, std::uint64_t room_tick, bool pilot_view, std::uint8_t previous_phase,
                          const world::Arena& arena, const world::ClearanceGrid& clearance) {
  SnapshotMemory::Side& mem = memory.sides[s];
  const std::size_t o = s ^ 1u;
  const Fighter& viewer = sim.fighters[s];
  const Fighter& opponent = sim.fighters[o];
  const Drone& own_drone = sim.drones[s];
  const Drone& enemy_drone = sim.drones[o];

  Viewpoints eyes{viewer, std::nullopt};
  // A pilot's view swaps the fighter's eyes for the drone's. In two-against-two the block below
  // adds a living piloted drone as a second pair of eyes instead, next to the fighter's own in the
  // ordinary view.
  if (pilot_view && own_drone.active) eyes.first = drone_viewpoint(own_drone);
  if (sim.two_v_two && own_drone.piloted && own_drone.active && own_drone.hit_points > 0) {
    eyes.second = drone_viewpoint(own_drone);
  }

  // Nothing is hidden once a round or match is over, nor in the first snapshot after that. The
  // value 255 must be excluded, or a fresh memory would pass for a finished round.
  const bool paused = static_cast<std::uint8_t>(sim.phase) >= 2 || (previous_phase >= 2 && previous_phase != 255);

  bool fighter_shown = paused || opponent.health == 0;
  if (!fighter_shown) {
    const auto now = visibility::fighter_body(arena, opponent, glm::vec3(0.0f));
    // The same body moved ahead along its velocity, so that an opponent about to step into view
    // can be judged before it does.
    const auto later = visibility::fighter_body(arena, opponent, visibility::VELOCITY_LOOKAHEAD * opponent.velocity);
    const auto sight = eyes.see(arena, now, later);
    // Only a certain sighting starts the 44-tick memory; one that is merely `seen` shows the
    // opponent for this snapshot alone.
    if (sight.certain) {
      mem.seen = true;
      mem.seen_tick = room_tick;
    }
    // Hearing is measured from the fighter's feet even when the eyes are those of the drone.
    fighter_shown = sight.seen || audible(opponent, viewer) || recently(mem.seen, mem.seen_tick, room_tick);
  }

  bool drone_shown = true;
  if (sim.two_v_two) {
    const auto& last_drone = mem.last_view ? std::optional(mem.last_view->drones[o]) : std::nullopt;
    // Two cases need no line of sight: a piloted drone above the skyline, and any active drone
    // within 12 m of the viewer's fighter.
    const bool exposed = enemy_drone.active &&
                         ((enemy_drone.piloted &&
                           enemy_drone.position.y > clearance.at(enemy_drone.position.x, enemy_drone.position.z) +
                                                        SKYLINE_MARGIN) ||
                          distance(enemy_drone.position, viewer.feet) <= DRONE_NEAR);
    // An inactive drone lying where the side last saw it tells nothing new, so it stays shown.
    // Exact comparison works because both positions went through the same quantization.
    const bool resting = !complete.drones[o].active && last_drone && !last_drone->active &&
                         last_drone->position == complete.drones[o].position;
    drone_shown = paused || resting || exposed;
    if (!drone_shown && enemy_drone.active) {
      const auto now = visibility::point_body(arena, enemy_drone.position, glm::vec3(0.0f));
      const auto later = visibility::point_body(arena, enemy_drone.position, visibility::VELOCITY_LOOKAHEAD * enemy_drone.velocity);
      const auto sight = eyes.see(arena, now, later);
      if (sight.certain) {
        mem.drone_seen = true;
        mem.drone_seen_tick = room_tick;
      }
      drone_shown = sight.seen;
    }
    // Must follow the sight test, which may have renewed the sighting tick just above.
    if (!drone_shown) drone_shown = recently(mem.drone_seen, mem.drone_seen_tick, room_tick);
  }

  network::SimWire view = complete;
  // The complete record has no ping; it is added here from this side's own mark only, so the
  // opponent's view never receives it.
  if (sim.two_v_two && sim.spot_marks[s].active != 0) {
    const SpotMark& m = sim.spot_marks[s];
    view.mark = network::MarkWire{qp(m.point, MILLI),
                                  wire::from_fixed(wire::to_fixed<std::uint16_t>(m.seconds_left, MILLI), MILLI), m.serial};
  }
  auto rocket_seen = [&](const network::RocketWire& r) { return r.side != o || eyes.see_point(arena, vec(r.position)); };

  // Freezing needs an earlier view to copy from, so the first view after a reset keeps fighters
  // and drones as they are. In that case, as when both are shown, only rockets in two-against-two
  // are still filtered.
  if ((fighter_shown && drone_shown) || !mem.last_view) {
    if (sim.two_v_two) std::erase_if(view.rockets, [&](const auto& r) { return !rocket_seen(r); });
    return view;
  }
  // This is what the side was shown, not what was true, so a frozen pose carries over from
  // snapshot to snapshot for as long as the target stays hidden.
  const network::SimWire& last = *mem.last_view;

  if (!fighter_shown) {
    freeze_fighter(view.fighters[o], last.fighters[o]);
    reveal_tracer(view.fighters[o], opponent, eyes, arena);
  }
  if (!drone_shown) freeze_drone(view.drones[o], last.drones[o]);

  std::erase_if(view.knives, [&](const auto& k) { return k.side == o && !eyes.see_point(arena, vec(k.position)); });
  std::erase_if(view.rockets, [&](const auto& r) { return !rocket_seen(r); });
  // An enemy knife stuck out of sight is removed only if the side did not already know it: a mark
  // that matches the last view in every field stays, so known marks do not flicker as the viewer
  // turns away.
  std::erase_if(view.knife_marks, [&](const network::KnifeMarkWire& m) {
    if (m.side != o || eyes.see_point(arena, vec(m.position))) return false;
    return std::ranges::none_of(last.knife_marks, [&](const network::KnifeMarkWire& l) {
      return l.side == m.side && l.serial == m.serial && l.position == m.position && l.direction == m.direction;
    });
  });
  // Unlike knives and rockets, blasts are tested for both sides, the viewer's own included.
  std::erase_if(view.blasts, [&](const auto& b) { return !eyes.see_point(arena, vec(b.point)); });
  // A case carried by the enemy drone would give away that drone's place, so case and holder stay
  // as last shown until the case itself is visible.
  if (!fighter_shown && sim.cargo.carried && sim.cargo.carrier == o && last.cargo &&
      !eyes.see_point(arena, sim.cargo.position)) {
    view.cargo = last.cargo;
  }
  place_own_drone(view.drones[s], sim, s, fighter_shown, last);
  return view;
}

}  // namespace

SnapshotViews to_wire(SnapshotMemory& memory, const Simulation& sim, std::uint64_t room_tick,
                      std::array<std::uint8_t, 2> pilot_views) {
  // Arena and grid are built once per map. A new map also clears both sides, since positions
  // remembered from the old one mean nothing on it.
  if (!memory.map || *memory.map != sim.map || !memory.arena) {
    memory.arena = sim.map == MapId::Courtyard ? arena::courtyard_arena(true) : maps::build_arena(sim.map);
    memory.clearance = world::build_clearance_grid(*memory.arena);
    memory.map = sim.map;
    for (auto& side : memory.sides) side = SnapshotMemory::Side{};
  }
  // A tick that runs backwards means another match has begun on this memory, so old sightings and
  // views must not leak into it.
  if (sim.tick < memory.last_tick) {
    for (auto& side : memory.sides) side = SnapshotMemory::Side{};
  }
  memory.last_tick = sim.tick;
  // Read before the overwrite below; view_for needs the phase of the snapshot before this one.
  const std::uint8_t previous_phase = memory.last_phase;
  memory.last_phase = static_cast<std::uint8_t>(sim.phase);

  // Declared outside the branch because the two pointers below may refer to them until both views
  // are built.
  std::optional<world::Arena> moved;
  std::optional<world::ClearanceGrid> moved_clearance;
  const world::Arena* arena = &*memory.arena;
  const world::ClearanceGrid* clearance = &memory.clearance;
  if (sim.map == MapId::NightShuttle) {
    // The car is moved on a copy, so each snapshot starts from the untouched cached arena. The
    // grid is rebuilt only in two-against-two, the one mode in which view_for reads it.
    moved.emplace(*memory.arena);
    maps::move_shuttle_car(*moved, sim.map, sim.tick, !sim.fixed_spawns);
    arena = &*moved;
    if (sim.two_v_two) {
      moved_clearance = world::build_clearance_grid(*moved);
      clearance = &*moved_clearance;
    }
  }

  SnapshotViews out;
  out.complete = complete_record(sim);
  for (std::size_t s = 0; s < 2; ++s) {
    out.views[s] =
        view_for(memory, sim, out.complete, s, room_tick, pilot_views[s] != 0, previous_phase, *arena, *clearance);
    // Stores the reduced view. Keeping the complete record here would let the next freeze reveal a
    // hidden position.
    memory.sides[s].last_view = out.views[s];
  }
  return out;
}

namespace {

// The complete record of a match as the wire carries it.
network::SimWire complete_record(const Simulation& sim) {
  network::SimWire w;
  w.fighters = {quantize_fighter(sim.fighters[0]), quantize_fighter(sim.fighters[1])};
  w.score = sim.scores;
  w.phase = static_cast<wire::Phase>(sim.phase);
  w.clock = q(sim.timer, MILLI);
  w.elapsed = q(sim.elapsed, MILLI);
  w.winner = sim.winner;
  w.tick = sim.tick;
  w.draw = sim.draw;
  w.fixed_spawns = sim.fixed_spawns;
  w.switched = sim.sides_swapped;
  w.switch_notice = sim.swap_notice;
  w.starts = sim.spawn_index;
  w.map = sim.map;
  w.two_vs_two = sim.two_v_two;
  for (const Knife& k : sim.knives) {
    w.knives.push_back(network::KnifeWire{k.owner, k.serial, qp(k.position, MILLI), qp(k.velocity, MILLI), q(k.age, MILLI)});
  }
  for (const KnifeMark& m : sim.knife_marks) {
    w.knife_marks.push_back(network::KnifeMarkWire{m.owner, m.serial, qp(m.point, MILLI), qp(m.direction, FINE)});
  }
  // Sends the last two entries of the list: with five blasts the loop starts at index 3, with two
  // or fewer at 0.
  const std::size_t first_blast = sim.blasts.size() > BLASTS_SENT ? sim.blasts.size() - BLASTS_SENT : 0;
  for (std::size_t i = first_blast; i < sim.blasts.size(); ++i) {
    const Blast& b = sim.blasts[i];
    w.blasts.push_back(network::BlastWire{b.owner, b.serial, qp(b.point, MILLI)});
  }
  if (sim.two_v_two) {
    // Goes side by side so that one side's rockets cannot use up the other's share: at most the
    // first two of each, side 0 first.
    for (std::uint64_t side = 0; side < 2; ++side) {
      std::size_t sent = 0;
      for (const Rocket& r : sim.rockets) {
        if (r.owner != side || sent == ROCKETS_SENT_PER_SIDE) continue;
        ++sent;
        // Only the low 16 bits of the serial travel, so 65537 arrives as 1.
        w.rockets.push_back(network::RocketWire{
            static_cast<std::uint8_t>(r.owner), static_cast<std::uint16_t>(r.serial & 0xFFFFu), qp(r.position, MILLI),
            {rocket_speed(r.velocity.x), rocket_speed(r.velocity.y), rocket_speed(r.velocity.z)}});
      }
    }
  }
  w.drones = {drone_to_wire(sim.drones[0]), drone_to_wire(sim.drones[1])};
  if (sim.payload) {
    // A holder of -1 stands for a loose case; from_wire treats any negative holder that way.
    const std::int8_t holder = sim.cargo.carried ? static_cast<std::int8_t>(sim.cargo.carrier) : std::int8_t{-1};
    w.cargo = network::cargo_on_wire(qp(sim.cargo.position, MILLI), holder);
  }
  return w;
}

}  // namespace

// Consumes the record: the rocket list is emptied on the way. Nets and smoke clouds are not
// carried and come out empty.
Simulation from_wire(network::SimWire&& w) {
  Simulation sim;
  sim.fighters = {fighter_from_wire(w.fighters[0]), fighter_from_wire(w.fighters[1])};
  sim.drones = {drone_from_wire(w.drones[0]), drone_from_wire(w.drones[1])};
  // A side other than 0 or 1 would break the step's invariants on the client: such entries are dropped.
  for (const auto& k : w.knives) {
    if (k.side <= 1) sim.knives.push_back(Knife{k.side, k.serial, vec(k.position), vec(k.velocity), k.flight});
  }
  for (const auto& m : w.knife_marks) {
    sim.knife_marks.push_back(KnifeMark{m.side, m.serial, vec(m.position), vec(m.direction)});
  }
  for (const auto& b : w.blasts) sim.blasts.push_back(Blast{b.side, b.serial, vec(b.point)});
  if (w.two_vs_two) {
    sim.rockets = rockets_from_wire(std::move(w.rockets));
    std::erase_if(sim.rockets, [](const Rocket& r) { return r.owner > 1; });
  }

  sim.fixed_spawns = w.fixed_spawns;
  sim.map = w.map;
  // The record has no payload flag, so it is derived from the map and the spawn setting, and this
  // must agree with how the sender sets it.
  sim.payload = w.map == MapId::Valley && !w.fixed_spawns;
  if (sim.payload) {
    if (w.cargo) {
      sim.cargo.position = vec(w.cargo->position);
      sim.cargo.carried = w.cargo->holder >= 0;
      // The mask keeps the carrier usable as an index into two-element arrays: a holder of 3
      // becomes 1.
      sim.cargo.carrier = sim.cargo.carried ? static_cast<std::uint8_t>(w.cargo->holder & 1) : 0;
    } else {
      sim.cargo.position = CARGO_START;
    }
  }
  // A view carries just its own side's ping, and it lands in slot 0 whichever side the receiver
  // plays.
  if (w.mark) sim.spot_marks[0] = SpotMark{1, vec(w.mark->point), w.mark->time_left, w.mark->serial};

  sim.phase = static_cast<MatchPhase>(w.phase);
  sim.timer = w.clock;
  sim.elapsed = w.elapsed;
  sim.scores = w.score;
  sim.spawn_index = w.starts;
  sim.draw = w.draw;
  sim.sides_swapped = w.switched;
  sim.swap_notice = w.switch_notice;
  sim.winner = w.winner;
  sim.tick = w.tick;
  sim.two_v_two = w.two_vs_two;
  sim.drone_modes = {1, 1};
  // Longer than the 2.1 a BotAimState starts with, so it has to be set after the state is reset.
  constexpr float CLIENT_BOT_REACTION = 2.5f;
  for (auto& state : sim.bot_aim_states) {
    state = BotAimState{};
    state.reaction = CLIENT_BOT_REACTION;
  }
  return sim;
}

}  // namespace simulation
