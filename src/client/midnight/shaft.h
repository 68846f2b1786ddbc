#pragma once

// The light shafts of the tower spot lamps: one open cone per beam, drawn with additive light.

#include "engine/render/mesh.h"

namespace midnight::shaft {

// On a cone mesh that is to receive the shaft material.
struct ShaftSlot {};

inline constexpr std::uint32_t cone_segments = 32;

// An open cone along -Z from the lamp (radius `near_radius` at z = 0) to z = -length (`far_radius`):
// 33 vertex pairs (the last repeats the first with u = 1), 64 triangles facing outwards; UV v runs 0 at
// the lamp to 1 at the far end. No tangents.
render::Mesh cone_mesh(float near_radius, float far_radius, float length);

}  // namespace midnight::shaft
