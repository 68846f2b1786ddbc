/*
 * Turns a bot's stored state and the current simulation into one FighterInput per drive_bot call.
 * The call first settles orders, hits and shots, then runs sightings, target selection, target
 * upkeep and the progress check in that order, because the later steps read what the earlier ones
 * left in HuntBot. Control then passes to aim_and_fire when there is a target, to investigate when
 * a tracked human is worth a look, and otherwise to roam. Sightings, routes and progress are
 * worked out on update ticks, while turning and firing are decided on the calls in between as
 * well.
 */
#include "bots/hunter_ai/drive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

#include "game/world/arena.h"

namespace hunter_ai {

namespace {

namespace hunt = simulation::hunt;
using hunt::HuntSim;
using hunt::SightState;
using hunt::wrap;
using simulation::Fighter;
using simulation::FighterInput;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float SIGHT = hunt::SIGHT_DISTANCE;
constexpr float ATTACKER_SIGHT = 150.0f;
constexpr float THREAT_NEAR = 5.0f;
constexpr float CALM_THREAT = 35.0f;
// Two distances stop the weapons from swapping back and forth: with ammunition left, the knife
// comes out at 6 and goes away beyond 8, so at 7 whichever is in hand stays.
constexpr float KNIFE_KEEP = 8.0f;
constexpr float KNIFE_DRAW = 6.0f;
constexpr float NEAR_AIM = 9.0f;
constexpr float STEADY_ERROR = 0.15f;
constexpr float MAX_STEADINESS = 1.5f;
constexpr float FIRE_RESIDUAL = 0.012f;
// Turn rates in radians per unit of dt; callers multiply by dt to get the largest step for one
// call.
constexpr float AIM_TURN = 4.0f;
constexpr float WALK_TURN = 2.5f;
constexpr float AHEAD = 0.6f;
constexpr float LOST_RESTART = 1.8f;
constexpr float REACQUIRED = 0.35f;
constexpr float AIM_DECAY = 0.3f;
constexpr std::uint64_t PROGRESS_PERIOD = 216;
constexpr std::uint64_t ORDER_PROGRESS_PERIOD = 108;
constexpr float STUCK_DISTANCE = 0.5f;
constexpr float ORDER_STUCK_DISTANCE = 0.25f;
constexpr float PROBE = 2.0f;
constexpr float PILE_ROUTE_REACH = 60.0f;
constexpr std::uint64_t PILE_ROUTE_TICKS = 5760;
constexpr std::uint64_t PAD_ROUTE_TICKS = 17280;
constexpr std::uint64_t POINT_ROUTE_TICKS = 3600;
constexpr float POINT_REACHED = 3.0f;
constexpr float PILE_ARRIVED = 0.8f;
constexpr float PAD_ARRIVED = 2.5f;
constexpr float WANDER_HALF = 150.0f;
constexpr float FLEE_DISTANCE = 40.0f;
constexpr float FLEE_KEEP = 10.0f;
constexpr float FLEE_RENEW = 15.0f;
constexpr float INF = std::numeric_limits<float>::infinity();

float dist2d(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Holds no generator: the inputs are the seed, so callers vary the tick, the seat or a counter to
// get a fresh draw.
float rand(std::uint64_t use, std::initializer_list<std::uint64_t> inputs) {
  return hunt::mix_unit(hunt::use_seed(use, inputs));
}

bool live(const HuntSim& h, std::size_t slot) { return h.dm.taken(slot) && h.dm.player(slot).fighter.health > 0; }

// The difference is wrapped before it is clamped, so the turn takes the short way over the seam:
// from 3.0 to -3.0 is a step of about 0.28, not -6.
float turn_toward(float from, float to, float max_step) {
  return wrap(from + std::clamp(wrap(to - from), -max_step, max_step));
}

// Yaw 0 looks along -z and positive yaw turns towards -x: d = (-1, 0, 0) gives pi/2. probe_open
// builds its direction by the same convention, so the two must change together.
float yaw_to(glm::vec3 d) { return std::atan2(-d.x, -d.z); }
// The floor on the length avoids dividing by zero, and the clamp keeps rounding from pushing asin
// out of its domain.
float pitch_to(glm::vec3 d) {
  const float dist = glm::length(d);
  return std::asin(std::clamp(d.y / std::max(dist, 0.001f), -1.0f, 1.0f));
}

FighterInput neutral(float yaw, float pitch) {
  FighterInput in;
  in.yaw = wrap(yaw);
  in.pitch = pitch;
  in.drone_mode = 1;  // standing stance
  return in;
}

// A probe along heading h is open when neither the knee nor the head ray meets anything within 2 m.
bool probe_open(const world::Arena& arena, glm::vec3 feet, float h) {
  const glm::vec3 dir(-std::sin(h), 0.0f, -std::cos(h));
  return !arena.ray_blocked(feet + glm::vec3(0, 0.5f, 0), dir, PROBE) &&
         !arena.ray_blocked(feet + glm::vec3(0, 1.2f, 0), dir, PROBE);
}

// The first open heading of six around `h`, turning to side `s` first; straight back when all are blocked.
float detour_heading(const world::Arena& arena, glm::vec3 feet, float h, float s) {
  // With h = 0 and s = 1 the order is 0.8, -0.8, 1.6, -1.6, 2.4, -2.4, so the smallest turn that
  // is open wins.
  for (const float step : {0.8f, 1.6f, 2.4f}) {
    if (probe_open(arena, feet, h + step * s)) return wrap(h + step * s);
    if (probe_open(arena, feet, h - step * s)) return wrap(h - step * s);
  }
  return wrap(h + PI);
}

float side_of(float u) { return u < 0.5f ? 1.0f : -1.0f; }

// Aim built up on one target must not carry over to the next, so this runs whenever the target is
// dropped or changes.
void clear_aim(HuntBot& bot) {
  bot.aim = 0;
  bot.steadiness = 0;
  bot.lost = 0;
  bot.threshold = {};
}

void drop_target(HuntBot& bot) {
  bot.target = BotTarget{};
  clear_aim(bot);
}

// The facts of one drive_bot call, gathered once so that the steps agree on them. It holds
// references and must not outlive the call.
struct Context {
  const HuntSim& h;
  const world::Arena& arena;
  const BotSeatView& view;
  const Fighter& f;
  glm::vec3 eye;
  std::uint64_t now;
  std::size_t seat;
  bool active;
  bool early;
  bool banking;
  bool calm;
  bool update;
};

// The bound is tested first because the view's table is read only for seats below SIGHTING_SEATS;
// higher seats count as not human.
bool human(const BotSeatView& view, std::size_t j) { return j < hunt::SIGHTING_SEATS && view.human[j]; }

// Moves a sighting from None to Tracking on first sight, to Locked once awareness is full, and
// back to None when it fades or grows old.
void update_sightings(HuntBot& bot, const Context& c) {
  for (std::size_t j = 0; j < hunt::SIGHTING_SEATS; ++j) {
    hunt::Sighting& s = bot.sightings[j];
    // Memory is wiped for the dead, for the bot itself, for other bots, and for humans in grace
    // unless the bot is calm.
    if (!live(c.h, j) || j == c.seat || !c.view.human[j] || (c.view.grace[j] && !c.calm)) {
      s = {};
      continue;
    }
    const glm::vec3 chest = simulation::chest_point(c.h.dm.player(j).fighter);
    const bool visible = glm::distance(chest, c.eye) <= SIGHT && hunt::clear_line(c.arena, c.eye, chest) &&
                         hunt::in_view(c.f, chest);
    if (s.state == SightState::None) {
      if (visible) s = hunt::Sighting{c.now, c.now, 0.0f, chest, true, SightState::Tracking};
      continue;
    }
    // Time since this sighting was last updated, in units of 144 ticks.
    const float e = static_cast<float>(c.now - s.updated) / 144.0f;
    if (visible) {
      // Awareness grows only if the previous update saw the human too, so the first glimpse after
      // a gap adds nothing.
      if (s.was_visible) s.awareness += e;
      s.seen = c.now;
      s.position = chest;
    } else if (s.state == SightState::Tracking) {
      // An idle bot keeps gaining awareness of a human who slipped out of view, unless two or more
      // already chase them. Otherwise it drains at a quarter of the rate: 144 ticks cost 0.25.
      const bool hunting = bot.target.kind == TargetKind::None && !c.calm && c.view.chasers[j] <= 1;
      s.awareness += hunting ? e : -0.25f * e;
    }
    if (s.state == SightState::Tracking) {
      if (s.awareness >= hunt::LOCKED_AWARENESS) {
        s.state = SightState::Locked;
        s.awareness = hunt::LOCKED_AWARENESS;
        // Makes the select_target call that follows in the same drive_bot run at once instead of
        // waiting for its next turn.
        bot.next_selection = c.now;
      } else if (s.awareness <= 0.0f && !visible) {
        s = {};
        continue;
      }
    } else if (c.now - s.seen >= FORGET_TICKS) {
      s = {};
      continue;
    }
    s.awareness = std::clamp(s.awareness, 0.0f, hunt::LOCKED_AWARENESS);
    s.was_visible = visible;
    s.updated = c.now;
  }
}

// The best target so far. The infinite starting distance lets the first offer win, and an empty
// seat means there was none.
struct Candidate {
  std::optional<std::size_t> seat;
  float distance = INF;
  bool remembered = false;
  bool mark = false;
};

// The strict comparison keeps the earlier offer on a tie, which here is the lower seat.
void offer(Candidate& best, std::size_t seat, float distance, bool remembered, bool mark) {
  if (distance < best.distance) best = Candidate{seat, distance, remembered, mark};
}

bool recent_attacker(const HuntBot& bot, std::size_t j, std::uint64_t now) {
  return bot.attacker && bot.attacker->seat == j && now - bot.attacker->tick < ATTACKER_TICKS;
}

bool current_hunter(const HuntBot& bot, std::size_t j) {
  return bot.target.kind == TargetKind::Hunter && bot.target.index == j;
}

// Picks a target by rank. A threat beats everything, even an order; then comes the ordered target;
// without an order the nearest monster in reach goes before a hunter.
void select_target(HuntBot& bot, const Context& c) {
  bot.next_selection = c.now + SELECT_EVERY;
  Candidate threat, best;
  for (std::size_t j = 0; j < c.h.dm.players.size(); ++j) {
    if (j == c.seat || !live(c.h, j)) continue;
    const glm::vec3 chest = simulation::chest_point(c.h.dm.player(j).fighter);
    const bool attacker = recent_attacker(bot, j, c.now);
    // A recent attacker is looked for out to 150 in place of the normal sight distance.
    const float range = attacker ? ATTACKER_SIGHT : SIGHT;
    const float d = glm::distance(chest, c.eye);
    const bool is_human = human(c.view, j);
    bool allow_live = false;
    if (d <= range && hunt::clear_line(c.arena, c.eye, chest)) {
      // A hunter within 5, or a recent attacker, with a clear line is a threat whichever way the
      // bot faces, and grace, calm and quarrels are not consulted.
      if (d <= THREAT_NEAR || attacker) {
        offer(threat, j, d, false, true);
        continue;
      }
      if (!is_human) {
        if (hunt::bots_quarrel(c.seat, bot.aggression, j, c.now)) offer(best, j, d, false, false);
        continue;
      }
      // A human in grace is treated like another bot, subject to bots_quarrel, unless this bot
      // already has them as its target, locked and recently seen.
      if (c.view.grace[j] && !c.calm && hunt::in_view(c.f, chest)) {
        const hunt::Sighting& s = bot.sightings[j];
        const bool kept = current_hunter(bot, j) && s.state == SightState::Locked && c.now - s.seen <= hunt::REMEMBER_TICKS;
        if (!kept) {
          if (hunt::bots_quarrel(c.seat, bot.aggression, j, c.now)) offer(best, j, d, false, false);
          continue;
        }
      }
      // The human is in range with a clear line, so the true position may be used below if it is
      // also in view. Without a clear line, only memory can offer them.
      allow_live = true;
    } else if (!is_human) {
      continue;
    }
    // A remembered human.
    const hunt::Sighting& s = bot.sightings[j];
    if (!hunt::remembered(s, c.now)) continue;
    // Two chasers or grace stop a bot from taking up a new human, but a bot already on that target
    // may go on.
    if (!current_hunter(bot, j) && (c.view.chasers[j] >= 2 || (c.view.grace[j] && !c.calm))) continue;
    const bool live_point = allow_live && hunt::in_view(c.f, chest);
    // Distance is measured to the last seen place when the human is out of view, so the choice
    // does not use a position the bot cannot see.
    const glm::vec3 point = live_point ? chest : s.position;
    const float distance = glm::distance(point, c.eye);
    if (!c.calm) {
      // A calm bot drops this offer altogether and takes a human only as a threat, when in view
      // and within 35.
      offer(best, j, distance, !live_point, false);
    } else if (live_point && distance <= CALM_THREAT) {
      offer(threat, j, distance, false, false);
    }
  }

  BotTarget chosen;
  if (threat.seat) {
    chosen = BotTarget{TargetKind::Hunter, *threat.seat, std::nullopt, threat.remembered, threat.mark};
  } else if (c.active) {
    // If the ordered target cannot be found, chosen stays empty; no other target takes its place
    // while the order runs.
    const Order& o = bot.order;
    if (o.choice == OrderTarget::Monster) {
      if (const auto line = hunt::line_to_monster(c.h.monsters, c.arena, c.f, o.index, c.early)) {
        chosen = BotTarget{TargetKind::Monster, o.index, line->zone, false, false};
      }
    } else if (o.choice == OrderTarget::Hunter) {
      const std::optional<std::size_t> mine =
          bot.target.kind == TargetKind::Hunter ? std::optional(bot.target.index) : std::nullopt;
      if (const auto sensed = hunt::sense_hunter(c.seat, bot.sightings, mine, bot.aggression, c.h.dm, c.arena, c.view,
                                                 o.index, c.now, c.early)) {
        chosen = BotTarget{TargetKind::Hunter, sensed->seat, std::nullopt, sensed->remembered, false};
      }
    }
  } else {
    // A calm bot engages monsters only at the close range, so it is not drawn off its way by
    // distant ones.
    const float reach = c.calm ? hunt::CLOSE_FIRE_RANGE : hunt::FIRE_RANGE;
    float nearest = INF;
    for (std::size_t i = 0; i < c.h.monsters.size(); ++i) {
      const auto& m = c.h.monsters[i];
      // A cheap test on the body position before aim_point is worked out. The margin allows for an
      // aim point nearer than the body position; the exact reach is tested afterwards.
      if (!(m.body.hp > 0) || glm::distance(m.body.position, c.eye) > reach + hunt::POSE_MARGIN) continue;
      const auto a = hunt::aim_point(m.body, c.eye, c.arena);
      if (!a) continue;
      const float d = glm::distance(a->point, c.eye);
      if (d <= reach && d < nearest) {
        nearest = d;
        chosen = BotTarget{TargetKind::Monster, i, a->zone, false, false};
      }
    }
    if (chosen.kind == TargetKind::None && !c.calm && best.seat) {
      chosen = BotTarget{TargetKind::Hunter, *best.seat, std::nullopt, best.remembered, best.mark};
    }
  }

  // With no ammunition at all only the knife is left, and it is used on hunters alone. Monsters
  // are given up, as are hunters beyond 8 and, under an order, remembered ones.
  if (c.f.magazine == 0 && c.f.reserve == 0) {
    if (chosen.kind == TargetKind::Monster) {
      chosen = {};
    } else if (chosen.kind == TargetKind::Hunter) {
      const bool close = glm::distance(simulation::chest_point(c.h.dm.player(chosen.index).fighter), c.eye) <= KNIFE_KEEP;
      if (!close || (c.active && chosen.remembered)) chosen = {};
    }
  }

  if (chosen.kind == TargetKind::None) {
    if (bot.target.kind != TargetKind::None) clear_aim(bot);
    bot.target = BotTarget{};
    return;
  }
  // Only another kind or index resets the aim. A new zone on the same monster, or a change to or
  // from memory, keeps the steadiness gained.
  if (chosen.kind != bot.target.kind || chosen.index != bot.target.index) clear_aim(bot);
  bot.target = chosen;
}

// Drops a dead or vanished target on whichever call notices it, but tests the line of sight only
// on update ticks.
void upkeep_target(HuntBot& bot, const Context& c) {
  BotTarget& t = bot.target;
  if (t.kind == TargetKind::None) return;
  // The stored index may lie past the end of the monster list if it has shrunk since selection, so
  // the size is checked before the body is read.
  const bool gone = t.kind == TargetKind::Monster
                        ? t.index >= c.h.monsters.size() || !(c.h.monsters[t.index].body.hp > 0)
                        : !live(c.h, t.index);
  if (gone) return drop_target(bot);
  if (!c.update) return;
  const auto point = hunt::target_point(t.zone.has_value(), t.zone.value_or(0), c.h, t.kind == TargetKind::Monster, t.index);
  if (!point) return drop_target(bot);
  // An unmarked human who goes out of sight may live on as remembered while the sighting is locked
  // and recent. Monsters, bots and marked threats skip this and are dropped as soon as the line
  // breaks.
  if (t.kind == TargetKind::Hunter && human(c.view, t.index) && !t.threat) {
    if (glm::distance(*point, c.eye) <= SIGHT && hunt::in_view(c.f, *point) && c.arena.line_of_sight(c.eye, *point)) {
      t.remembered = false;
      return;
    }
    const hunt::Sighting& s = bot.sightings[t.index];
    if (!c.calm && s.state == SightState::Locked && c.now - s.seen <= hunt::REMEMBER_TICKS) {
      t.remembered = true;
      return;
    }
    return drop_target(bot);
  }
  if (!c.arena.line_of_sight(c.eye, *point)) return drop_target(bot);
  t.remembered = false;
}

// Compares the position with that of one period ago, 216 ticks without an order and 108 with one,
// to find a bot that is stuck.
void check_progress(HuntBot& bot, const Context& c) {
  const std::uint64_t period = c.active ? ORDER_PROGRESS_PERIOD : PROGRESS_PERIOD;
  if (c.now < bot.progress_tick + period) return;
  const float moved_by = dist2d(c.f.feet, bot.progress_position);
  bool stuck = false;
  if (!c.active) {
    // The flag comes from the previous call, so a bot that was standing or turning on the spot
    // then is not taken for stuck.
    stuck = bot.moved && moved_by < STUCK_DISTANCE;
  } else {
    // The moved flag is not consulted here; under an order, time spent standing is kept out by
    // pushing progress_tick forward instead.
    stuck = moved_by < ORDER_STUCK_DISTANCE;
    if (stuck) {
      const float s = side_of(rand(hunt::uses::STUCK_SIDE, {c.now, c.seat}));
      bot.detour = Detour{detour_heading(c.arena, c.f.feet, c.f.yaw, s), c.now + DETOUR_TICKS};
    }
  }
  if (stuck) {
    bot.jump_wanted = true;
    if (bot.stuck_count < 255) ++bot.stuck_count;
    // The fourth stuck check in a row gives up the route and the detour, so that roam chooses a
    // new goal on its next update.
    if (bot.stuck_count > 3) {
      bot.stuck_count = 0;
      bot.route = Route{};
      bot.detour.reset();
    }
  } else {
    bot.stuck_count = 0;
  }
  bot.progress_position = c.f.feet;
  bot.progress_tick = c.now;
}

// Standing still to aim or look: an order's progress clock waits, the script's restarts here.
void hold_progress(HuntBot& bot, const Context& c) {
  bot.moved = false;
  if (c.active) {
    // Moving the start along with the clock freezes the elapsed time: 100 at tick 150 becomes 101
    // at tick 151, still 50 apart. The min keeps it from passing the present.
    bot.progress_tick = std::min(bot.progress_tick + 1, c.now);
  } else {
    bot.progress_position = c.f.feet;
    bot.progress_tick = c.now;
  }
}

// Aiming and the weapons; none when the target has no point (it was dropped).
std::optional<FighterInput> aim_and_fire(HuntBot& bot, const Context& c, float dt) {
  // A reference into the bot, so drop_target empties t as well; nothing may read it after that.
  const BotTarget& t = bot.target;
  std::optional<glm::vec3> point;
  // A remembered target is aimed at where it was last seen, not where it is now.
  if (t.remembered) {
    if (t.index < hunt::SIGHTING_SEATS && bot.sightings[t.index].state != SightState::None) {
      point = bot.sightings[t.index].position;
    }
  } else {
    point = hunt::target_point(t.zone.has_value(), t.zone.value_or(0), c.h, t.kind == TargetKind::Monster, t.index);
  }
  if (!point) {
    drop_target(bot);
    return std::nullopt;
  }
  const float per_seat = seat_skill(c.seat);
  // The cap on aim. Firing needs aim to reach per_seat, so a cap below per_seat would silence the
  // bot.
  const float skill = c.active ? per_seat : 1.05f;
  const Trigger trigger = c.active ? bot.order.trigger : Trigger::Script;

  if (t.remembered) {
    // Aim and steadiness fade by 0.3 per unit of dt while the target is out of sight.
    bot.lost += dt;
    bot.aim = std::max(std::min(bot.aim, skill) - AIM_DECAY * dt, 0.0f);
    bot.steadiness = std::max(bot.steadiness - AIM_DECAY * dt, 0.0f);
  } else {
    // A steadiness of 1.5 has faded to about 0.96 after 1.8 out of sight. A shorter loss resumes
    // from the faded value, but from 1.8 on both start again at 0.35 with a new threshold.
    if (bot.lost >= LOST_RESTART) {
      bot.steadiness = REACQUIRED;
      bot.threshold.rolled = false;
      bot.aim = REACQUIRED;
    }
    bot.lost = 0;
    bot.aim = std::min(bot.aim + dt, skill);
  }
  hold_progress(bot, c);

  const glm::vec3 d = *point - c.eye;
  const float dist = glm::length(d);
  const float want_yaw = yaw_to(d);
  const float want_pitch = pitch_to(d);
  const bool near = dist <= NEAR_AIM;
  const bool scoped = c.f.scope != 0;

  // The bot's own sidestep goes before the one in the order, which applies only when no own step
  // is running.
  if (bot.sidestep && c.now >= bot.sidestep->until) bot.sidestep.reset();
  std::optional<float> side;
  if (bot.sidestep) side = bot.sidestep->direction;
  else if (c.active && bot.order.sidestep) side = bot.order.direction;

  const float error = std::max(std::fabs(wrap(want_yaw - c.f.yaw)), std::fabs(wrap(want_pitch - c.f.pitch)));
  // Steadiness grows only when near or scoped, nearly on target, not sidestepping and with the
  // target in sight.
  if ((near || scoped) && error <= STEADY_ERROR && !side && !t.remembered) {
    bot.steadiness = std::min(bot.steadiness + dt, MAX_STEADINESS);
  }
  if (!bot.threshold.rolled) {
    // Rolled once and kept until a shot, a long loss or a new target. It runs from 0.9 up to 1.5,
    // within what steadiness can reach; a draw of 0.5 gives 1.2.
    bot.threshold = Threshold{true, 0.9f + 0.6f * rand(hunt::uses::THRESHOLD, {c.now, c.seat})};
  }

  const float k = std::clamp(bot.steadiness / MAX_STEADINESS, 0.0f, 1.0f);
  const float u_seat = rand(hunt::uses::SKILL, {c.seat});
  // Spread shrinks with the square of the missing steadiness: 0.18 at k = 0, 0.048 at 0.5 and
  // 0.004 at 1, then scaled by 0.75 to 1.25 according to the seat.
  const float spread = ((1 - k) * (1 - k) * 0.176f + 0.004f) * (1 + 0.25f * (2 * u_seat - 1));
  // The different offsets keep a hunter and a monster with the same index from sharing their
  // noise.
  const std::uint64_t key = t.kind == TargetKind::Hunter ? t.index + 1 : t.index + 1000;
  // Dividing the tick by 20 holds the same error for 20 ticks, so the aim drifts in steps the turn
  // can follow instead of shaking on each call.
  const std::uint64_t noise = hunt::use_seed(hunt::uses::AIM_NOISE, {c.seat, key, c.now / 20});
  const float aim_yaw = want_yaw + spread * (2 * hunt::draw(noise, 0) - 1);
  const float aim_pitch = want_pitch + spread * (hunt::draw(noise, 1) - 0.5f);

  FighterInput in = neutral(turn_toward(c.f.yaw, aim_yaw, AIM_TURN * dt), 0.0f);
  in.pitch = c.f.pitch + std::clamp(wrap(aim_pitch - c.f.pitch), -AIM_TURN * dt, AIM_TURN * dt);
  // What is left to turn after this step, measured to the noisy aim and not to the target itself.
  // A shot can therefore pass the residual test and still be off by the spread.
  const float residual = std::max(std::fabs(wrap(aim_yaw - in.yaw)), std::fabs(wrap(aim_pitch - in.pitch)));
  if (side) in.move_right = *side;

  const bool no_ammo = c.f.magazine == 0 && c.f.reserve == 0;
  const float knife_reach = c.f.knife_out || no_ammo ? KNIFE_KEEP : KNIFE_DRAW;
  const bool live_hunter = t.kind == TargetKind::Hunter && !t.remembered;
  // The knife is put away unless the target is a hunter in sight. The return skips firing, and the
  // swap waits until no other swap is running.
  if (!live_hunter && c.f.knife_out) {
    if (c.f.swap_timer == 0.0f) in.swap = 1;
    return in;
  }
  // Distance and weapon disagree, so swap first and leave firing to a later call.
  if (live_hunter && (dist <= knife_reach) != c.f.knife_out) {
    if (c.f.swap_timer == 0.0f) in.swap = 1;
    return in;
  }
  bool want = bot.steadiness >= bot.threshold.value;
  // Hold stops fire outright, while Fire skips the wait for steadiness. Both still pass through
  // the next test, so even an ordered shot needs enough aim, a small residual and a target in
  // sight.
  if (c.active && trigger == Trigger::Hold) want = false;
  if (c.active && trigger == Trigger::Fire) want = true;
  want = want && bot.aim >= per_seat && residual < FIRE_RESIDUAL && !t.remembered;
  if (c.f.knife_out) {
    if (want && c.f.swap_timer == 0.0f && c.f.throw_cooldown == 0.0f) in.fire = 1;
    return in;
  }
  const bool idle = c.f.bolt_timer == 0.0f && c.f.reload_timer == 0.0f && c.f.swap_timer == 0.0f;
  if (idle && c.f.magazine == 0 && c.f.reserve != 0) in.reload = 1;
  if (idle && c.f.scope == 0 && dist > NEAR_AIM) in.scope = 1;
  // The gun fires only with no timer running, the scope settled and no sidestep. Within 9 it may
  // fire unscoped.
  if (want && idle && c.f.scope_settle == 0.0f && !side && (scoped || near)) in.fire = 1;
  return in;
}

// Turns to face the nearest human still being tracked, without walking or firing. Facing the spot
// can bring the human into view, which lets awareness build up to a lock.
std::optional<FighterInput> investigate(HuntBot& bot, const Context& c, float dt) {
  std::optional<std::size_t> pick;
  float nearest = INF;
  for (std::size_t j = 0; j < hunt::SIGHTING_SEATS; ++j) {
    const hunt::Sighting& s = bot.sightings[j];
    if (s.state != SightState::Tracking || c.view.chasers[j] > 1 || c.view.grace[j]) continue;
    const float d = glm::distance(s.position, c.eye);
    if (d < nearest) {
      nearest = d;
      pick = j;
    }
  }
  if (!pick) return std::nullopt;
  hold_progress(bot, c);
  const glm::vec3 d = bot.sightings[*pick].position - c.eye;
  FighterInput in = neutral(turn_toward(c.f.yaw, yaw_to(d), AIM_TURN * dt), 0.0f);
  in.pitch = c.f.pitch + std::clamp(wrap(pitch_to(d) - c.f.pitch), -AIM_TURN * dt, AIM_TURN * dt);
  if (c.f.magazine < 3 && c.f.reserve > 0) in.reload = 1;
  if (c.f.knife_out && c.f.swap_timer == 0.0f) in.swap = 1;
  return in;
}

Route point_route(glm::vec3 goal, std::uint64_t now) { return Route{RouteKind::Point, 0, now, goal}; }

// Keeps the current route while it is still valid and otherwise picks a new one: pad when banking,
// flight, nearest pile, then a wander point.
void choose_route(HuntBot& bot, const Context& c, std::uint16_t carried) {
  if (c.active && bot.order.plan == Plan::Stay) {
    bot.route = Route{};
    bot.walking = false;
    return;
  }
  // Banking replaces other routes at once but leaves a running pad route alone, so its age goes on
  // counting.
  if (c.banking && bot.route.kind != RouteKind::Pad) bot.route = Route{RouteKind::Pad, 0, c.now, c.h.pad};
  const std::uint64_t age = c.now - bot.route.start;
  bool keep = false;
  switch (bot.route.kind) {
    case RouteKind::Pile:
      // A pile route ends as soon as its trophy is gone from the list, so the bot does not walk to
      // an empty spot.
      keep = age <= PILE_ROUTE_TICKS &&
             std::ranges::any_of(c.h.trophies, [&](const hunt::Trophy& t) { return t.id == bot.route.trophy; });
      break;
    case RouteKind::Pad:
      keep = (carried > 0 || c.banking || !c.active) && age <= PAD_ROUTE_TICKS;
      break;
    case RouteKind::Point:
      keep = age <= POINT_ROUTE_TICKS && dist2d(bot.route.goal, c.f.feet) >= POINT_REACHED;
      break;
    case RouteKind::None:
      break;
  }
  if (keep) return;
  if (c.banking) {
    bot.route = Route{RouteKind::Pad, 0, c.now, c.h.pad};
    return;
  }
  if (c.active && bot.order.plan == Plan::Flee) {
    const auto threat = hunt::nearest_threat(c.seat, bot.sightings, c.h, c.arena);
    // Both start at the same threat position; set_up_walk then moves them separately to decide
    // when to flee to a new goal.
    bot.flee_tracked = threat;
    bot.flee_anchor = threat;
    bot.route = point_route(flee_goal(c.h.pad.x, c.h.pad.z, c.arena, c.f.feet.x, c.f.feet.z, threat), c.now);
    return;
  }
  // An order to wander ignores piles; otherwise the nearest one within 60 is taken.
  if (!(c.active && bot.order.plan == Plan::Wander)) {
    const hunt::Trophy* pile = nullptr;
    float nearest = INF;
    for (const hunt::Trophy& t : c.h.trophies) {
      const float d = dist2d(t.position, c.f.feet);
      if (d <= PILE_ROUTE_REACH && d < nearest) {
        nearest = d;
        pile = &t;
      }
    }
    if (pile) {
      bot.route = Route{RouteKind::Pile, pile->id, c.now, pile->position};
      return;
    }
  }
  ++bot.wander_count;
  const std::uint64_t seed = hunt::use_seed(hunt::uses::WANDER, {bot.wander_count, c.now, c.seat});
  const float u = hunt::draw(seed, 0);
  auto pick = [&](const std::vector<glm::vec3>& list) {
    const auto n = list.size();
    // The min covers a product that rounds up to n. The list must not be empty, since n - 1 would
    // wrap around; the callers below test for that.
    return list[std::min(static_cast<std::size_t>(std::floor(hunt::draw(seed, 1) * static_cast<float>(n))), n - 1)];
  };
  glm::vec3 goal;
  // A draw below 0.4 goes to a start, below 0.7 to a den, and the rest to a random point. An empty
  // list passes its share on: with no starts, 0.2 leads to a den.
  if (!c.h.dm.starts.empty() && u < 0.4f) {
    goal = pick(c.h.dm.starts);
  } else if (u < 0.7f && !c.h.dens.empty()) {
    goal = pick(c.h.dens);
  } else {
    goal = glm::vec3(WANDER_HALF * (2 * hunt::draw(seed, 2) - 1), 0.0f, WANDER_HALF * (2 * hunt::draw(seed, 3) - 1));
  }
  goal.y = c.arena.terrain_height(goal.x, goal.z);
  bot.route = point_route(goal, c.now);
}

void set_up_walk(HuntBot& bot, const Context& c) {
  // Only Plan::Stay leaves no route at this point, and choose_route has already stopped the walk
  // for it.
  if (bot.route.kind == RouteKind::None) return;
  if (bot.route.kind == RouteKind::Point && c.active && bot.order.plan == Plan::Flee) {
    if (const auto threat = hunt::nearest_threat(c.seat, bot.sightings, c.h, c.arena)) {
      // A threat that jumps more than 10 from the tracked place is ignored. Otherwise tracking
      // follows it, and the goal is renewed once it is over 15 from the anchor: at 4 per update,
      // on the fourth.
      if (!(bot.flee_tracked && dist2d(*threat, *bot.flee_tracked) > FLEE_KEEP)) {
        bot.flee_tracked = threat;
        if (!bot.flee_anchor || dist2d(*threat, *bot.flee_anchor) > FLEE_RENEW) {
          bot.flee_anchor = threat;
          bot.route = point_route(flee_goal(c.h.pad.x, c.h.pad.z, c.arena, c.f.feet.x, c.f.feet.z, threat), c.now);
        }
      }
    }
  }
  const glm::vec3 goal = bot.route.goal;
  const float h = std::atan2(-(goal.x - c.f.feet.x), -(goal.z - c.f.feet.z));
  const float left = dist2d(goal, c.f.feet);
  // On arrival the bot stops but keeps the route, so it stands there until choose_route finds the
  // route no longer valid.
  if ((bot.route.kind == RouteKind::Pile && left <= PILE_ARRIVED) ||
      (bot.route.kind == RouteKind::Pad && left <= PAD_ARRIVED)) {
    bot.walking = false;
    return;
  }
  // A running detour is followed without probing again until it expires.
  if (bot.detour && c.now < bot.detour->until) {
    bot.heading = bot.detour->heading;
  } else {
    bot.detour.reset();
    if (probe_open(c.arena, c.f.feet, h)) {
      bot.heading = wrap(h);
    } else {
      const float s = side_of(rand(hunt::uses::WALK_SIDE, {c.now, c.seat}));
      bot.heading = detour_heading(c.arena, c.f.feet, h, s);
      // Storing the heading holds it for DETOUR_TICKS; a fresh pick on the next update could turn
      // the bot back towards the obstacle.
      bot.detour = Detour{bot.heading, c.now + DETOUR_TICKS};
    }
  }
  bot.walking = true;
}

// Plans on update ticks and walks on the others from the heading and walking flag stored in the
// bot.
FighterInput roam(HuntBot& bot, const Context& c, std::uint16_t carried, float dt) {
  if (c.update) {
    choose_route(bot, c, carried);
    set_up_walk(bot, c);
  }
  FighterInput in = neutral(c.f.yaw, c.f.pitch);
  bot.moved = false;
  bool ahead = false;
  if (bot.walking) {
    in.yaw = turn_toward(c.f.yaw, bot.heading, WALK_TURN * dt);
    // Steps forward only within 0.6 radians of the heading, so sharp turns are made on the spot.
    if (std::fabs(wrap(bot.heading - in.yaw)) < AHEAD) {
      in.move_forward = 1;
      bot.moved = true;
      ahead = true;
    }
  }
  // Turning on the spot under an order freezes the progress clock, as hold_progress does; without
  // an order the moved flag serves that purpose.
  if (!ahead && c.active) bot.progress_tick = std::min(bot.progress_tick + 1, c.now);
  in.pitch = c.f.pitch + std::clamp(-c.f.pitch, -WALK_TURN * dt, WALK_TURN * dt);
  if (bot.jump_wanted) {
    // The request stays pending while the bot is in the air and is used up by the first jump from
    // the ground.
    in.jump = c.f.grounded ? 1 : 0;
    if (c.f.grounded) bot.jump_wanted = false;
  }
  if (c.f.swap_timer == 0.0f && c.f.knife_out) in.swap = 1;
  if (c.f.magazine < 3 && c.f.reserve > 0) in.reload = 1;
  return in;
}

// Lays the order over the finished input: crouch is replaced by the order's value, while reload is
// set if either side asks for it.
FighterInput with_order(FighterInput in, const HuntBot& bot, std::uint64_t now) {
  if (order_active(bot, now)) {
    in.crouch = bot.order.crouch ? 1 : 0;
    in.reload = in.reload || bot.order.reload ? 1 : 0;
  }
  return in;
}

// Runs on each call while the bot is dead, so the early period counts from the last dead tick. It
// also ends the order, but leaves the hit and shot counters and wander_count as they are.
void forget_all(HuntBot& bot, std::uint64_t now) {
  bot.target = BotTarget{};
  bot.sightings = {};
  bot.attacker.reset();
  bot.sidestep.reset();
  bot.detour.reset();
  bot.order.choice = OrderTarget::None;
  bot.route = Route{};
  bot.walking = false;
  bot.flee_tracked.reset();
  bot.flee_anchor.reset();
  clear_aim(bot);
  bot.order_seen = false;
  bot.moved = false;
  bot.jump_wanted = false;
  bot.stuck_count = 0;
  bot.start_tick = now;
}

}  // namespace

HuntBot new_bot(std::size_t seat) {
  HuntBot bot;
  bot.seat = seat;
  // Offsets the first update by seat, so that bots started together at tick 0 do not all do their
  // update work on the same tick.
  bot.next_update = seat % UPDATE_EVERY;
  return bot;
}

bool order_active(const HuntBot& bot, std::uint64_t now) {
  // The expiry tick itself no longer counts as active.
  return bot.order.choice != OrderTarget::None && now < bot.order.expires;
}

// A draw of 0 gives 0.75 and 0.5 gives 0.9, with 1.05 as the upper end. The draw depends on the
// seat alone, so a bot keeps its skill.
float seat_skill(std::size_t seat) { return 0.9f + 0.15f * (2 * rand(hunt::uses::SKILL, {seat}) - 1); }

FighterInput drive_bot(HuntBot& bot, const HuntSim& h, const world::Arena& arena, const BotSeatView& view, float dt) {
  const std::uint64_t now = h.dm.tick;
  const std::size_t seat = bot.seat;
  if (!h.dm.taken(seat)) return with_order(neutral(0, 0), bot, now);
  if (bot.order.choice != OrderTarget::None && now >= bot.order.expires) bot.order.choice = OrderTarget::None;
  if (!bot.started) {
    bot.started = true;
    bot.start_tick = now;
  }
  const Fighter& f = h.dm.player(seat).fighter;
  const bool hit = f.hits_taken != bot.last_hits;
  const bool shot = f.shots != bot.last_shots;
  // Stored before the death check, so the fatal hit is not taken for a new one on a later call.
  bot.last_hits = f.hits_taken;
  bot.last_shots = f.shots;
  if (f.health == 0) {
    forget_all(bot, now);
    return neutral(f.yaw, f.pitch);
  }

  const bool active = order_active(bot, now);
  // A bot that comes under an order starts a fresh progress period, so earlier standing still does
  // not count against it.
  if (active && !bot.order_seen) {
    bot.progress_position = f.feet;
    bot.progress_tick = now;
  }
  bot.order_seen = active;
  const std::uint16_t carried = seat < h.hunters.size() ? h.hunters[seat].carried : 0;
  // Under an order, banking takes Plan::Bank and something to carry. Without one, two trophies are
  // enough, or a single one when the pad is near.
  const bool banking = active ? bot.order.plan == Plan::Bank && carried > 0
                              : carried >= 2 || (carried == 1 && dist2d(f.feet, h.pad) <= BANK_NEAR_PAD);
  const bool early = now < bot.start_tick + EARLY_TICKS;
  if (hit) {
    // Searched from the back to find the latest notice that names this seat.
    for (auto n = h.dm.hit_notices.rbegin(); n != h.dm.hit_notices.rend(); ++n) {
      if (n->victim == seat) {
        bot.attacker = Attacker{static_cast<std::size_t>(n->attacker), now};
        break;
      }
    }
  }
  if (shot) {
    // 0.9 is the lowest threshold that can be rolled, so after most shots the bot has to steady
    // itself again.
    bot.steadiness = std::min(bot.steadiness, 0.9f);
    bot.threshold.rolled = false;
    if (!active && !banking && rand(hunt::uses::SHOT_SIDESTEP, {now, seat}) < 0.35f) {
      const float side = rand(hunt::uses::SIDESTEP_SIDE, {now, seat}) < 0.5f ? -1.0f : 1.0f;
      bot.sidestep = Sidestep{side, now + SIDESTEP_TICKS};
    }
  }

  const bool update = now >= bot.next_update;
  if (update) bot.next_update = now + UPDATE_EVERY;
  // The values are matched to the fields of Context by position, so the order here must follow the
  // struct. Calm is early or banking.
  const Context c{h, arena, view, f, simulation::eye_point(f), now, seat, active, early, banking, early || banking, update};
  if (update) update_sightings(bot, c);
  // Being hit brings selection forward, and the attacker noted above can then become the threat in
  // this same call.
  if (hit || now >= bot.next_selection) select_target(bot, c);
  upkeep_target(bot, c);
  if (update) check_progress(bot, c);

  if (bot.target.kind != TargetKind::None) {
    // No input means the target had no point and was dropped, so the call goes on to investigate
    // or roam.
    if (auto in = aim_and_fire(bot, c, dt)) return with_order(*in, bot, now);
  }
  if (!c.calm && !(active && bot.order.plan == Plan::Flee)) {
    if (auto in = investigate(bot, c, dt)) return with_order(*in, bot, now);
  }
  return with_order(roam(bot, c, carried, dt), bot, now);
}

// Chooses a place to run to, inside the arena. Without a threat that is the pad.
glm::vec3 flee_goal(float pad_x, float pad_z, const world::Arena& arena, float x, float z,
                    std::optional<glm::vec3> threat) {
  // Keeps goals 1 inside the edge. The floor of 0 keeps the clamp limits in order even in a tiny
  // arena.
  const float lx = std::max(arena.hx - 1.0f, 0.0f);
  const float lz = std::max(arena.hz - 1.0f, 0.0f);
  auto inside = [&](float px, float pz) {
    return glm::vec3(std::clamp(px, -lx, lx), 0.0f, std::clamp(pz, -lz, lz));
  };
  glm::vec3 goal = inside(pad_x, pad_z);
  if (threat) {
    float ax = x - threat->x, az = z - threat->z;
    const float len = std::hypot(ax, az);
    // Standing exactly on the threat gives no direction away from it, so +z is used.
    if (len > 0.0f && std::isfinite(len)) {
      ax /= len;
      az /= len;
    } else {
      ax = 0.0f;
      az = 1.0f;
    }
    // Straight away from the threat and to either side. With the threat 10 off, the open distances
    // are 50 and about 41, so straight wins; with the limit 5 behind the bot, straight shrinks to
    // 15 and a side wins.
    const glm::vec3 candidates[3] = {inside(x + FLEE_DISTANCE * ax, z + FLEE_DISTANCE * az),
                                     inside(x - FLEE_DISTANCE * az, z + FLEE_DISTANCE * ax),
                                     inside(x + FLEE_DISTANCE * az, z - FLEE_DISTANCE * ax)};
    float far = -1.0f;
    for (const glm::vec3& p : candidates) {
      const float d = dist2d(p, *threat);
      if (d > far) {  // the first of equals wins
        far = d;
        goal = p;
      }
    }
  }
  goal.y = arena.terrain_height(goal.x, goal.z);
  return goal;
}

}  // namespace hunter_ai
