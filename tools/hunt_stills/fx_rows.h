#pragma once

#include <filesystem>

#include "engine/ui_layout/still.h"

namespace hunt_stills {

// The extract pad at progress 0, 0.5, 1 and in a bank's flash; trophies of 4, 15 and 24; the net on a
// caught figure at 0, 0.14 and 0.28 s and falling once freed. Returns the number of stills not written.
int write_fx_rows(ui_layout::StillRig& rig, const std::filesystem::path& dir);

}  // namespace hunt_stills
