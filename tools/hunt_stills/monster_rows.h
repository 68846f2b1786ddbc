#pragma once

#include <filesystem>

#include "engine/ui_layout/still.h"

namespace hunt_stills {

// Each monster model in each clip of its contract, one still a clip. Returns the number of stills not
// written.
int write_monster_rows(ui_layout::StillRig& rig, const std::filesystem::path& dir);

}  // namespace hunt_stills
