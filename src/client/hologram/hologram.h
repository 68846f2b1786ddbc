#pragma once

// The wire model floating over the middle of the night plaza: thin glowing prisms along line segments,
// gathered into a bright and a faint mesh under one parent, which midnight::animate turns, bobs and
// shows only while a menu is over the map. The night city's builder spawns it; the marker and the
// resting place are named `midnight::Hologram`, `midnight::kHologramPivot` and `midnight::kHologramScale` there.

#include <glm/vec3.hpp>

#include "client/geometry/batch.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace hologram {

// On the hologram's parent entity.
struct Hologram {};

// The parent's resting place: its pivot height, and the uniform scale of the model.
inline constexpr glm::vec3 kHologramPivot{0.0f, 4.25f, 0.0f};
inline constexpr float kHologramScale = 2.38f;

// The prism of the segment from `from` to `to` with a square cross-section of side `thickness`:
// faces -X, +X, -Y, +Y, -Z, +Z of a box turned from +Y onto the segment, 24 vertices and 36 indices.
// Ends that (nearly) meet, within 0.001, add nothing.
void push_segment(geometry::SurfaceBatch& batch, glm::vec3 from, glm::vec3 to, float thickness);

// A beacon of two diamonds (y 4.76 and 5.11, corners 0.18 from (x, z)) joined by four uprights.
void push_beacon_frame(geometry::SurfaceBatch& batch, float x, float z);
// An arch of ten segments over x -0.34 .. 0.34, rising from y 4.77 by 0.25 in the middle, at `z`.
void push_arch(geometry::SurfaceBatch& batch, float z);
// A flat ring of 24 segments around `centre` with radii rx (along X) and rz (along Z).
void push_ring(geometry::SurfaceBatch& batch, glm::vec3 centre, float rx, float rz, float thickness);

// The batch as a mesh (positions, normals, first UVs, indices) drawn about the pivot: every y less 4.25.
render::Mesh finish_mesh(geometry::SurfaceBatch&& batch);

// The wire model's two batches, in model coordinates (before the pivot shift).
struct WireModel {
  geometry::SurfaceBatch bright;
  geometry::SurfaceBatch faint;
};
WireModel wire_model();

// Queues the hologram: its parent (world::WorldEntity, Hologram, hidden until a menu shows
// it) with the bright and the faint mesh as unshadowed children in the two materials.
void spawn(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::StandardMaterial> bright,
           render::Handle<render::StandardMaterial> faint);

}  // namespace hologram
