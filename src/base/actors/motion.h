#pragma once

// The figure pose builder's memory of one actor from frame to frame. A value with `started` false
// (the default) is rebuilt by the builder on its next call.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

namespace actors::motion {

enum class FootState : std::uint8_t { Striding = 0, Stepping = 1, Planted = 2 };

struct Foot {
  float roll = 0, roll_rate = 0;  // pitch of the foot, radians
  glm::vec3 planted{0.0f};        // world
  float planted_yaw = 0;
  glm::vec3 from{0.0f};  // where the current step started, world
  float from_yaw = 0;
  float progress = 0;   // of the current step, 0..1
  float step_time = 0;  // duration of a step in place, seconds
  float lift = 0;       // peak height of the current step
  FootState state = FootState::Planted;
};

// Weapon timer block: the two timers seen last, the time since either changed, the reload tail and
// the two timers as shown (the last three are what the action pose reads, in this order).
struct Timers {
  float bolt = 0, reload = 0, since_change = 0, tail = 0, bolt_shown = 0, reload_shown = 0;
};

struct Motion {
  std::array<Foot, 2> feet{};  // left, right
  glm::vec3 velocity{0.0f}, velocity_rate{0.0f};
  glm::vec3 lag{0.0f}, lag_rate{0.0f};
  float move_weight = 0, move_weight_rate = 0;
  float speed = 0, speed_rate = 0;
  float yaw_offset = 0, yaw_offset_rate = 0;
  float turn_weight = 0, turn_weight_rate = 0;
  float crouch_weight = 0, crouch_weight_rate = 0;
  float air_weight = 0, air_weight_rate = 0;
  float climb = 0, climb_rate = 0;
  float bounce = 0, bounce_rate = 0;
  float height = 0, height_rate = 0;
  float reach_drop = 0, reach_drop_rate = 0;
  float scope_weight = 0, scope_weight_rate = 0;
  float carry_weight = 0, carry_weight_rate = 0;
  float release_weight = 0, release_weight_rate = 0;
  float pitch = 0, pitch_rate = 0;
  glm::vec3 flinch{0.0f}, flinch_rate{0.0f};
  std::uint64_t last_hits = 0;
  Timers timers{};
  glm::vec3 last_position{0.0f};
  float last_yaw = 0;
  float phase = 0;      // gait phase, [0, 1)
  float idle_time = 0;  // standing with the pelvis twisted
  float clock = 0;      // idle breathing
  bool started = false;
  bool walking = false;
  bool was_grounded = false;
  bool backward = false;
  bool returning = false;
};

}  // namespace actors::motion
