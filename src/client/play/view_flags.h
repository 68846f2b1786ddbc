#pragma once

// The view state's knife flags: which knives the frame draws.

#include "client/view/records.h"
#include "engine/ecs/ecs.h"

namespace play {

// The held knife is not drawn while the local player flies a drone (the view is the drone's, and the
// rifle is hidden too); no state of the session hides every knife, so `knives_hidden` is left as it is.
// Written only when the flag changes.
void knife_view_flags(ecs::ResMut<ViewState> view);

}  // namespace play
