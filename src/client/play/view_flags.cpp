#include "client/play/view_flags.h"

namespace play {

void knife_view_flags(ecs::ResMut<ViewState> view) {
  const bool held_hidden = view.get().piloting;
  if (view.get().held_knife_hidden != held_hidden) view->held_knife_hidden = held_hidden;
}

}  // namespace play
