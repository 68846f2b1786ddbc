#pragma once

// The wire model floating over the middle of the night plaza: thin glowing prisms along line segments,
// gathered into a bright and a faint mesh under one parent, which midnight::animate turns, bobs and
// shows only while a menu is over the map.

#include <glm/vec3.hpp>

#include "client/midnight/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight {

// On the hologram's parent entity.
struct Hologram {};

// The parent's resting place: its pivot height, and the uniform scale of the model.
inline constexpr glm::vec3 kHologramPivot{0.0f, 4.25f, 0.0f};
inline constexpr float kHologramScale = 2.38f;

}  // namespace midnight

namespace hologram {

// The prism of the segment from `from` to `to` with a square cross-section of side `thickness`:
// faces -X, +X, -Y, +Y, -Z, +Z of a box turned from +Y onto the segment, 24 vertices and 36 indices.
// Ends that (nearly) meet, within 0.001, add nothing.
void push_segment(midnight::SurfaceBatch& batch, glm::vec3 from, glm::vec3 to, float thickness);

// A beacon of two diamonds (y 4.76 and 5.11, corners 0.18 from (x, z)) joined by four uprights.
void push_beacon_frame(midnight::SurfaceBatch& batch, float x, float z);
// An arch of ten segments over x -0.34 .. 0.34, rising from y 4.77 by 0.25 in the middle, at `z`.
void push_arch(midnight::SurfaceBatch& batch, float z);
// A flat ring of 24 segments around `centre` with radii rx (along X) and rz (along Z).
void push_ring(midnight::SurfaceBatch& batch, glm::vec3 centre, float rx, float rz, float thickness);

// The batch as a mesh (positions, normals, first UVs, indices) drawn about the pivot: every y less 4.25.
render::Mesh finish_mesh(midnight::SurfaceBatch&& batch);

// The wire model's two batches, in model coordinates (before the pivot shift).
struct WireModel {
  midnight::SurfaceBatch bright;
  midnight::SurfaceBatch faint;
};
WireModel wire_model();

// Queues the hologram: its parent (world::WorldEntity, midnight::Hologram, hidden until a menu shows
// it) with the bright and the faint mesh as unshadowed children in the two materials.
void spawn(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::StandardMaterial> bright,
           render::Handle<render::StandardMaterial> faint);

}  // namespace hologram
