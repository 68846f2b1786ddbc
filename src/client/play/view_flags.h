#pragma once

// The view state's knife flags: which knives the frame draws.

#include "client/play/records.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"

namespace play {

// Every knife is hidden (and no knife model asked for) while a spectator waits between rooms: the camera
// circles an empty map and no match is on show. The first-person knife is hidden while the local player
// flies a drone (the view is the drone's, and the rifle is hidden too) and while a spectator follows a
// fighter from behind its shoulder (no first-person view is drawn). Written only when a flag changes.
struct KnifeFlags {
  bool knives_hidden = false;
  bool held_knife_hidden = false;
  bool operator==(const KnifeFlags&) const = default;
};
KnifeFlags knife_flags(const ViewState& view, const Controls& controls);
void knife_view_flags(ecs::ResMut<ViewState> view, ecs::Res<Controls> controls);

}  // namespace play
