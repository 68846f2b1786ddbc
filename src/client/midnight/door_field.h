#pragma once

// The energy fields that fill the tower doorways of the night city.

namespace midnight::door_field {

// On the door mesh that is to receive the door-field material.
struct DoorFieldSlot {};

}  // namespace midnight::door_field
