/*
 * Derives the two knife flags from the watch, the room and piloting, and writes each into the view
 * state only when it differs.
 */
#include "client/play/view_flags.h"

namespace play {

KnifeFlags knife_flags(const ViewState& view, const Controls& controls) {
  const bool spectating = controls.watch() != nullptr;
  // Waiting implies spectating, so `knives_hidden` never comes without `held_knife_hidden`.
  const bool waiting = spectating && !controls.room();
  return {waiting, spectating || view.piloting};
}

void knife_view_flags(ecs::ResMut<ViewState> view, ecs::Res<Controls> controls) {
  const KnifeFlags flags = knife_flags(view.get(), *controls);
  if (view.get().knives_hidden != flags.knives_hidden) view->knives_hidden = flags.knives_hidden;
  if (view.get().held_knife_hidden != flags.held_knife_hidden) view->held_knife_hidden = flags.held_knife_hidden;
}

}  // namespace play
