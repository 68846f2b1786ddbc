#pragma once

// The city around the night plaza, seen only from afar: 100 towers on a golden-angle spiral and a far
// ring of 72 dark blocks, every choice an integer hash of the tower's (or block's) index. A sight
// corridor towards +X keeps its buildings low; towers past 112 m lose their fine detail. All of it is
// merged into ten meshes: three facades, the structure, the lit windows, four light batches, the ring.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "client/midnight/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight::skyline {

inline constexpr std::uint32_t tower_count = 100;
inline constexpr std::uint32_t ring_count = 72;

// One stacked block of a tower: centre, bottom and top heights, footprint.
struct Segment {
  float x = 0.0f, z = 0.0f;
  float bottom = 0.0f, top = 0.0f;
  float width = 0.0f, depth = 0.0f;
};

// The drawn parameters of tower i.
struct Tower {
  std::uint32_t index = 0;
  float radius = 0.0f;     // spiral radius, 58 .. 158
  float x = 0.0f, z = 0.0f;
  float corridor_cos = 0.0f;
  bool corridor = false;   // inside the low sight corridor towards +X
  bool near = false;       // close enough for the fine detail
  float height = 0.0f;     // from the feet at y = -38
  float width = 0.0f, depth = 0.0f;
  std::uint32_t segments = 1;
  std::array<Segment, 2> segment{};
  bool outline = false;
  bool cyan_outline = false;  // else orange
  float floor_height = 0.0f;
};

Tower tower(std::uint32_t index);

// A hashed number in 0..1 of an index and a seed (the towers' and ring blocks' draws).
float draw(std::uint32_t index, std::uint32_t seed);

// The skyline's geometry before it becomes meshes. The window strips carry the room coordinates the
// window material reads in their UVs.
struct Batches {
  std::array<SurfaceBatch, 3> facades;
  // One per triangle of each facade, as structure_levels: the rooftop units' slats leave the far views.
  std::array<std::vector<std::uint8_t>, 3> facade_levels;
  SurfaceBatch structure;
  // One per triangle of the structure: the coarsest level of detail that still draws it (the floor
  // bands, the posts' and the mast sections' ends, too thin to see far off, and the beams' sides to
  // their walls leave the far views, the mullions the farthest; the mesh keeps them all).
  std::vector<std::uint8_t> structure_levels;
  SurfaceBatch windows;
  SurfaceBatch warm_beacons;
  SurfaceBatch cyan;
  SurfaceBatch red;
  SurfaceBatch orange;
  SurfaceBatch ring;
};

// What the build put together, tallied as it went.
struct Census {
  std::uint32_t window_quads = 0;
  std::uint32_t cyan_strips = 0;
  std::uint32_t tapered_boxes = 0;
  std::uint32_t masts = 0;
};

struct Geometry {
  Batches batches;
  Census census;
};

// All towers, then the ring, in their order.
Geometry geometry();

// A tapering mast of four sections in `structure` with a beacon cube of edge `beacon_size` on top.
void mast(SurfaceBatch& structure, SurfaceBatch& beacons, float x, float z, float base, float height, float beacon_size);

// The shadowless finishing of the skyline: one mesh entity in `material`, nothing for an empty batch;
// a big mesh is drawn by clusters of 32 m cells.
void finish_batch(SurfaceBatch&& batch, ecs::Commands& commands, engine::Assets& assets,
                  render::Handle<render::StandardMaterial> material);

// The skyline's ten meshes (none for an empty batch), each with its clusters and levels made ahead
// (render::make_clusters), so the first frame that draws them only copies them up. They touch no store:
// the scene's build makes them on a worker from its start.
struct Meshes {
  std::array<std::optional<render::Mesh>, 3> facades;
  std::optional<render::Mesh> structure, windows, warm_beacons, cyan, red, orange, ring;
};
Meshes make_meshes();

// Makes the skyline's nine materials and spawns its ten entities of `meshes`; the windows' entity
// carries windows::WindowSlot and gets its material from the window dressing.
void build(ecs::Commands& commands, engine::Assets& assets, Meshes&& meshes);

}  // namespace midnight::skyline
