#pragma once

// The pose of a living soldier figure for one frame: feet that plant and step, a trunk driven by the
// gait keys, lean and hit flinch, a head drawn to the scope, the rifle worked by two hands (bolt,
// magazine change), a right-hand gesture, digit curls, and knees and elbows from two-bone solves.

#include <cstdint>
#include <type_traits>

#include <glm/glm.hpp>

#include "base/actors/motion.h"
#include "game/poses/pose.h"

namespace poses {

// The actor's state for the frame.
struct FigureInput {
  std::uint64_t hits = 0;        // raised by one for every hit taken
  glm::vec3 position{0.0f};      // shown position (feet level), world
  float yaw = 0, pitch = 0;      // view, radians
  float bolt_time = 0;           // time left of the bolt cycle, seconds
  float reload_time = 0;         // time left of the magazine change, seconds
  glm::vec3 aim_back{0.0f};      // from the aim target to the actor
  float hand_time = 0;           // time left of the right hand's gesture, seconds
  float dt = 0;                  // frame time, seconds
  std::uint16_t health = 0;
  std::uint8_t crouched = 0, grounded = 0, scoped = 0, hands_off = 0;
};

// The ground height under a world point; a reference to the caller's callable, kept only for the call.
class GroundProbe {
 public:
  using Function = float (*)(glm::vec3);
  template <class F>
  GroundProbe(const F& f) {  // NOLINT: made in place from any callable
    if constexpr (std::is_convertible_v<const F&, Function>) {
      function_ = f;
    } else {
      context_ = &f;
      call_ = [](const void* c, glm::vec3 p) { return (*static_cast<const F*>(c))(p); };
    }
  }
  float operator()(glm::vec3 point) const { return function_ != nullptr ? function_(point) : call_(context_, point); }

 private:
  Function function_ = nullptr;
  const void* context_ = nullptr;
  float (*call_)(const void*, glm::vec3) = nullptr;
};

inline constexpr float GESTURE_TIME = 0.55f;  // seconds of the right hand's gesture

// Updates the actor's `motion` and returns its pose in the actor frame. Never fails: a bad frame
// time counts as 0, a jump or a non-finite state rebuilds the motion at the new place.
FigurePose figure_pose(actors::motion::Motion& motion, const FigureInput& input, GroundProbe ground);

}  // namespace poses
