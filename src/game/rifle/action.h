#pragma once

// A fighter's weapon timers as the weights and off-hand places of its rifle action. Pure functions.

#include <cstdint>

#include <glm/glm.hpp>

namespace rifle {

inline constexpr float BOLT_CYCLE = 1.455f;  // seconds from a shot to the closed bolt
inline constexpr float RELOAD_TIME = 3.7f;   // seconds of a magazine change
inline constexpr float SETTLE_TIME = 0.42f;  // seconds that play on after a magazine change

// Six timers counting down to 0, seconds; the action reads the last three.
struct ActionTimers {
  float first = 0, second = 0, third = 0;
  float settle = 0;  // time left of the settle after a magazine change
  float bolt = 0;    // time left of the bolt cycle
  float reload = 0;  // time left of the magazine change
};

// The places of the off hand during a magazine change.
enum class HandKey : std::uint8_t { Fore = 0, Well = 1, Drop = 2, Pouch = 3 };

struct ActionPose {
  float bolt_hand = 0;      // weight of the trigger hand's bolt pose
  float bolt_lift = 0;      // lift of the bolt handle, 0..1
  float bolt_pull = 0;      // travel of the bolt, 0..1
  float hand_blend = 0;     // off hand from `hand_from` (0) to `hand_to` (1)
  float reload_weight = 0;  // weight of the magazine-change pose
  float kick = 0;           // recoil after a shot
  float seat = 0;           // pulse while the new magazine is seated
  float hold = 1;           // 1 at rest, lower while the action works
  HandKey hand_from = HandKey::Fore;
  HandKey hand_to = HandKey::Fore;
  bool mag_in_hand = false;  // the magazine travels with the off hand
};

ActionPose action_pose(const ActionTimers& timers);

// How much of the off hand stands at `key`: the weights of the four keys add up to 1.
float hand_key_weight(const ActionPose& pose, HandKey key);

// The off hand's per-key scalar (0, 1, 1, 1.6 for fore-end, well, drop, pouch) by the blend.
float hand_key_scalar(const ActionPose& pose);

// The off hand's offset by the blend of its keys: the fore and well points given, the drop and pouch fixed.
glm::vec3 blended_hand_offset(const ActionPose& pose, glm::vec3 fore, glm::vec3 well);

}  // namespace rifle
