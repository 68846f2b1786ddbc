// The deathmatch match: slots, warm-up, respawns, knives in flight, simultaneous rifle shots with the
// shooter's rewound view, damage, frags and the end of the match.

#include "game/simulation/deathmatch.h"

#include <cmath>
#include <limits>

#include "base/fatal/fatal.h"
#include "game/maps/spawns.h"
#include "game/simulation/geometry.h"
#include "game/world/arena.h"

namespace simulation::deathmatch {

namespace {

// Just short of a quarter turn (about 1.571), so the view can't tip past the vertical.
constexpr float PITCH_LIMIT = 1.55f;
constexpr float KNIFE_LOST_BELOW = -1.0f;
// This is the margin past the arena's half sizes hx and hz at which a knife in flight is dropped.
constexpr float KNIFE_OUT_OF_ARENA = 5.0f;

// A full counter stays at 65535 instead of wrapping to 0.
std::uint16_t saturating_add(std::uint16_t v) { return v == 65535 ? v : static_cast<std::uint16_t>(v + 1); }

std::uint8_t fighter_index(std::size_t slot) {
  if (slot >= MAX_PLAYERS) fatal::end("deathmatch slot out of range");
  return static_cast<std::uint8_t>(slot);
}

// Stands in for a slot that the input list doesn't reach; copying the current yaw and pitch keeps
// its view from turning.
FighterInput default_input(const Fighter& f) {
  FighterInput input;
  input.yaw = f.yaw;
  input.pitch = f.pitch;
  input.drone_mode = 1;
  return input;
}

// The thrower's eye, or the origin when its slot is empty.
glm::vec3 attacker_eye(const DeathmatchSim& sim, std::uint64_t owner) {
  return sim.taken(owner) ? eye_point(sim.player(owner).fighter) : glm::vec3(0.0f);
}

// The factor is applied once per pass and the result rounded only at the end, so rounding errors
// don't build up. A result below 0.5 becomes 0, which apply_shot doesn't count as a hit.
std::uint16_t rifle_damage(HitZone zone, std::size_t passes) {
  float damage = static_cast<float>(RIFLE_DAMAGE[static_cast<std::size_t>(zone)]);
  for (std::size_t i = 0; i < passes; ++i) damage *= PASS_THROUGH_FACTOR;
  const float rounded = std::round(damage);
  if (!(rounded > 0.0f)) return 0;
  return rounded >= 65535.0f ? 65535 : static_cast<std::uint16_t>(rounded);
}

struct TargetStrike {
  float distance = 0.0f;
  std::uint16_t target = 0;
  std::uint8_t part = 0;
};

// The nearest capsule a segment or ray strikes; an equal distance keeps the earlier capsule.
template <class Test>
std::optional<TargetStrike> nearest_target(const std::vector<HitTarget>& targets, Test&& distance_of) {
  std::optional<TargetStrike> best;
  for (const HitTarget& target : targets) {
    for (const HitCapsule& piece : target.capsules) {
      const std::optional<float> d = distance_of(piece.capsule);
      if (d && (!best || *d < best->distance)) best = TargetStrike{*d, target.id, piece.part};
    }
  }
  return best;
}

// Warm-up applies only the view and the knife swap; movement and fire in the inputs are ignored
// here.
void warmup_step(DeathmatchSim& sim, std::span<const FighterInput> inputs, float dt) {
  sim.countdown -= dt;
  for (std::size_t slot = 0; slot < sim.players.size(); ++slot) {
    if (!sim.players[slot]) continue;
    Fighter& f = sim.players[slot]->fighter;
    const FighterInput input = slot < inputs.size() ? inputs[slot] : default_input(f);
    f.yaw = input.yaw;
    f.pitch = clampf(input.pitch, -PITCH_LIMIT, PITCH_LIMIT);
    f.swap_timer = decay(f.swap_timer, dt);
    if (input.swap == 1 && f.health > 0) toggle_knife(f, fighter_index(slot), sim.events);
  }
  if (sim.countdown <= 0.0f) {
    sim.phase = MatchPhase::Active;
    // The match gets its full time, whatever the countdown had fallen to below zero.
    sim.countdown = MATCH_SECONDS;
    sim.events.emplace_back(event::MatchStarted{});
  }
}

// A seen view is good for one step; kept longer, it would judge a later shot against old
// positions.
void drop_seen_poses(DeathmatchSim& sim) {
  for (auto& p : sim.players) {
    if (p) p->seen_poses.reset();
  }
}

// One knife in flight; false when it left the list.
bool fly_knife(DeathmatchSim& sim, const world::Arena& arena, Knife& knife, float dt) {
  knife.age += dt;
  // Gravity changes the velocity before the move, so this step's path already includes it.
  knife.velocity.y -= KNIFE_GRAVITY * dt;
  const glm::vec3 p0 = knife.position;
  const glm::vec3 p1 = p0 + knife.velocity * dt;
  const float L = distance(p0, p1);
  // The floor on the length keeps a knife that hardly moves from dividing by zero.
  const glm::vec3 dir = (p1 - p0) / std::fmax(L, 1e-4f);

  const std::optional<float> wall = arena.ray_cast(p0, dir, L, true);
  // The wall distance is passed as a strict limit, so a player at or behind the wall isn't struck.
  // A body found here is therefore nearer than the wall.
  const PlayerHit body = first_player_hit(p0, dir, L, wall, sim.players, static_cast<std::size_t>(knife.owner));
  const std::optional<TargetStrike> strike = nearest_target(sim.targets, [&](const Capsule& c) -> std::optional<float> {
    const CapsuleHit hit = segment_capsule(p0, p1, c);
    if (!hit.hit) return std::nullopt;
    // segment_capsule answers with a fraction of the path, while wall and body are lengths: 0.25
    // of a path of length 4 becomes 1.
    return hit.distance * L;
  });

  const bool body_struck = body.zone != HitZone::None;
  // A target must be strictly nearer than both the wall and the body, so on a tie the player or
  // the wall takes the knife.
  if (strike && (!wall || strike->distance < *wall) && (!body_struck || strike->distance < body.distance)) {
    // A knife reports no passes, and the last field is 1 here but 0 for a rifle shot.
    sim.target_hits.push_back(TargetHit{knife.owner, 0, p0 + dir * strike->distance, attacker_eye(sim, knife.owner),
                                        strike->target, strike->part, 1});
    return false;
  }
  if (body_struck) {
    // A protected player still stops the knife, but takes no damage and causes no notice.
    if (sim.player(body.slot).spawn_protection > 0.0f) return false;
    const auto zone = static_cast<std::size_t>(body.zone);
    // The point passed on is the thrower's eye now, not where it stood at the throw.
    apply_hit(sim, static_cast<std::size_t>(knife.owner), body.slot, KNIFE_DAMAGE[zone], body.zone == HitZone::Head,
              attacker_eye(sim, knife.owner), true);
    return false;
  }
  if (wall) {
    const glm::vec3 impact = p0 + dir * *wall;
    // New marks go to the back, so the loop after this drops the oldest ones first.
    sim.knife_marks.push_back(KnifeMark{knife.owner, knife.serial, impact, dir});
    while (sim.knife_marks.size() > KNIFE_MARKS_KEPT) sim.knife_marks.erase(sim.knife_marks.begin());
    sim.events.emplace_back(event::KnifeStuck{impact});
    return false;
  }
  // The knife moves only after a path free of hits; its age and the bounds are then tested at the
  // new place.
  knife.position = p1;
  return knife.age <= KNIFE_LIFE && p1.y >= KNIFE_LOST_BELOW && std::fabs(p1.x) <= arena.hx + KNIFE_OUT_OF_ARENA &&
         std::fabs(p1.z) <= arena.hz + KNIFE_OUT_OF_ARENA;
}

// Holds the outcome of one trigger pull until every shooter's ray has been worked out; apply_shot
// then carries it out.
struct ShotRecord {
  std::size_t shooter = 0;
  bool dry = false;
  glm::vec3 origin{0.0f};
  glm::vec3 end{0.0f};
  std::optional<std::size_t> victim;
  std::uint16_t damage = 0;
  bool headshot = false;
  std::optional<TargetHit> target_hit;
};

// Per-slot flags of one step, on the stack: join never seats more than MAX_PLAYERS.
using SlotFlags = std::array<bool, MAX_PLAYERS>;

// Works out one slot's shot without hurting anyone. It changes only the shooter's own state: the
// trigger hold, the seen view, the protection and what fire_shot does to the fighter.
std::optional<ShotRecord> rifle_trigger(DeathmatchSim& sim, const world::Arena& arena, std::size_t s,
                                        const FighterInput& input, const SlotFlags& alive,
                                        const SlotFlags& protected_, float dt) {
  DeathmatchPlayer& shooter = sim.player(s);
  Fighter& f = shooter.fighter;
  // This runs before the checks that refuse a shot, so trigger_fires gets the input and dt for
  // every taken slot on each active step.
  if (!trigger_fires(f, input.fire == 1, shooter.fire_hold, dt)) return std::nullopt;
  // The shooter's view serves this shot only.
  PoseList seen;
  if (shooter.seen_poses) seen = std::move(*shooter.seen_poses);
  // Moving the list out leaves the optional itself filled, so it has to be reset as well.
  shooter.seen_poses.reset();
  if (!alive[s] || f.knife_out || f.swap_timer > 0.0f || f.bolt_timer > 0.0f || f.reload_timer > 0.0f) {
    return std::nullopt;
  }
  // With rounds in reserve an empty magazine does nothing here; a dry fire is recorded only when
  // both are empty.
  if (f.magazine == 0) {
    if (f.reserve == 0) {
      ShotRecord dry;
      dry.shooter = s;
      dry.dry = true;
      return dry;
    }
    return std::nullopt;
  }
  // A real shot ends the shooter's protection, while a refused or dry one leaves it.
  shooter.spawn_protection = 0.0f;
  const ShotRay ray = fire_shot(f, sim.tick, s);
  const world::ShotTrace trace = arena.trace_shot(ray.origin, ray.direction, RIFLE_RANGE);
  // D is the distance at which the arena stops the shot, and the limit for both players and
  // targets.
  const float D = trace.distance;

  std::optional<std::size_t> victim;
  ZoneHitResult body;
  for (std::size_t v = 0; v < std::min(sim.players.size(), alive.size()); ++v) {
    if (v == s || !alive[v]) continue;
    // The shooter's seen pose is used where its view has one for this slot, the present pose
    // otherwise. Whether the victim is alive comes from this step's flags, not from the view.
    const RewoundPose pose = v < seen.size() && seen[v] ? *seen[v] : body_pose(sim.player(v).fighter);
    const ZoneHitResult hit = ray_hit_zone(ray.origin, ray.direction, pose, D);
    if (hit.zone == HitZone::None) continue;
    // Strictly nearer is required, so at equal distances the lower slot is struck.
    if (!victim || hit.distance < body.distance) {
      victim = v;
      body = hit;
    }
  }
  const std::optional<TargetStrike> strike = nearest_target(sim.targets, [&](const Capsule& c) -> std::optional<float> {
    const CapsuleHit hit = ray_capsule(ray.origin, ray.direction, D, c);
    if (!hit.hit) return std::nullopt;
    return hit.distance;
  });

  ShotRecord record;
  record.shooter = s;
  record.origin = ray.origin;
  float reach = D;
  // With a body at 12 and a target at 10 the shot ends at 10 and the victim is dropped; with both
  // at 10 the player is struck.
  if (strike && (!victim || body.distance > strike->distance)) {
    reach = strike->distance;
    victim.reset();
  } else if (victim) {
    reach = body.distance;
  }
  std::size_t passes = 0;
  for (const world::ShotSpan& span : trace.spans) {
    // Only spans entered before the shot ends weaken it: with entries at 3 and 8 and a reach of 5,
    // passes is 1.
    if (span.entry < reach) ++passes;
  }
  record.end = ray.origin + ray.direction * reach;
  if (strike && !victim && reach == strike->distance) {
    record.target_hit = TargetHit{s, passes, record.end, ray.origin, strike->target, strike->part, 0};
  }
  if (victim) {
    record.victim = victim;
    record.headshot = body.zone == HitZone::Head;
    // A protected player still stops the shot and remains its victim, but with damage 0 apply_shot
    // skips the hit.
    record.damage = protected_[*victim] ? 0 : rifle_damage(body.zone, passes);
  }
  return record;
}

void apply_shot(DeathmatchSim& sim, const ShotRecord& shot) {
  const std::uint8_t index = fighter_index(shot.shooter);
  // A dry fire only sends its event and doesn't count among the shots fired.
  if (shot.dry) {
    sim.events.emplace_back(event::DryFire{index});
    return;
  }
  if (shot.target_hit) sim.target_hits.push_back(*shot.target_hit);
  DeathmatchPlayer& shooter = sim.player(shot.shooter);
  shooter.fighter.last_shot_from = shot.origin;
  shooter.fighter.last_shot_to = shot.end;
  shooter.shots_fired = saturating_add(shooter.shots_fired);
  // Damage is set only together with a victim, so the optional can be dereferenced inside this
  // branch.
  if (shot.damage > 0) {
    shooter.hits = saturating_add(shooter.hits);
    if (shot.headshot) shooter.headshots = saturating_add(shooter.headshots);
    apply_hit(sim, shot.shooter, *shot.victim, shot.damage, shot.headshot, shot.origin, false);
  }
  // The Shot event follows the Hurt event that apply_hit adds for the same shot.
  sim.events.emplace_back(event::Shot{shot.damage > 0, shot.headshot, false, shot.origin, shot.end, index});
}

// One step of play in a fixed order: respawns and protection, weapons, the alive and protected
// flags, knives, rifle shots, and last the test for the end of the match.
void active_step(DeathmatchSim& sim, const world::Arena& arena, std::span<const FighterInput> inputs, float dt) {
  if (!sim.fixed_clock) sim.countdown -= dt;
  const std::size_t n = std::min(sim.players.size(), MAX_PLAYERS);
  std::array<FighterInput, MAX_PLAYERS> controls{};
  for (std::size_t slot = 0; slot < n; ++slot) {
    if (!sim.players[slot]) continue;
    controls[slot] = slot < inputs.size() ? inputs[slot] : default_input(sim.players[slot]->fighter);
  }

  for (std::size_t slot = 0; slot < n; ++slot) {
    if (!sim.players[slot]) continue;
    DeathmatchPlayer& p = *sim.players[slot];
    if (p.fighter.health == 0) {
      p.respawn_timer -= dt;
      // A player revived here skips the else branch, so its protection isn't shortened in the same
      // step.
      if (p.respawn_timer <= 0.0f) pick_spawn(sim, arena, slot);
    } else {
      p.spawn_protection = std::fmax(p.spawn_protection - dt, 0.0f);
    }
  }
  for (std::size_t slot = 0; slot < n; ++slot) {
    if (!sim.players[slot]) continue;
    tick_weapon(sim.players[slot]->fighter, fighter_index(slot), controls[slot], arena, dt, sim.events);
  }

  // The flags are taken after respawns and before knives and shots. A player killed by a knife in
  // this step can therefore still shoot, and one who gives up protection by firing is still
  // covered against the other rifle shots of the step.
  SlotFlags alive{};
  SlotFlags protected_{};
  for (std::size_t slot = 0; slot < n; ++slot) {
    if (!sim.players[slot]) continue;
    alive[slot] = sim.players[slot]->fighter.health > 0;
    protected_[slot] = sim.players[slot]->spawn_protection > 0.0f;
  }

  for (std::size_t slot = 0; slot < std::min(n, inputs.size()); ++slot) {
    if (!sim.players[slot] || inputs[slot].fire != 1) continue;
    DeathmatchPlayer& p = *sim.players[slot];
    // A thrown knife joins the list before the flight loop, so it already flies in this step.
    if (std::optional<Knife> knife = throw_knife(p.fighter, slot)) {
      p.spawn_protection = 0.0f;
      sim.knives.push_back(*knife);
      sim.events.emplace_back(event::KnifeThrown{fighter_index(slot)});
    }
  }
  for (std::size_t k = 0; k < sim.knives.size();) {
    // fly_knife holds a reference into sim.knives, so nothing it calls may add to or erase from
    // that list. After a removal k stays put, because the next knife has moved into its place.
    if (fly_knife(sim, arena, sim.knives[k], dt)) {
      ++k;
    } else {
      sim.knives.erase(sim.knives.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }

  // All shots are worked out first and applied afterwards, so two players who shoot each other in
  // the same step can both die. When several hit one victim, the lowest slot's shot is applied
  // first.
  std::vector<ShotRecord> shots;
  for (std::size_t slot = 0; slot < n; ++slot) {
    if (!sim.players[slot]) continue;
    if (auto shot = rifle_trigger(sim, arena, slot, controls[slot], alive, protected_, dt)) shots.push_back(*shot);
  }
  for (const ShotRecord& shot : shots) apply_shot(sim, shot);
  drop_seen_poses(sim);

  // A match with a fixed clock has no countdown and isn't ended by frags either.
  if (sim.fixed_clock) return;
  // The end is tested after the shots, so a frag in the very last step still counts.
  bool decided = sim.countdown <= 0.0f;
  for (const auto& p : sim.players) decided = decided || (p && p->kills >= FRAGS_TO_WIN);
  if (decided) sim.phase = MatchPhase::MatchOver;
}

}  // namespace

DeathmatchSim DeathmatchSim::create(MapId map) {
  DeathmatchSim sim;
  sim.map = map;
  sim.starts = maps::deathmatch_starts(map);
  return sim;
}

// Skips the warm-up and starts in play. With fixed_clock set the countdown stands still, so such a
// match runs until its owner stops it.
DeathmatchSim DeathmatchSim::with_starts(MapId map, std::vector<glm::vec3> starts, float respawn_delay) {
  DeathmatchSim sim = create(map);
  sim.phase = MatchPhase::Active;
  sim.countdown = MATCH_SECONDS;
  sim.starts = std::move(starts);
  sim.respawn_delay = respawn_delay;
  sim.fixed_clock = true;
  return sim;
}

DeathmatchPlayer& DeathmatchSim::player(std::size_t slot) {
  // Asking for an empty slot ends the program, so code that can meet one tests taken() first.
  if (!taken(slot)) fatal::end("deathmatch slot is not taken");
  return *players[slot];
}

const DeathmatchPlayer& DeathmatchSim::player(std::size_t slot) const {
  if (!taken(slot)) fatal::end("deathmatch slot is not taken");
  return *players[slot];
}

std::optional<std::size_t> DeathmatchSim::join(const world::Arena& arena) {
  // Without a start point there is nowhere to put a player, so joining is refused before a slot is
  // made.
  if (starts.empty()) return std::nullopt;
  std::size_t slot = 0;
  while (slot < players.size() && players[slot]) ++slot;
  // The lowest free slot is used first: with 0 and 2 taken, the newcomer gets 1. The list grows
  // only when it has no gap.
  if (slot == players.size()) {
    if (players.size() >= MAX_PLAYERS) return std::nullopt;
    players.emplace_back();
  }
  // A new player replaces whatever the slot held, so counters start afresh.
  players[slot] = DeathmatchPlayer{};
  pick_spawn(*this, arena, slot);
  return slot;
}

void DeathmatchSim::remove(std::size_t slot) {
  if (slot >= players.size()) return;
  players[slot].reset();
  for (auto& p : players) {
    // The slot may be given to someone else later, and an old reference would then name the
    // newcomer as the killer.
    if (p && p->killed_by == slot) p->killed_by.reset();
  }
  // The leaver's knives go too, since their owner must be a taken slot when they land. Afterwards
  // only empty slots at the end are trimmed, because the others must keep their numbers: with 0 to
  // 2 taken, removing 1 leaves three entries, and then removing 2 leaves one.
  std::erase_if(knives, [slot](const Knife& k) { return k.owner == slot; });
  while (!players.empty() && !players.back()) players.pop_back();
}

void DeathmatchSim::set_seen_poses(std::size_t slot, PoseList poses) {
  // A view for an empty slot is ignored. A stored one is used or dropped in the next step.
  if (taken(slot)) players[slot]->seen_poses = std::move(poses);
}

PoseList DeathmatchSim::poses() const {
  // The list is indexed by slot, with an empty entry for each free one, which is how rifle_trigger
  // reads it.
  PoseList out(players.size());
  for (std::size_t slot = 0; slot < players.size(); ++slot) {
    if (players[slot]) out[slot] = body_pose(players[slot]->fighter);
  }
  return out;
}

void DeathmatchSim::step(const world::Arena& arena, std::span<const FighterInput> inputs, float dt) {
  // These lists hold the results of one step, so the caller has to read them before stepping
  // again. Entries that damage() adds between steps are cleared here as well.
  events.clear();
  frags.clear();
  hit_notices.clear();
  target_hits.clear();
  tick += 1;
  if (fixed_clock) {
    // Multiplying the tick by dt in double precision avoids the drift of adding up floats, but it
    // needs the same dt on every step.
    elapsed = static_cast<float>(static_cast<double>(dt) * static_cast<double>(tick));
  } else {
    elapsed += dt;
  }
  switch (phase) {
    case MatchPhase::RoundOver:
    case MatchPhase::MatchOver:
      // After the end only the tick and elapsed time go on.
      drop_seen_poses(*this);
      return;
    case MatchPhase::Warmup:
      warmup_step(*this, inputs, dt);
      drop_seen_poses(*this);
      return;
    case MatchPhase::Active:
      active_step(*this, arena, inputs, dt);
      return;
  }
}

// Shared by knives and rifle shots. It doesn't look at spawn protection, so the callers settle
// that first.
void apply_hit(DeathmatchSim& sim, std::size_t attacker, std::size_t victim, std::uint16_t damage, bool headshot,
               glm::vec3 attacker_point, bool knife) {
  if (!sim.taken(victim)) return;
  DeathmatchPlayer& v = *sim.players[victim];
  const std::uint16_t old = v.fighter.health;
  // The comparison keeps the unsigned health from wrapping: 30 health less 50 damage gives 0, not
  // 65516.
  v.fighter.health = damage >= old ? 0 : static_cast<std::uint16_t>(old - damage);
  v.fighter.hits_taken += 1;
  v.fighter.last_hit_head = headshot;
  sim.events.emplace_back(event::Hurt{fighter_index(victim)});
  sim.hit_notices.push_back(HitNotice{attacker, victim, attacker_point, headshot, knife});
  // Only the hit that takes health from above 0 to 0 counts as a death, so further hits on the
  // same victim in one step give no second frag.
  if (old == 0 || v.fighter.health != 0) return;
  v.deaths = saturating_add(v.deaths);
  v.streak = 0;
  v.killed_by = attacker;
  // active_step counts this down and then picks a new spawn.
  v.respawn_timer = sim.respawn_delay;
  v.spawn_protection = 0.0f;
  v.fighter.velocity = glm::vec3(0.0f);
  v.fighter.scope = 0;
  sim.frags.push_back(Frag{attacker, victim, headshot, knife});
  // The death and the frag stand even when the attacker's slot is empty; only the credit is left
  // out.
  if (!sim.taken(attacker)) return;
  DeathmatchPlayer& a = *sim.players[attacker];
  a.kills = saturating_add(a.kills);
  // standings() uses this tick to break ties.
  a.last_kill_tick = sim.tick;
  a.streak = saturating_add(a.streak);
  a.best_streak = std::max(a.best_streak, a.streak);
}

// Applies harm that has no attacker, so it credits nobody and adds no frag or hit notice. The
// result is true only when this call kills the player.
bool DeathmatchSim::damage(std::size_t slot, float amount) {
  // Any positive amount costs at least one point, as 0.2 becomes 1; rifle damage rounds to the
  // nearest instead.
  const float rounded = std::ceil(amount);
  const std::uint16_t hurt =
      !(rounded > 0.0f) ? 0 : (rounded >= 65535.0f ? 65535 : static_cast<std::uint16_t>(rounded));
  if (hurt == 0 || !taken(slot)) return false;
  DeathmatchPlayer& p = *players[slot];
  if (p.spawn_protection > 0.0f || p.fighter.health == 0) return false;
  p.fighter.health = hurt >= p.fighter.health ? 0 : static_cast<std::uint16_t>(p.fighter.health - hurt);
  p.fighter.hits_taken += 1;
  p.fighter.last_hit_head = false;
  events.emplace_back(event::Hurt{fighter_index(slot)});
  if (p.fighter.health != 0) return false;
  p.deaths = saturating_add(p.deaths);
  p.streak = 0;
  // An earlier killer must not be shown for this death.
  p.killed_by.reset();
  p.respawn_timer = respawn_delay;
  p.spawn_protection = 0.0f;
  p.fighter.velocity = glm::vec3(0.0f);
  p.fighter.scope = 0;
  return true;
}

std::vector<std::size_t> DeathmatchSim::standings() const {
  std::vector<std::size_t> order;
  for (std::size_t slot = 0; slot < players.size(); ++slot) {
    if (players[slot]) order.push_back(slot);
  }
  // More kills come first, then fewer deaths, then the earlier last kill, then the lower slot.
  // With 10 kills each, 4 deaths rank above 6; if those are equal too, the one who got to 10 first
  // leads.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    const DeathmatchPlayer& pa = *players[a];
    const DeathmatchPlayer& pb = *players[b];
    if (pa.kills != pb.kills) return pa.kills > pb.kills;
    if (pa.deaths != pb.deaths) return pa.deaths < pb.deaths;
    if (pa.last_kill_tick != pb.last_kill_tick) return pa.last_kill_tick < pb.last_kill_tick;
    return a < b;
  });
  return order;
}

std::optional<std::size_t> DeathmatchSim::winner() const {
  if (phase != MatchPhase::MatchOver) return std::nullopt;
  const std::vector<std::size_t> order = standings();
  // Everyone may have left by the end, and then there is no winner.
  if (order.empty()) return std::nullopt;
  return order.front();
}

std::size_t DeathmatchSim::player_count() const {
  return static_cast<std::size_t>(std::ranges::count_if(players, [](const auto& p) { return p.has_value(); }));
}

// Seated players stay in their slots while scores, knives and marks are cleared. The tick isn't
// reset and goes on counting.
void DeathmatchSim::restart(const world::Arena& arena) {
  phase = MatchPhase::Warmup;
  countdown = WARMUP_SECONDS;
  elapsed = 0.0f;
  knives.clear();
  knife_marks.clear();
  for (auto& p : players) {
    if (!p) continue;
    p->last_kill_tick = 0;
    p->fighter.health = 0;
    p->kills = p->deaths = p->shots_fired = p->hits = p->headshots = p->streak = p->best_streak = 0;
  }
  // Placing runs as a second pass, so when the first spawn is picked nobody is still alive at an
  // old position.
  for (std::size_t slot = 0; slot < players.size(); ++slot) {
    if (players[slot]) pick_spawn(*this, arena, slot);
  }
}

}  // namespace simulation::deathmatch
