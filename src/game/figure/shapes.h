#pragma once

// The fixed solids of the soldier kit and the procedural rifle, built from constant recipes.

#include <array>
#include <cstdint>
#include <span>

#include "game/figure/builder.h"

namespace figure {

Mesh kit_shape_a();
Mesh kit_shape_b();
Mesh kit_shape_c();
Mesh kit_shape_d();
Mesh kit_shape_e();
Mesh kit_shape_f();
// side below 0 gives the left piece, the mirror image in x of the right (side 0 and above).
Mesh kit_shape_sided(float side);

Mesh rifle_shape_a();
Mesh rifle_shape_b();
Mesh rifle_shape_c();
Mesh rifle_shape_d();

// A rounded shell of half extents a, b, c along x, y, z (rifle coordinates, not clamped).
Mesh shell(float a, float b, float c);

// A kit part mesh revolved from one profile.
struct KitProfile {
  std::uint8_t part_mesh = 0;
  bool tall = false;
  std::uint32_t segments = 0, steps = 0;
  float squareness = 0;
  std::span<const ProfileRow> rows;
};

// The twenty-two revolved kit part meshes, in part-mesh order.
std::span<const KitProfile> kit_profiles();

// The three rifle tables for `from_table`, in the order the rifle builder asks for them.
std::span<const TableRow> rifle_table(std::size_t which);
inline constexpr std::size_t RIFLE_TABLE_COUNT = 3;

}  // namespace figure
