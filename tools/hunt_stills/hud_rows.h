#pragma once

#include <filesystem>

#include "engine/ui_layout/still.h"

namespace hunt_stills {

// The in-match HUD of a live hunt: the status block with carried and banked loot and the pad's bearing,
// both monsters' bars, the looting panel, and the kill feed with the three hunt lines (a monster's kill,
// a hunter's kill of a monster, a bank). Returns the number of stills not written.
int write_hud_rows(ui_layout::StillRig& rig, const std::filesystem::path& dir);

}  // namespace hunt_stills
