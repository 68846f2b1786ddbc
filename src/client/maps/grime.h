#pragma once

// Grime on the layout maps: soft dark bands where boxes meet the ground (or the box they stand on),
// streaks down tall walls and stains on the ground around boxes, as flat alpha-blended quads just in
// front of the faces. A map's grime is at most two meshes: the bands over a procedural soft-edge mask,
// the streaks and stains over the embedded stain atlas. Placement depends only on the map and its
// layout (a generator seeded from the map number).

#include <array>
#include <cstdint>
#include <future>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/level_surfaces/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/maps/layout.h"

namespace maps::grime {

struct DecalBatch {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;
};

// The grime of a map: soft bands (maps 2..11) and atlas stains (maps 1..11).
struct Decals {
  DecalBatch bands;
  DecalBatch stains;
};

// 32-bit xorshift; each draw advances the state and yields (x >> 8) / 2^24.
struct Random {
  std::uint32_t state;
  float next();
};
std::uint32_t seed_for(MapId map);

// Four corners with one normal and texture coordinate i at corner i, as two triangles.
void push_quad(DecalBatch& batch, const std::array<glm::vec3, 4>& corners, glm::vec3 normal, const std::array<glm::vec2, 4>& uvs);

// The quads of a map's grime.
Decals build_decals(const layout::Layout& layout);

// 128 x 64 black sRGB image whose alpha fades along v on its left half and radially on its right half.
render::Image soft_mask();

// The atlas picture with darkness turned into coverage: each pixel becomes the colour that, laid with
// that coverage over white, gives the stored pixel. The image must be RGBA8.
void coverage_from_darkness(render::Image& image);

// The alpha-blended, double-sided grime material over `image`.
level_surfaces::MaterialHandle material(render::Store<render::StandardMaterial>& materials, render::Handle<render::Image> image);

// The kit's "grime" paint: a grime material over a new soft-edge mask.
level_surfaces::MaterialHandle paint(render::Store<render::StandardMaterial>& materials, render::Store<render::Image>& images);

// Starts decoding the stain atlas on a worker (it is decoded once per process); the kit starts it first
// thing so that the decode overlaps the rest of the build. The future joins in its destructor.
std::future<void> prefetch_atlas();

// Spawns the map's grime meshes (none for an empty batch); an atlas that does not decode ends the program.
void decals(ecs::Commands& commands, engine::Assets& assets, const layout::Layout& layout);

}  // namespace maps::grime
