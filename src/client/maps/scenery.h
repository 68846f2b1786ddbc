#pragma once

// The scenery context of one kit build and the helpers that place its pieces: boxes join the
// context's merged batches (one mesh per material and shadow flag), cylinders and rings are entities
// of their own over one cached mesh per shape, lights are the kit's lamp lights.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "client/level_surfaces/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/maps/layout.h"

namespace maps::kit {
struct KitMaterials;
}

namespace maps::scenery {

// Decorative detail, not part of the play space.
struct SceneryDetail {};
// The water surface of the_lock's lock chamber.
struct SlotWater {};

struct SceneryCtx {
  SceneryCtx(ecs::Commands& queue, engine::Assets& stores) : commands(queue), assets(stores) {}
  ecs::Commands& commands;
  engine::Assets& assets;
  level_surfaces::SurfaceBatches batches;
  level_surfaces::ShapeCache shapes;
  // While false, pieces are batched and spawned as non-casting.
  bool casts_shadows = true;
};

inline const glm::quat identity{1.0f, 0.0f, 0.0f, 0.0f};

// A textured box (full extents) at `position`, its texture offset derived from the position.
void block(SceneryCtx& ctx, glm::vec3 position, glm::vec3 size, glm::quat rotation, level_surfaces::MaterialHandle material);
inline void block(SceneryCtx& ctx, glm::vec3 position, glm::vec3 size, level_surfaces::MaterialHandle material) {
  block(ctx, position, size, identity, material);
}
// Decorative boxes go into the same batches: a batch carries no per-piece marker.
inline void detail_block(SceneryCtx& ctx, glm::vec3 position, glm::vec3 size, level_surfaces::MaterialHandle material) {
  block(ctx, position, size, identity, material);
}

// A closed cylinder (32 segments) or a ring (24 x 32 segments, inner radius ring - tube, outer
// ring + tube) centred on `position`; one entity each over the context's shared shape mesh.
ecs::Entity cylinder(SceneryCtx& ctx, glm::vec3 position, float radius, float height, level_surfaces::MaterialHandle material,
                     glm::quat rotation = identity);
ecs::Entity torus(SceneryCtx& ctx, glm::vec3 position, float ring_radius, float tube_radius, level_surfaces::MaterialHandle material,
                  glm::quat rotation = identity);

// A box that shots land on, drawn through the batches: a mesh-less entity whose transform places the
// unit cube onto it (marked effects::BoxSurface).
ecs::Entity surface_box(SceneryCtx& ctx, glm::vec3 position, glm::vec3 size, glm::quat rotation = identity);

// A whole mesh of the scene with its own transform, not casting shadows while the context says so.
ecs::Entity spawn_mesh(SceneryCtx& ctx, render::Handle<render::Mesh> mesh, level_surfaces::MaterialHandle material,
                       const math::Transform& at);

// A whole mesh placed in world space and merged into the batch of its material: many equal props
// (boulders) then cost one draw.
void batch_mesh(SceneryCtx& ctx, const render::Mesh& mesh, const math::Transform& at, level_surfaces::MaterialHandle material);

// A kit lamp light: radius 0, no shadows; `color` is sRGB.
struct Lamp {
  glm::vec3 color;
  float intensity = 90000.0f;
  float range = 16.0f;
};
ecs::Entity point_light(SceneryCtx& ctx, glm::vec3 position, const Lamp& lamp);

// The cell (metres) by which a batch's mesh is drawn: each cell's part is culled on its own.
inline constexpr float kBatchCell = 16.0f;

// Spawns the context's batches, one entity per material and shadow flag, each drawn by cells of kBatchCell.
void spawn_surfaces(SceneryCtx& ctx);

// The shortest turn taking +Y onto a unit direction (a half turn about Z when it points straight down).
glm::quat segment_rotation(glm::vec3 direction);

// A box from a to b with the cross-section w (x) by d (z).
void segment_box(SceneryCtx& ctx, glm::vec3 a, glm::vec3 b, float w, float d, level_surfaces::MaterialHandle material);

// The pieces the fittings add to a map (both copies of every placement).
std::size_t fitting_piece_count(MapId map);

// The fittings of switchyard, sunken_observatory and breakwater (cabinets, wheels, consoles,
// bollards, life rings ...): each placement built at its place and mirrored through the map centre.
void extra_structures(SceneryCtx& ctx, const kit::KitMaterials& kit, const layout::Layout& layout);

// The scenery of sunken_observatory, breakwater and valley: the ring of hills, the observatories, the
// boulders and lighthouses; their lights only in the future theme. Other maps get nothing.
void build(SceneryCtx& ctx, const kit::KitMaterials& kit, MapId map, bool classic);

}  // namespace maps::scenery
