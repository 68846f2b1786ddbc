#pragma once

// The night city's merged geometry: a builder keeps one batch per material, appends boxes and faces in
// world coordinates, and turns each batch into one mesh entity at the end, so thousands of small
// boxes cost a handful of draws.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "client/effects/box_surface.h"
#include "client/geometry/batch.h"
#include "client/level_surfaces/batches.h"
#include "engine/render/mesh.h"

namespace midnight {

// The batch of faces and its mesh are client/geometry's, shared with the hologram.
using geometry::SurfaceBatch;
using geometry::batch_mesh;

// The texture offsets (u, v) of a box centred at `center`, each in 0..1, from the bit patterns of its
// coordinates: the same centre always gives the same offsets (and 0.0 differs from -0.0).
glm::vec2 uv_offsets(glm::vec3 center);

// A box of full extents `size`, turned by `rotation` and centred at `center`: faces -X, +X, -Y, +Y,
// -Z, +Z, one texture repeat per 2 m along each face edge, shifted by uv_offsets(center).
void push_box(SurfaceBatch& batch, glm::vec3 center, glm::vec3 size, glm::quat rotation);
void push_aligned_box(SurfaceBatch& batch, glm::vec3 center, glm::vec3 size);

// One solid level box of full extents `size` at `center` in `material`, unturned and shadow-casting,
// its texture shifted by uv_offsets(center) like a batched box there: batched into `surfaces` and
// spawned as an entity marked effects::BoxSurface.
void spawn_block(ecs::Commands& commands, level_surfaces::SurfaceBatches& surfaces,
                 render::Handle<render::StandardMaterial> material, glm::vec3 center, glm::vec3 size);

// One quad of four corners sharing `normal`, UVs (0,0) (0,1) (1,1) (1,0).
void push_face(SurfaceBatch& batch, const std::array<glm::vec3, 4>& corners, glm::vec3 normal);

// A tapered box standing on the rectangle around `base_center` (widths along X, depths along Z): four
// sides and a top, no bottom.
void push_frustum(SurfaceBatch& batch, glm::vec3 base_center, float bottom_width, float bottom_depth, float top_width,
                  float top_depth, float height);

// A lit batch spans the whole plaza and its towers, so it is drawn by cells of this size (metres): the
// camera draws the cells it sees, and each shadow cascade only the cells whose shadow can fall in its
// slice, rather than the whole batch in every cascade.
inline constexpr float kLitBatchCell = 4.0f;

// Each spawns one mesh entity with the identity transform and `world::WorldEntity`, holding its mesh
// and material, or nothing for an empty batch. finish_batch adds tangents, casts shadows and is drawn by
// cells of kLitBatchCell; the shadowless form (glow and light batches) keeps the mesh out of the shadow
// maps and is drawn by cells of `cell` too, so a view draws only the glows in sight.
void finish_batch(SurfaceBatch&& batch, ecs::Commands& commands, engine::Assets& assets,
                  render::Handle<render::StandardMaterial> material);
void finish_shadowless_batch(SurfaceBatch&& batch, ecs::Commands& commands, engine::Assets& assets,
                             render::Handle<render::StandardMaterial> material, float cell = kLitBatchCell);

}  // namespace midnight
