#pragma once

#include "client/ui/tree.h"

namespace ui_panels {

// Every slot of the UI tree filled as the client's installs fill it: the hunt panels, the net overlay,
// the chat, the glyph warm-up, the match statistics, the kill feed and the decal drop notice.
ui::PanelSlots all();

}  // namespace ui_panels
