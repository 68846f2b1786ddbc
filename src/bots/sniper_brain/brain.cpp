/*
 * Decides once per call what a sniper bot should do, from the simulation, the driver's reports
 * and, when there is a broker, the service's answers. The method think first updates the memory of
 * where the rival was, then fills a BotSight snapshot, then runs a scripted machine of peek, push
 * and retreat, and last lets a recent answer override the script's intent. The order matters,
 * because later steps read the snapshot and the memory left by earlier ones. Random durations come
 * from brain_draw, which depends on seed, seat, time and salt alone, so equal inputs give equal
 * play.
 */
#include "bots/sniper_brain/brain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "game/maps/spawns.h"
#include "game/simulation/body.h"
#include "game/simulation/simulation.h"
#include "bots/sniper_brain/questions.h"

namespace sniper_brain {

using simulation::Fighter;
using simulation::Simulation;

namespace {

// One salt per place that draws, so that two draws by the same seat in the same tick do not give
// the same number.
constexpr std::uint64_t SALT_ROUND_START = 0xe3b6d1c2890012deULL;
constexpr std::uint64_t SALT_GAVE_UP = 0x0d576538af6236b4ULL;
constexpr std::uint64_t SALT_PUSH_REACHED = 0x30bb6d73bc11318eULL;
constexpr std::uint64_t SALT_PUSH_ENDS = 0xb3d9b31148eac60cULL;
constexpr std::uint64_t SALT_RETREAT_ENDS = 0x8a391f9b2288a236ULL;
constexpr std::uint64_t SALT_OTHER_TO_PEEK = 0x071ad9fd95af0db8ULL;
constexpr std::uint64_t SALT_PEEK_TO_RETREAT = 0x36f7f8aed5c45a8aULL;

constexpr float ROUND_SECONDS = 90.0f;
constexpr float RESET_DURATION = 3.0f;
constexpr float PUSH_DURATION = 25.0f;
constexpr float PUSH_EVERY = 6.0f;
constexpr float QUIET_BEFORE_PUSH = 20.0f;
constexpr float AT_SPOT = 1.2f;
constexpr float PUSH_REACHED = 1.5f;
constexpr float HEAR_RUN = simulation::AUDIBLE_RUN_SPEED;
constexpr float HEAR_RUN_KNIFE = simulation::AUDIBLE_KNIFE_SPEED;
constexpr float HEAR_RUN_SCOPED = simulation::AUDIBLE_SCOPED_SPEED;
constexpr float HEAR_RANGE = 14.0f;
constexpr float CONTACT_FRESH = 1.5f;
// In radians, about 53 degrees to either side of the yaw.
constexpr float VIEW_HALF_ANGLE = 0.9272952f;
constexpr float KNIFE_RUSH_RANGE = 15.0f;
constexpr float STAND_HIT = 0.3f;
constexpr float FIRE_HIT = 0.5f;
constexpr std::uint8_t RELOAD_BELOW = 3;
constexpr float MIN_AIM_DISTANCE = 0.5f;
constexpr float AIRBORNE_SPREAD = 0.134f;
constexpr float CROUCHED_SPREAD = 0.00019f;
constexpr float STANDING_SPREAD = 0.00025f;
constexpr float STILL_SPEED = simulation::STILL_SPEED;
constexpr float MOVING_SPREAD = 0.176f;
constexpr float MOVING_FULL = 1.5494f;
constexpr float MIN_SPREAD = 0.000001f;
constexpr float ANSWER_HOLDS = 4.0f;
constexpr float PICK_HOLDS = 3.0f;
constexpr float YES_NO_FRESH = 2.0f;
constexpr float BROKER_KNIFE_RUSH_RANGE = 22.5f;
constexpr float KNIFE_KEPT_RANGE = 30.0f;
constexpr float FIRING_RANGE_SHARE = 0.8f;
constexpr float FIRING_RANGE_CAP = 35.0f;
constexpr float FIRING_TOO_CLOSE = 15.0f;
constexpr float VANTAGE_BUDGET = 120.0f;
constexpr float PATH_END_NEAR_TARGET = 2.0f;
constexpr std::chrono::seconds STATUS_EVERY{10};

// The divisor is at least 1, so the mean latency reads 0 rather than dividing by zero before the
// first answer.
std::string status_line(const std::string& name, const BrainCounters& c) {
  char line[512];
  std::snprintf(line, sizeof line,
                "Sniper %s: asked %llu, answered %llu (acted %llu), failed %llu, mean latency %llu ms, tactic picks %llu "
                "(sure %llu, changed %llu), hunt searches %llu",
                name.c_str(), static_cast<unsigned long long>(c.asked), static_cast<unsigned long long>(c.answered),
                static_cast<unsigned long long>(c.acted), static_cast<unsigned long long>(c.failed),
                static_cast<unsigned long long>(c.total_latency_ms / std::max<std::uint64_t>(c.answered, 1)),
                static_cast<unsigned long long>(c.tactic_picks), static_cast<unsigned long long>(c.sure_picks),
                static_cast<unsigned long long>(c.changed_picks), static_cast<unsigned long long>(c.firing_spot_searches));
  return line;
}

// The rival's three body points: height standing, crouched, radius, weight.
struct BodyPoint {
  float standing;
  float crouched;
  float radius;
  float weight;
};
// The order is also the order of preference: think aims at the first point it can see. The weight
// scales the hit chance, so the lowest point can count for at most 0.5.
constexpr BodyPoint BODY_POINTS[] = {{1.25f, 0.8f, 0.22f, 1.0f}, {1.66f, 1.12f, 0.17f, 1.0f}, {0.6f, 0.4f, 0.2f, 0.5f}};

// Courtyard's built-in spots.
constexpr float COURTYARD_HIDE_X = 23.6f;
constexpr float COURTYARD_HIDE_X_SOUTH = 24.6f;
constexpr float COURTYARD_PEEK_X = 18.5f;
constexpr float COURTYARD_HIDE_Z = 9.8f;
constexpr float COURTYARD_HIDE_Z_SOUTH = -9.0f;
constexpr float COURTYARD_PEEK_Z = 11.2f;

float horizontal(glm::vec3 a, glm::vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)); }
float hspeed(const Fighter& f) { return std::sqrt(f.velocity.x * f.velocity.x + f.velocity.z * f.velocity.z); }
float wrap(float a) {
  constexpr float PI = 3.14159265f;
  constexpr float TAU = 6.2831853f;
  float w = std::fmod(a + PI, TAU);
  if (w < 0.0f) w += TAU;
  return w - PI;
}

struct Spots {
  glm::vec3 spawn;
  glm::vec3 hide;
  glm::vec3 peek;
};

// On maps other than Courtyard the spawn doubles as the hiding place and the spawn's aim point as
// the peek spot. On Courtyard the sign of deciding_z picks the north or south pair, and the
// spawn's x picks the half of the map.
Spots side_spots(MapId map, unsigned side, float deciding_z) {
  const maps::SideSpawn s = maps::side_spawn(map, side);
  if (map != MapId::Courtyard) return {s.spawn, s.spawn, s.aim};
  const bool south = deciding_z < 0.0f;
  const float sign = s.spawn.x < 0.0f ? -1.0f : 1.0f;
  const glm::vec3 hide(sign * (south ? COURTYARD_HIDE_X_SOUTH : COURTYARD_HIDE_X), 0.0f,
                       south ? COURTYARD_HIDE_Z_SOUTH : COURTYARD_HIDE_Z);
  const glm::vec3 peek(sign * COURTYARD_PEEK_X, 0.0f, south ? -COURTYARD_PEEK_Z : COURTYARD_PEEK_Z);
  return {s.spawn, hide, peek};
}

bool point_visible(const Simulation& sim, const world::Arena& arena, glm::vec3 eye, glm::vec3 p) {
  const glm::vec3 d = p - eye;
  const float length = glm::length(d);
  // A zero length skips the ray, since the direction could not be normalised. Smoke is tested
  // apart from the arena, and either one hides the point.
  if (length > 0.0f && arena.ray_cast(eye, d / length, length, true)) return false;
  return !simulation::line_through_smoke(sim.marks, eye, p);
}

// Keeps facts about an unseen rival out of the snapshot: they become NotSeen, which differs from a
// plain No.
bot_driver::Seen seen(bool in_sight, bool value) {
  if (!in_sight) return bot_driver::Seen::NotSeen;
  return value ? bot_driver::Seen::Yes : bot_driver::Seen::No;
}

bot_driver::Mode mode_of(const Simulation& sim) {
  if (sim.payload) return bot_driver::Mode::Crossload;
  if (sim.two_v_two) return bot_driver::Mode::TwoAgainstTwo;
  return bot_driver::Mode::Duel;
}

// Footsteps and knife throws carry 14 m, while a shot is heard at any distance. The speed that
// makes a step audible depends on whether the rival has the knife out, is scoped or neither;
// crouched or airborne movement makes no sound.
bool heard(const Simulation& sim, std::size_t rival, glm::vec3 bot) {
  const Fighter& r = sim.fighters[rival];
  if (r.health == 0) return false;
  const bool near = glm::length(r.feet - bot) <= HEAR_RANGE;
  const float limit = r.knife_out ? HEAR_RUN_KNIFE : (r.scope != 0 ? HEAR_RUN_SCOPED : HEAR_RUN);
  if (near && r.grounded && !r.crouched && hspeed(r) > limit) return true;
  for (const auto& e : sim.events) {
    if (const auto* k = std::get_if<simulation::event::KnifeThrown>(&e); k && k->thrower == rival && near) return true;
    if (const auto* s = std::get_if<simulation::event::Shot>(&e); s && s->shooter == rival) return true;
  }
  return false;
}

}  // namespace

// Returns a number from 0 up to but not including 1. Time is cut to ticks of 1/144 s, so repeated
// calls within a tick with the same salt agree: 0.5 s is tick 72.
float brain_draw(std::uint64_t seed, std::uint8_t seat, float now, std::uint64_t salt) {
  const double ticks = static_cast<double>(now) * 144.0;
  std::uint64_t t = 0;
  // Converting a double outside the integer's range is undefined in C++, so large times are
  // clamped, and negative or NaN times stay at tick 0.
  if (ticks >= 18446744073709551615.0) {
    t = UINT64_MAX;
  } else if (ticks > 0.0) {
    t = static_cast<std::uint64_t>(ticks);
  }
  std::uint64_t z = (std::rotl(seed, 17) ^ seat) * 0xd1b54a32d192ed03ULL + salt + t * 0x9e3779b97f4a7c15ULL;
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9ULL;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebULL;
  z ^= z >> 31;
  // The shift leaves 24 bits, which a float holds exactly, and 16777216 is 2 to the 24th, so the
  // result cannot round up to 1.
  return static_cast<float>(z >> 40) / 16777216.0f;
}

// Indexed by the enum's value, so the names must stay in the order of Tactic.
std::string_view tactic_name(Tactic kind) {
  static constexpr std::string_view NAMES[] = {"hold", "peek", "cover_a", "cover_b", "push", "retreat", "knife_rush"};
  return NAMES[static_cast<std::size_t>(kind)];
}

// Time since the last thing of note, the smallest of the marks that exist. With 50 s played and
// contact 12 s ago it gives 12.
float quiet_time(const BotSight& s) {
  float q = s.seconds_elapsed;
  if (s.has_last_contact) q = std::fmin(q, s.since_contact);
  if (s.has_round_mark) q = std::fmin(q, s.since_round_mark);
  return q;
}

SniperBrain SniperBrain::create(std::optional<dask::Broker> broker, std::string name, std::uint8_t seat,
                                std::uint64_t seed, bool quiet_narrowing) {
  SniperBrain b;
  b.broker = std::move(broker);
  b.name = std::move(name);
  b.seat = seat;
  b.seed = seed;
  b.quiet_narrowing = quiet_narrowing;
  return b;
}

// For a new match. Unlike start_round it also clears the asking and answering times and last_time,
// and it uses a fixed first duration instead of a drawn one. The counters and the identity set by
// create are kept.
void SniperBrain::reset() {
  pending.reset();
  last_ask.reset();
  decision = BrokerDecision{};
  last_answer_time.reset();
  engage_left_undecided = false;
  remembered.reset();
  last_contact.reset();
  round_mark.reset();
  hunt_advance_mark.reset();
  usual_spot = 0;
  bad_spots.clear();
  peek_arrival.reset();
  push_target.reset();
  firing_cache.reset();
  tactic = Tactic::Peek;
  tactic_start = 0.0f;
  tactic_duration = RESET_DURATION;
  last_push_start = NEVER;
  last_time = 0.0f;
}

// Clears what was learned about the rival and any pending question, but leaves last_ask and
// last_answer_time alone, because the clock runs on between rounds.
void SniperBrain::start_round(float now) {
  remembered.reset();
  last_contact.reset();
  round_mark.reset();
  usual_spot = 0;
  pending.reset();
  decision = BrokerDecision{};
  bad_spots.clear();
  peek_arrival.reset();
  push_target.reset();
  firing_cache.reset();
  hunt_advance_mark.reset();
  tactic = Tactic::Peek;
  tactic_start = now;
  tactic_duration = 2.5f + 2.0f * brain_draw(seed, seat, now, SALT_ROUND_START);
  last_push_start = NEVER;
}

// Chooses where a push should end: a point at firing range from the look point, on the bot's side
// of it, moved to somewhere reachable when there is a navigation graph. It changes no state;
// start_push stores the result.
glm::vec3 SniperBrain::firing_spot(const BotSight& s, const world::Arena& arena, const bot_nav::NavGraph* graph) const {
  // Peek spots 40 m apart give 32 m; at 50 m the share would be 40, so the 35 m cap applies.
  const float range = std::fmin(FIRING_RANGE_SHARE * horizontal(s.peek_spot, s.rival_peek_spot), FIRING_RANGE_CAP);
  const glm::vec3 reference = s.look_point;
  auto unit = [](glm::vec3 v) -> std::optional<glm::vec3> {
    const float l = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(l > 0.0f) || !std::isfinite(l)) return std::nullopt;
    return glm::vec3(v.x / l, 0.0f, v.z / l);
  };
  // Standing right on the look point gives no direction, so the line from the own spawn is tried
  // next, and then plain +z.
  const glm::vec3 direction =
      unit(s.position - reference).value_or(unit(s.own_spawn - reference).value_or(glm::vec3(0.0f, 0.0f, 1.0f)));
  const glm::vec3 target = reference + direction * range;
  glm::vec3 spot = target;
  if (graph) {
    const glm::vec3 rival_eye = reference + glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f);
    // Tries for a vantage with the preferred range first and falls back to the 15 m figure if that
    // search finds nothing.
    auto vantage = [&]() -> std::optional<glm::vec3> {
      if (auto v = graph->find_vantage(arena, s.position, rival_eye, VANTAGE_BUDGET, range)) return v;
      return graph->find_vantage(arena, s.position, rival_eye, VANTAGE_BUDGET, FIRING_TOO_CLOSE);
    };
    const auto path = graph->find_path(s.position, target, true);
    const std::optional<glm::vec3> path_end = path && !path->empty() ? std::optional(path->back()) : std::nullopt;
    // Without a remembered position a view of the guessed place matters more than the exact range,
    // so the vantage goes first. With one, the path's end is used if it comes within 2 m of the
    // target. The last resort in both cases is to stay put.
    if (s.no_remembered_position) {
      spot = vantage().value_or(path_end.value_or(s.position));
    } else if (path_end && glm::length(*path_end - target) <= PATH_END_NEAR_TARGET) {
      spot = *path_end;
    } else {
      spot = vantage().value_or(path_end.value_or(s.position));
    }
  }
  // A spot nearer than 15 m is refused and the bot's own position returned. This also happens when
  // the range itself is short: peek spots 18 m apart give 14.4 m.
  if (horizontal(spot, reference) < FIRING_TOO_CLOSE) spot = s.position;
  return spot;
}

// The two event flags report on the move asked for by the previous call, so they are read against
// last_move_target and last_applied before these are overwritten at the end.
Thought SniperBrain::think(const Simulation& sim, const world::Arena& arena, const bot_nav::NavGraph* graph,
                           float extra_spread, bool arrived_event, bool gave_up_event) {
  const float now = sim.elapsed;
  // 1-2. A new match; a new round.
  if (now < last_time) reset();
  last_time = now;
  for (const auto& e : sim.events) {
    if (std::holds_alternative<simulation::event::MatchStarted>(e)) {
      start_round(now);
      break;
    }
  }
  const std::size_t own = seat & 1u;
  const std::size_t rival = own ^ 1u;
  const Fighter& f = sim.fighters[own];
  const Fighter& r = sim.fighters[rival];

  // 3. Hearing.
  if (heard(sim, rival, f.feet)) {
    remembered = r.feet;
    last_contact = now;
  }

  // 4. The driver's reports.
  auto forget = [&]() {
    if (!last_contact || now - *last_contact > CONTACT_FRESH) {
      remembered.reset();
      usual_spot = static_cast<std::uint8_t>(usual_spot + 1);
    }
  };
  if (gave_up_event && last_move_target) {
    bad_spots.push_back(*last_move_target);
    // A push that could not be finished also discards the cached firing spot, so that the search
    // is not answered with the same unreachable place.
    if (last_applied == Tactic::Push) {
      firing_cache.reset();
      forget();
    }
  } else if (arrived_event && last_applied == Tactic::Push) {
    forget();
  }

  // 5-8. Spots, sight, hit chance, reference point.
  BotSight s;
  // Fighter index and map side differ once sides are swapped, so spawns go by own_side while
  // fighters and scores go by own.
  const unsigned own_side = static_cast<unsigned>(own) ^ (sim.sides_swapped ? 1u : 0u);
  s.now = now;
  s.position = f.feet;
  s.speed = hspeed(f);
  s.alive = f.health != 0;
  s.rival_alive = r.health != 0;
  // Yaw 0 looks along -z, hence the negated differences: a rival straight ahead at z -10 gives 0.
  const float yaw_to_rival = std::atan2(-(r.feet.x - f.feet.x), -(r.feet.z - f.feet.z));
  const bool in_view = s.alive && s.rival_alive && std::fabs(wrap(yaw_to_rival - f.yaw)) <= VIEW_HALF_ANGLE;
  const glm::vec3 eye = simulation::eye_point(f);
  int visible = 0;
  std::optional<std::size_t> first_visible;
  if (in_view) {
    for (std::size_t i = 0; i < std::size(BODY_POINTS); ++i) {
      const BodyPoint& b = BODY_POINTS[i];
      const glm::vec3 p = r.feet + glm::vec3(0.0f, r.crouched ? b.crouched : b.standing, 0.0f);
      if (point_visible(sim, arena, eye, p)) {
        ++visible;
        if (!first_visible) {
          first_visible = i;
          s.has_aim_point = true;
          s.aim_point = p;
        }
      }
    }
  }
  s.visible_fraction = static_cast<float>(visible) / 3.0f;
  s.target_visible = visible > 0;
  // Sight runs after hearing and refreshes the same memory, so look_point and the contact time
  // below already include this tick.
  if (s.target_visible) {
    remembered = r.feet;
    last_contact = now;
  }
  if (s.target_visible && !f.knife_out) {
    const BodyPoint& b = BODY_POINTS[*first_visible];
    const float d = std::fmax(glm::length(s.aim_point - eye), MIN_AIM_DISTANCE);
    // Adds up the aiming error as an angle: caller's extra, sway and stance, then a large term in
    // the air and one that grows with speed above STILL_SPEED until it is full at 1.5494 over.
    float spread = extra_spread + f.sway + (f.crouched ? CROUCHED_SPREAD : STANDING_SPREAD);
    if (!f.grounded) spread += AIRBORNE_SPREAD;
    if (s.speed - STILL_SPEED > 0.005f) spread += MOVING_SPREAD * std::fmin(1.0f, (s.speed - STILL_SPEED) / MOVING_FULL);
    spread = std::fmax(spread, MIN_SPREAD);
    const float a = std::atan(b.radius / d);
    // Chance that a shot with normally spread error on both axes lands within the point's angular
    // radius. For the 0.22 m point at 10 m the angle is about 0.022: a spread of 0.00025 gives
    // nearly 1, while 0.176 gives less than 0.01.
    s.shot_quality = b.weight * (1.0f - std::exp(-(a * a) / (2.0f * spread * spread)));
  }

  // The order is forced: the look point may need the rival's spots, and the own spots need the
  // look point's z. The rival's side is therefore chosen by the bot's z and the own side by where
  // the rival is thought to be.
  const Spots rival_spots = side_spots(sim.map, own_side ^ 1u, f.feet.z);
  const glm::vec3 usual[3] = {rival_spots.peek, rival_spots.spawn, rival_spots.hide};
  if (s.target_visible) {
    s.look_point = r.feet;
  } else if (remembered) {
    s.look_point = *remembered;
  } else {
    s.look_point = usual[usual_spot % 3];
  }
  const Spots own_spots = side_spots(sim.map, own_side, s.look_point.z);
  s.hide_spot = own_spots.hide;
  s.peek_spot = own_spots.peek;
  s.own_spawn = own_spots.spawn;
  s.rival_spawn = rival_spots.spawn;
  s.rival_peek_spot = rival_spots.peek;
  s.rival_hide_spot = rival_spots.hide;
  s.target_distance = glm::length(s.look_point - f.feet);
  const bool round_running = sim.phase == simulation::MatchPhase::Active;
  s.round_running = round_running;
  // Outside an active round the full 90 s are reported, so the elapsed time and with it quiet_time
  // are 0, and push_rule cannot start a push.
  s.seconds_left = round_running ? sim.timer : ROUND_SECONDS;
  s.seconds_elapsed = ROUND_SECONDS - s.seconds_left;
  s.has_last_contact = last_contact.has_value();
  s.since_contact = last_contact ? std::fmax(now - *last_contact, 0.0f) : 0.0f;
  s.has_round_mark = round_mark.has_value();
  s.since_round_mark = round_mark ? std::fmax(now - *round_mark, 0.0f) : 0.0f;
  s.health = f.health;
  s.reserve = f.reserve;
  s.magazine = f.magazine;
  s.own_score = sim.scores[own];
  s.rival_score = sim.scores[rival];
  s.reloading = f.reload_timer > 0.0f;
  s.bolt_cycling = f.bolt_timer > 0.0f;
  s.scoped = f.scope != 0;
  s.knife_out = f.knife_out;
  s.netted = f.netted;
  s.no_remembered_position = !remembered.has_value();
  s.drone_up = sim.drones[own].active;
  s.mode = mode_of(sim);
  s.rival_scoped = seen(s.target_visible, r.scope != 0);
  s.rival_reloading = seen(s.target_visible, r.reload_timer > 0.0f);
  s.rival_bolt_cycling = seen(s.target_visible, r.bolt_timer > 0.0f);
  s.rival_netted = seen(s.target_visible, r.netted);
  const float d = s.target_distance;

  // 9. Give-up report.
  if (gave_up_event) {
    // The tactic is withdrawn since its goal could not be reached, but the decision is not
    // cleared, so its yes or no answers can go on applying.
    if (decision.pick != Pick::None) decision.pick = Pick::NoTactic;
    // Alternates between Peek and Retreat, so a bot that keeps getting stuck is sent to a
    // different spot each time.
    tactic = tactic == Tactic::Retreat ? Tactic::Peek : Tactic::Retreat;
    tactic_start = now;
    tactic_duration = 2.5f + 2.0f * brain_draw(seed, seat, now, SALT_GAVE_UP);
    peek_arrival.reset();
    push_target.reset();
  }

  // 10-12. Answers, asking, status.
  std::optional<std::string> status;
  if (broker) {
    // Answers are taken before asking, so a reply that has just come in is dealt with before a new
    // question is considered.
    take_answers(*this, now);
    ask_service(arena, graph, s);
    const auto wall = std::chrono::steady_clock::now();
    if (wall - status_clock >= STATUS_EVERY) {
      status_clock = wall;
      const BrainCounters& c = counters;
      if (c.answered + c.failed > 0) {
        status = status_line(name, c);
      }
    }
  }

  // 13. Script.
  const auto memory_before = std::make_tuple(remembered, last_contact, round_mark, usual_spot);
  const float q = quiet_time(s);
  const bool at_peek = horizontal(f.feet, s.peek_spot) < AT_SPOT;
  auto turn_to_peek = [&](std::uint64_t salt) {
    tactic = Tactic::Peek;
    tactic_start = now;
    tactic_duration = 2.5f + 2.0f * brain_draw(seed, seat, now, salt);
    peek_arrival.reset();
  };
  // Sets the five fields of a push together. A caller that wants to compare its position uses the
  // returned spot, the same value as push_target.
  auto start_push = [&]() {
    const glm::vec3 spot = firing_spot(s, arena, graph);
    tactic = Tactic::Push;
    tactic_start = now;
    tactic_duration = PUSH_DURATION;
    last_push_start = now;
    push_target = spot;
    return spot;
  };
  auto push_rule = [&]() {
    if (now - last_push_start > PUSH_EVERY && q > QUIET_BEFORE_PUSH) start_push();
  };
  // A close rival who is busy, or an own empty magazine, calls for the knife. While that lasts the
  // tactic below is not advanced, so the script resumes where it was, though its timers have run
  // on.
  const bool rush = s.target_visible && s.rival_alive && d < KNIFE_RUSH_RANGE &&
                    (f.magazine == 0 || r.reload_timer > 0.0f || r.bolt_timer > 0.0f);
  if (!rush) {
    switch (tactic) {
      case Tactic::Peek:
        if (!at_peek) {
          push_rule();
        } else {
          // The wait is counted from arrival at the peek spot and not from the start of the
          // tactic, so a long walk does not use it up.
          if (!peek_arrival) peek_arrival = now;
          if (now - *peek_arrival > tactic_duration && !s.target_visible) {
            tactic = Tactic::Retreat;
            tactic_start = now;
            // Gives 2.2 to 3 s; a draw of 0.5 makes 0.4 * 3.5 + 1.2 = 2.6.
            tactic_duration = 0.4f * (2.5f + 2.0f * brain_draw(seed, seat, now, SALT_PEEK_TO_RETREAT)) + 1.2f;
            peek_arrival.reset();
          } else {
            push_rule();
          }
        }
        break;
      case Tactic::Push:
        if (!s.target_visible && now - tactic_start <= tactic_duration) {
          if (push_target && horizontal(f.feet, *push_target) <= PUSH_REACHED) {
            remembered.reset();
            usual_spot = static_cast<std::uint8_t>(usual_spot + 1);
            const glm::vec3 spot = start_push();
            // If the new spot is already within reach there is nowhere to walk, so the bot goes
            // back to peeking instead of starting a push in every call.
            if (horizontal(f.feet, spot) <= PUSH_REACHED) turn_to_peek(SALT_PUSH_REACHED);
          }
        } else {
          turn_to_peek(SALT_PUSH_ENDS);
        }
        break;
      case Tactic::Retreat:
        if (now - tactic_start > tactic_duration) turn_to_peek(SALT_RETREAT_ENDS);
        break;
      // Hold, the covers and knife_rush have no step of their own in the script, so being in one
      // of them leads back to Peek.
      default:
        turn_to_peek(SALT_OTHER_TO_PEEK);
        last_push_start = NEVER;
        break;
    }
  }

  BotIntent intent;
  Tactic shown = rush ? Tactic::KnifeRush : tactic;
  std::optional<glm::vec3> target;
  const bool busy = s.bolt_cycling || s.reloading;
  bool script_fire = s.target_visible && s.shot_quality >= FIRE_HIT;
  bool script_knife = false;
  if (rush) {
    target = r.feet;
    script_fire = true;
    script_knife = true;
  } else if (busy) {
    shown = Tactic::Retreat;
    target = s.hide_spot;
  } else if (s.target_visible && (s.shot_quality >= STAND_HIT || at_peek)) {
    shown = Tactic::Hold;
  } else if (tactic == Tactic::Retreat) {
    target = s.hide_spot;
  } else if (tactic == Tactic::Push) {
    if (push_target) {
      target = *push_target;
    } else {
      const float range = std::fmin(FIRING_RANGE_SHARE * horizontal(s.peek_spot, s.rival_peek_spot), FIRING_RANGE_CAP);
      const glm::vec3 to_bot = f.feet - s.look_point;
      const float l = glm::length(to_bot);
      // With no stored spot, takes the point at firing range on the line from the look point to
      // the bot. When both coincide there is no line, and the bot stays where it is.
      target = l > 0.0f ? s.look_point + to_bot / l * range : f.feet;
    }
  } else {
    target = s.peek_spot;
  }
  bool scope = shown == Tactic::Hold || (shown == Tactic::Peek && at_peek);
  if (rush) scope = false;
  bool reload = !s.target_visible && f.magazine < RELOAD_BELOW && f.reserve > 0 && !rush;

  // Broker override.
  const bool answer_holds = last_answer_time && now - decision.answer_time < ANSWER_HOLDS && decision.pick != Pick::None;
  bool from_answer = false;
  if (answer_holds) {
    from_answer = true;
    const float age = now - decision.answer_time;
    const bool fresh = age < YES_NO_FRESH;
    const bool has_pick = decision.pick == Pick::TacticWithTarget || decision.pick == Pick::TacticWithoutTarget;
    // Three windows apply to an answer's age: yes or no replies hold for 2 s, the tactic for 3 s
    // and the answer as a whole for 4 s. At 2.5 s the tactic still steers while the other replies
    // no longer do.
    bool pick_applies = has_pick && age < PICK_HOLDS;
    // A knife rush is dropped when the rival is dead or 22.5 m away or more; the script's move
    // then stands.
    if (pick_applies && decision.kind == Tactic::KnifeRush) pick_applies = s.rival_alive && d < BROKER_KNIFE_RUSH_RANGE;
    if (pick_applies && decision.kind == Tactic::Push) pick_applies = s.rival_alive;
    const bool script_rush = rush;
    if (pick_applies) {
      // The script's move is being replaced, so its changes to the memory are taken back with it.
      std::tie(remembered, last_contact, round_mark, usual_spot) = memory_before;
      shown = decision.kind;
      target = decision.kind == Tactic::KnifeRush ? r.feet : decision.target.value_or(f.feet);
    }
    // Comes before the answer's own scope reply, so a retreat is unscoped even when the service
    // said yes.
    if (shown == Tactic::Retreat) {
      scope = false;
    } else if (fresh && decision.scope != YesNo::Undecided) {
      scope = decision.scope == YesNo::Yes;
    } else if (pick_applies) {
      scope = shown == Tactic::Hold || (shown == Tactic::Peek && at_peek);
    }
    if (fresh && decision.knife != YesNo::Undecided) {
      script_knife = decision.knife == YesNo::Yes;
    } else {
      // With no reply on the knife, one already in hand is kept while the answer is fresh and the
      // living rival is within 30 m; the bot does not draw it on this account.
      script_knife = f.knife_out && s.rival_alive && d < KNIFE_KEPT_RANGE && fresh;
    }
    if (fresh) {
      // A clear reply decides. Without one the bot holds its fire, unless engage_left_undecided is
      // set, in which case the script's choice stands.
      if (decision.engage != YesNo::Undecided) {
        script_fire = decision.engage == YesNo::Yes;
      } else if (!engage_left_undecided) {
        script_fire = false;
      }
      reload = decision.reload == YesNo::Yes;
    }
    // The lines above may have put the knife away or stopped the attack. When the answer named no
    // tactic, the script's rush is still under way and gets both back.
    if (script_rush && !has_pick) {
      script_knife = true;
      script_fire = true;
    }
    if (pick_applies && decision.kind == Tactic::KnifeRush) script_knife = true;
  }

  intent.has_goal = target ? 1u : 0u;
  // The zero vector is only a filler for when there is no target; has_goal tells the two cases
  // apart.
  intent.goal = target.value_or(glm::vec3(0.0f));
  intent.scope = scope;
  intent.fire = script_fire;
  intent.reload = reload;
  intent.knife = script_knife;
  intent.from_answer = from_answer;
  intent.tactic = static_cast<std::uint8_t>(shown);
  // Kept for the next call, where the driver's arrived and gave-up reports refer to this move.
  last_applied = shown;
  last_move_target = target;
  return Thought{s, intent, std::move(status)};
}

}  // namespace sniper_brain
