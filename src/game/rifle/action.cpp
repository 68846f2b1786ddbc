/*
 * Turns the time left on a weapon timer into time elapsed, and reads the action's weights off
 * fixed time curves at that moment. A shot plays the bolt cycle; a magazine change plays a longer
 * timeline that the settle timer carries on to its end. The remaining functions turn the off
 * hand's two places and blend into a weight, a scalar or an offset. Nothing is kept between calls,
 * so equal timers give equal poses.
 */
#include "game/rifle/action.h"

#include <algorithm>
#include <array>
#include <span>

namespace rifle {
namespace {

float smooth(float u) { return u * u * (3.0f - 2.0f * u); }

// Smoothstep of x between a and b.
float ramp(float a, float b, float x) { return smooth(std::clamp((x - a) / (b - a), 0.0f, 1.0f)); }

// A rise from a to b that falls again from c to d.
float pulse(float a, float b, float c, float d, float x) { return ramp(a, b, x) * (1.0f - ramp(c, d, x)); }

struct Key {
  float time, value;
};

// A keyed track: 0 before the first key and after the last, smoothstep between neighbours.
float track(std::span<const Key> keys, float x) {
  if (x <= keys.front().time) return 0.0f;
  for (std::size_t k = 1; k < keys.size(); ++k) {
    if (x <= keys[k].time) {
      const Key& a = keys[k - 1];
      const Key& b = keys[k];
      return a.value + (b.value - a.value) * smooth(std::clamp((x - a.time) / (b.time - a.time), 0.0f, 1.0f));
    }
  }
  return 0.0f;
}

// The kick peaks 0.025 s after the shot, falls to 0.45 by 0.12 s and is gone at 0.34 s.
constexpr std::array<Key, 4> KICK = {{{0.0f, 0.0f}, {0.025f, 1.0f}, {0.12f, 0.45f}, {0.34f, 0.0f}}};
constexpr std::array<Key, 3> SEAT = {{{3.5f, 0.0f}, {3.58f, 1.0f}, {3.72f, 0.0f}}};

struct HandStop {
  float time;
  HandKey key;
};

// Times must rise. Two neighbouring stops with the same key hold the hand still, as at the pouch
// from 1.02 to 1.42 s.
constexpr std::array<HandStop, 11> HAND_TRACK = {{{0.0f, HandKey::Fore},
                                                  {0.1f, HandKey::Well},
                                                  {0.14f, HandKey::Well},
                                                  {0.32f, HandKey::Drop},
                                                  {1.02f, HandKey::Pouch},
                                                  {1.42f, HandKey::Pouch},
                                                  {2.18f, HandKey::Drop},
                                                  {3.2f, HandKey::Drop},
                                                  {3.56f, HandKey::Well},
                                                  {3.64f, HandKey::Well},
                                                  {3.98f, HandKey::Fore}}};

constexpr float MAG_OUT = 0.12f;  // the magazine leaves the rifle
constexpr float MAG_IN = 3.58f;   // and is back in it
constexpr float BOLT_HOLD_DROP = 0.55f;
constexpr float RELOAD_HOLD_DROP = 0.75f;

ActionPose bolt_cycle(float t) {
  ActionPose pose;
  pose.kick = track(KICK, t);
  pose.bolt_hand = pulse(0.1f, 0.28f, 0.86f, 1.22f, t);
  // The lift encloses the pull: the handle is fully up at 0.38 s, before the bolt moves at 0.39,
  // and starts down at 0.67, after the bolt is home at 0.665. Keep that nesting when changing
  // these times.
  pose.bolt_lift = pulse(0.27f, 0.38f, 0.67f, 0.78f, t);
  pose.bolt_pull = pulse(0.39f, 0.55f, 0.6f, 0.665f, t);
  pose.hold = 1.0f - BOLT_HOLD_DROP * pulse(0.04f, 0.3f, 0.8f, 1.3f, t);
  return pose;
}

ActionPose magazine_change(float e) {
  ActionPose pose;
  pose.reload_weight = pulse(0.0f, 0.32f, 3.62f, 4.05f, e);
  pose.hold = 1.0f - RELOAD_HOLD_DROP * pose.reload_weight;
  // Finds the first stop later than e and blends from the one before it. At e = 0.67 the hand is
  // half-way from Drop (0.32) to Pouch (1.02). From 3.98 on no stop is later, and the defaults
  // leave the hand at Fore.
  for (std::size_t k = 1; k < HAND_TRACK.size(); ++k) {
    if (HAND_TRACK[k].time > e) {
      const HandStop& a = HAND_TRACK[k - 1];
      const HandStop& b = HAND_TRACK[k];
      pose.hand_from = a.key;
      pose.hand_to = b.key;
      pose.hand_blend = smooth(std::clamp((e - a.time) / (b.time - a.time), 0.0f, 1.0f));
      break;
    }
  }
  pose.mag_in_hand = e >= MAG_OUT && e < MAG_IN;
  // This pulse ends at 4.12 s, exactly RELOAD_TIME + SETTLE_TIME, so the trigger hand is back just
  // as the settle timer runs out. A shorter settle would cut it off.
  pose.bolt_hand = pulse(2.72f, 2.92f, 3.9f, 4.12f, e);
  pose.bolt_lift = pulse(2.92f, 3.02f, 3.8f, 3.9f, e);
  pose.bolt_pull = pulse(3.02f, 3.16f, 3.72f, 3.8f, e);
  pose.seat = track(SEAT, e);
  return pose;
}

}  // namespace

// The order sets the priority: a running bolt cycle hides a magazine change, which hides the
// settle. A full settle timer of 0.42 starts at e = 3.7, where the magazine change ends, so the
// motion goes on without a jump.
ActionPose action_pose(const ActionTimers& timers) {
  if (timers.bolt > 0.0f) return bolt_cycle(BOLT_CYCLE - timers.bolt);
  if (timers.reload > 0.0f) return magazine_change(RELOAD_TIME - timers.reload);
  if (timers.settle > 0.0f) return magazine_change(RELOAD_TIME + SETTLE_TIME - timers.settle);
  return {};
}

namespace {

// Indexed by the value of HandKey, so the entries must stay in the enum's order.
constexpr std::array<float, 4> KEY_SCALARS = {0.0f, 1.0f, 1.0f, 1.6f};
constexpr glm::vec3 DROP_OFFSET(-0.14f, -0.06f, -0.02f);
constexpr glm::vec3 POUCH_OFFSET(-0.28f, -0.38f, 0.16f);

std::size_t index(HandKey key) { return static_cast<std::size_t>(key); }

}  // namespace

float hand_key_weight(const ActionPose& pose, HandKey key) {
  // Both terms count when the hand rests between two equal keys, which gives that key the full
  // weight of 1.
  return (1.0f - pose.hand_blend) * (pose.hand_from == key ? 1.0f : 0.0f) + pose.hand_blend * (pose.hand_to == key ? 1.0f : 0.0f);
}

float hand_key_scalar(const ActionPose& pose) {
  return (1.0f - pose.hand_blend) * KEY_SCALARS[index(pose.hand_from)] + pose.hand_blend * KEY_SCALARS[index(pose.hand_to)];
}

glm::vec3 blended_hand_offset(const ActionPose& pose, glm::vec3 fore, glm::vec3 well) {
  // The order must match HandKey here too. Half-way from Drop to Pouch the offset is (-0.21,
  // -0.22, 0.07), whatever fore and well are.
  const std::array<glm::vec3, 4> points = {fore, well, DROP_OFFSET, POUCH_OFFSET};
  return points[index(pose.hand_from)] * (1.0f - pose.hand_blend) + points[index(pose.hand_to)] * pose.hand_blend;
}

}  // namespace rifle
