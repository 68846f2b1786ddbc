#pragma once

// The point the trigger hand grips while it works the bolt, in the view model's frame: the bolt knob
// (0.054, 0.048, -0.125) turned by the lift angle about the z axis through the bolt pivot (0, 0.048, 0),
// pulled back along z by the travel, then carried into the view model's frame by a half turn about y and
// the offset (0, 0.113, 0.015). In closed form (-0.054 cos a, 0.161 + 0.054 sin a, 0.140 + d); computed
// step by step in single precision so that results match to the last bit.

#include <glm/vec3.hpp>

namespace rifle {

// lift: radians; travel: metres.
glm::vec3 bolt_knob_point(float lift, float travel);

}  // namespace rifle
