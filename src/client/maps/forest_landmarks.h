#pragma once

// The landmark lanterns of lantern_wilds in the scene: every cord, rope and lantern body of the
// landmark set swept into a few large vertex-coloured meshes, bodies in the glow material and cords in
// the vegetation material, each one world-scene entity.

#include <vector>

#include "client/maps/forest_geometry.h"
#include "client/maps/forest_life.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/maps/forest_landmarks.h"

namespace maps::forest_landmarks {

// The cords are the dark brown of the lantern plants' stems.
inline constexpr glm::vec4 CORD_COLOUR = forest_life::STEM_COLOUR;
inline constexpr float HALO_CORD_RADIUS = 0.0075f;
inline constexpr float ROPE_RADIUS = 0.008f;
inline constexpr float DROP_CORD_RADIUS = 0.004f;
inline constexpr float ROPE_SEGMENT = 1.5f;

// One landmark group's two builders and the fade of its bodies.
struct LandmarkGroup {
  forest_life::MeshBuffers bodies;
  forest_life::MeshBuffers cords;
  forest_trails::FadeOut body_fade;
};
inline constexpr forest_trails::FadeOut HALO_FADE{285.0f, 300.0f};
inline constexpr forest_trails::FadeOut STRING_FADE{245.0f, 260.0f};
inline constexpr forest_trails::FadeOut CORD_FADE{45.0f, 60.0f};
// The bodies pick their levels of detail by cells this many metres across; each coarser level draws
// every body as a shell of a share of its triangles (forest_levels::pieces_to_shells).
inline constexpr float BODY_LEVEL_CELL = 8.0f;

// A cord of this radius down from the anchor, starting 4 cm above it.
void cord_into(forest_life::MeshBuffers& buffers, glm::vec3 from, glm::vec3 axis, float length, float radius);
// A hanging lantern: its drop cord of `cord_radius` (when it has a length) and its body below.
void hanging_into(LandmarkGroup& group, const HangingLantern& lantern, float cord_radius);
// The segments a rope is cut into: one per 1.5 m of its straight span, at least one.
std::uint32_t rope_segments(const LanternString& string);

// The groups of a landmark set: the halo and crown, the strings, then one per seed group.
std::vector<LandmarkGroup> landmark_groups(const LandmarkSet& set);

// The bodies' mesh (of parts, one a group) with its clusters made: by cells of BODY_LEVEL_CELL, each
// coarser level every body's shell; as it was where no cluster can be made.
void make_body_levels(render::Mesh& bodies);

// Spawns each group's bodies (glow material) and cords (vegetation material): 2 x (2 + seed groups)
// entities at the identity, fading by their box's centre, casting no shadow; a material's groups are
// the parts of one mesh of parts (forest_gather), the bodies' levels made (make_body_levels).
void spawn_landmarks(ecs::Commands& commands, engine::Assets& assets, const LandmarkSet& set,
                     render::Handle<render::StandardMaterial> vegetation, render::Handle<render::StandardMaterial> glow);
void spawn_landmarks(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::StandardMaterial> vegetation,
                     render::Handle<render::StandardMaterial> glow);

}  // namespace maps::forest_landmarks
