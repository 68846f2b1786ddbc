#pragma once

namespace effects {

// On a level box and on the moving shuttle car: the entity's global transform maps the unit cube
// [-0.5, 0.5]³ onto the visible box, so the shot effects land on what is drawn.
struct BoxSurface {};

}  // namespace effects
