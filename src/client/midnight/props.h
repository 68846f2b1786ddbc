#pragma once

// The night plaza's small furniture, built only from boxes: cabinets along the edges, kiosks, banner
// poles, railings with light strips, floor grates, wall units with dishes, wall lamps and the vents
// under the rim. The same 423 boxes on every build.

#include "client/midnight/batches.h"

namespace midnight {

// Appends the props to six batches: a, b and c are lit (bodies; plates, rails and housings; slats and
// faces), d, e and f glow (strips and banners; lights and lenses; railing and rim strips).
void spawn_props(SurfaceBatch& a, SurfaceBatch& b, SurfaceBatch& c, SurfaceBatch& d, SurfaceBatch& e, SurfaceBatch& f);

}  // namespace midnight
