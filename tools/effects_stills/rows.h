#pragma once

#include <filesystem>

#include "engine/ui_layout/still.h"

namespace effects_stills {

// The effect HUD, a net in flight (bundled and open), a fallen net, and the netted player's hip and
// scoped overlays; the number of stills not written.
int write_net_rows(ui_layout::StillRig& rig, const std::filesystem::path& dir);

}  // namespace effects_stills
