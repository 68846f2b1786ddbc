#pragma once

// The procedural held rifle: 27 mesh pieces under the rifle root (rifle space: x right, y up, the
// muzzle toward -z; metres). Every piece carries ClassicPart; the magazine's five also MagazinePart,
// and the bolt handle hangs under the BoltPart node.

#include <array>
#include <cstddef>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "client/rifle/materials.h"
#include "client/rifle/mesh_cache.h"
#include "engine/ecs/commands.h"
#include "engine/engine/engine.h"

namespace rifle {

enum class PieceShape : std::uint8_t { Body, Stock, ForeEnd, Barrel, ScopeTube, Magazine, BoltHandle, Box, Torus };

struct RiflePieceRow {
  PieceShape shape;
  glm::vec3 size;  // a box's full extents; a torus's (minor, major) radii
  ViewMaterial material;
  bool quarter_turn_x;  // turned a quarter turn about x, else not turned
  glm::vec3 at;
  bool magazine;
};
// Items 1 to 14: body, stock, fore-end and its ring, barrel, scope tube, side display, top plate and the
// magazine's body, plate, latch bar and three ribs.
inline constexpr std::size_t BODY_PIECE_COUNT = 14;
extern const std::array<RiflePieceRow, BODY_PIECE_COUNT> BODY_PIECES;

// The scope's two lenses: objective, then eyepiece.
struct LensRow {
  float radius, z, facing;
};
inline constexpr std::array<LensRow, 2> LENSES = {{{0.04f, -0.205f, -1.0f}, {0.032f, 0.184f, 1.0f}}};
inline constexpr float SCOPE_AXIS_Y = 0.225f;
inline constexpr std::array<float, 2> BIPOD_LEG_X = {-0.045f, 0.045f};

// The mesh of a piece's shape (not cached).
render::Mesh piece_shape_mesh(PieceShape shape, glm::vec3 size);

// The glint strip across a lens face of radius r: 15 vertices in five rows of three in the z = 0 plane,
// facing +z, transparent at the sides and brightest at the centre of row 2.
render::Mesh lens_glint_mesh(float radius);

// Items 1 to 14, as the root's next children.
void spawn_rifle_body(ecs::ChildBuilder& root, ViewMeshCache& cache, const ViewMaterials& materials);
// Item 15, the bolt handle, as the bolt node's child.
void spawn_bolt_handle(ecs::ChildBuilder& bolt, ViewMeshCache& cache, const ViewMaterials& materials);
// Items 16 to 27: the two lens groups (disc, rim, glint) and the two bipod legs (leg, foot, clamp ring).
void spawn_lenses_and_bipod(ecs::ChildBuilder& root, ViewMeshCache& cache, const ViewMaterials& materials);

}  // namespace rifle
