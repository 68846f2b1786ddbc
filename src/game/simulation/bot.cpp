/*
 * Steers fighter 1 of the duel. Simulation::bot_aim runs aim_solution on a copy of the stored aim
 * state, then overrides the controls while the fighter is netted or holds its knife. aim_solution
 * advances the timers, picks a lane, turns at a limited rate toward what it looks at, and then
 * fires, retreats to the anchor, holds, or walks to the peek point. The varying waits are computed
 * from the tick, the shot count and the bot's clock, so equal state gives equal controls.
 */
#include "game/simulation/bot.h"

#include <cmath>

#include "game/simulation/checked.h"
#include "game/simulation/geometry.h"
#include "game/simulation/helpers.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"

namespace simulation {

namespace {

constexpr float TURN_RATE = 1.7f;
constexpr float PITCH_RATE = 0.9f;
constexpr float AIM_TOLERANCE = 0.012f;
constexpr float STILL_ENOUGH = 0.8f;
constexpr float REACTION_AFTER_SHOT = 2.6f;
constexpr float AT_PEEK = 2.2f;
constexpr float TOO_CLOSE = 9.0f;
constexpr float GOAL_REACHED = 0.6f;
constexpr float STILL_FOR_SCOPE = 0.2f;

// These mix the tick and shot count into a number whose remainder by 1000 sets a wait; the
// unsigned sums may wrap, which is well defined.
constexpr std::uint64_t LCG_A = 1664525;
constexpr std::uint64_t LCG_C = 1013904223;

struct Lane {
  glm::vec3 anchor;
  glm::vec3 peek;
};

// The bot's anchor and peek point: a map's side spawn and aim point, or on the courtyard the lane on the
// bot's end, on the opponent's half, flipped after every strafe.
Lane lane_of(const Simulation& sim, std::size_t b, const Fighter& opponent, const BotAimState& state,
             const world::Arena& arena) {
  const SpawnChoice choice = fallback_spawn(sim.map, arena.side_spawns, opponent.feet, static_cast<std::uint8_t>(b),
                                            sim.sides_swapped ? 1 : 0, state.strafe_left ? 1 : 0);
  return {glm::vec3(choice.spawn.x, 0.0f, choice.spawn.z), choice.aim};
}

std::uint64_t saturating_u64(float value) {
  // Converting a negative, NaN or too large float to an integer is undefined, so those cases are
  // settled before the cast.
  if (!(value > 0.0f)) return 0;
  if (value >= 18446744073709551616.0f) return UINT64_MAX;
  return static_cast<std::uint64_t>(value);
}

// Movement toward a horizontal goal in the fighter's frame of the new yaw.
std::pair<float, float> move_toward(const Fighter& f, glm::vec3 goal, float yaw) {
  const float dx = goal.x - f.feet.x;
  const float dz = goal.z - f.feet.z;
  if (std::sqrt(dx * dx + dz * dz) < GOAL_REACHED) return {0.0f, 0.0f};
  // At yaw 0 a goal 5 units toward -z gives right 0 and forward 5, which is returned as {0, 1}.
  const float right = std::cos(yaw) * dx - std::sin(yaw) * dz;
  const float forward = -std::sin(yaw) * dx - std::cos(yaw) * dz;
  const float l = std::sqrt(right * right + forward * forward);
  if (!(l > 0.0f)) return {0.0f, 0.0f};
  return {right / l, forward / l};
}

}  // namespace

AimSolution aim_solution(const Simulation& sim, std::size_t index, BotAimState& state, const world::Arena& arena,
                         float dt) {
  const std::size_t b = checked_side(index);
  const Fighter& me = sim.fighters[b];
  // checked_side has limited b to 0 or 1, so flipping the lowest bit gives the other fighter.
  const Fighter& opponent = sim.fighters[b ^ 1u];

  const glm::vec3 E = eye_point(me);
  const glm::vec3 T = eye_point(opponent);
  const bool sees = !support::segment_blocked(arena, E, T) && !support::segment_in_smoke(sim, E, T);

  state.clock += dt;
  state.reaction -= dt;
  if (state.strafe_timer > 0.0f) {
    state.strafe_timer = decay(state.strafe_timer, dt);
    // The side flips once, in the step where the timer runs out, and before lane_of reads it, so
    // the new lane applies at once.
    if (state.strafe_timer == 0.0f) state.strafe_left = !state.strafe_left;
  }

  const Lane lane = lane_of(sim, b, opponent, state, arena);
  const bool busy = state.strafe_timer > 0.0f || me.bolt_timer > 0.0f;

  // During a retreat the bot keeps facing the opponent even when it can't see it; otherwise it
  // looks at eye height over the peek point.
  const glm::vec3 look = (sees || busy) ? T : glm::vec3(lane.peek.x, lane.peek.y + EYE_HEIGHT_STANDING, lane.peek.z);
  const glm::vec3 to_look = look - E;
  const float target_yaw = yaw_toward(to_look.x, to_look.z);
  // The floor of 0.001 avoids a division by zero, and the clamp keeps rounding from pushing asin
  // outside its domain. Without sight the view levels out.
  const float target_pitch = sees ? std::asin(clampf(to_look.y / std::fmax(length(to_look), 0.001f), -1.0f, 1.0f)) : 0.0f;
  const float yaw_error = wrap_angle(target_yaw - me.yaw);
  // With dt 0.02 the yaw can change by at most 0.034 in one step.
  const float yaw = me.yaw + clampf(yaw_error, -TURN_RATE * dt, TURN_RATE * dt);
  float pitch = me.pitch + clampf(target_pitch - me.pitch, -PITCH_RATE * dt, PITCH_RATE * dt);

  const std::uint64_t tick = sim.tick;
  const float opponent_distance = distance(me.feet, opponent.feet);
  bool fired = false;
  std::pair<float, float> movement{0.0f, 0.0f};
  // yaw_error is the error before this step's turn, so the aim must already have settled when the
  // step began.
  if (state.reaction <= 0.0f && sees && me.bolt_timer == 0.0f && std::fabs(yaw_error) < AIM_TOLERANCE &&
      me.reload_timer == 0.0f && me.scope != 0 && horizontal_length(me.velocity) < STILL_ENOUGH) {
    fired = true;
    state.reaction = REACTION_AFTER_SHOT;
    state.hold = 0.0f;
    const std::uint64_t r1 = (LCG_A * tick + LCG_C * me.shots + 11152946453ULL) % 1000;
    // The retreat lasts from 1.55 to just under 2.4; an r1 of 500 gives 1.975.
    state.strafe_timer = static_cast<float>(r1) / 1000.0f * 0.85f + 1.55f;
    movement = move_toward(me, lane.anchor, yaw);
    pitch += 0.005f * std::sin(0.17f * static_cast<float>(tick));
  } else {
    const float to_peek = distance(me.feet, lane.peek);
    bool relocate = false;
    bool decided = false;
    if (busy) {
      movement = move_toward(me, lane.anchor, yaw);
      decided = true;
    } else if (to_peek < AT_PEEK) {
      if (state.hold <= 0.0f) {
        const std::uint64_t q = saturating_u64(40.0f * state.clock);
        const std::uint64_t r2 = (LCG_A * ((17 * me.shots) ^ tick) + LCG_C * q + 3041712669ULL) % 1000;
        // A hold lasts from 0.55 to just under 1.9.
        state.hold = static_cast<float>(r2) / 1000.0f * 1.35f + 0.55f;
      }
      state.hold -= dt;
      const bool ready = state.reaction <= 0.0f && sees;
      // When the hold ends, the bot retreats unless it is ready to shoot at an opponent 9 or more
      // away. If it stays, the next step draws a new hold.
      if (state.hold <= 0.0f && (!ready || opponent_distance < TOO_CLOSE)) {
        const std::uint64_t r3 = (LCG_A * tick + 31431030913ULL) % 1000;
        state.strafe_timer = static_cast<float>(r3) / 1000.0f * 0.7f + 0.65f;
        movement = move_toward(me, lane.anchor, yaw);
        decided = true;
      }
    } else {
      // Away from the peek point the hold is cleared, so arriving there draws a fresh one.
      state.hold = 0.0f;
    }
    if (!decided) {
      glm::vec3 goal = lane.peek;
      if (sim.map == MapId::Courtyard && std::fabs(me.feet.z - lane.peek.z) > 1.0f &&
          ((me.feet.x < 0.0f) != (lane.peek.x < 0.0f))) {
        // On the opposite side of x = 0 the bot first walks along z at its own x, and crosses over
        // once within 1 of the peek point's z.
        goal.x = me.feet.x;
      }
      relocate = (opponent_distance >= TOO_CLOSE && to_peek >= AT_PEEK) || !sees;
      if (relocate) movement = move_toward(me, goal, yaw);
    }
  }

  AimSolution out;
  FighterInput& in = out.input;
  in.move_right = movement.first;
  in.move_forward = movement.second;
  in.yaw = yaw;
  in.pitch = pitch;
  in.drone_mode = 1;
  // With fixed spawns the trigger and scope stay untouched, though out.fired still reports the
  // decision.
  in.fire = fired && !sim.fixed_spawns ? 1 : 0;
  const float moving = std::sqrt(movement.first * movement.first + movement.second * movement.second);
  in.scope = !sim.fixed_spawns && moving < STILL_FOR_SCOPE && me.scope == 0 && me.bolt_timer == 0.0f ? 1 : 0;
  in.reload = me.magazine == 0 ? 1 : 0;
  out.fired = fired;
  return out;
}

FighterInput Simulation::bot_aim(const world::Arena& arena, float dt) {
  // Working on a copy lets the netted branch return without storing it, so the aim timers stand
  // still while the bot is netted.
  BotAimState state = bot_aim_states[1];
  FighterInput input = aim_solution(*this, 1, state, arena, dt).input;
  const Fighter& me = fighters[1];
  if (me.netted) {
    input.move_right = 0.0f;
    input.move_forward = 0.0f;
    input.jump = 0;
    input.scope = 0;
    // The knife has to be out before it can cut: this step asks for the swap, and a later one
    // strikes when the swap and cooldown have run out.
    input.swap = me.knife_out ? 0 : 1;
    input.fire = me.knife_out && me.swap_timer == 0.0f && me.throw_cooldown == 0.0f ? 1 : 0;
    return input;
  }
  if (me.knife_out) {
    input.swap = me.swap_timer == 0.0f ? 1 : 0;
    input.fire = 0;
  }
  bot_aim_states[1] = state;
  return input;
}

}  // namespace simulation
