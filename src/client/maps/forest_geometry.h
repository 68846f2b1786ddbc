#pragma once

// What every forest geometry builder shares: the forest's scatter hash and value noise, the
// growing vertex-coloured triangle lists kept per 16 m chunk, flat polygons, solids of revolution and
// elliptical lathes appended to them, the weathered-wood colour of lathed posts, and the chunk meshes
// and entities they end as. Forest frame: x and z horizontal over -200..200, y up.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
// The dens' and the forest look's scatter hash, forest_dens::unit_hash (not forest_hash).
#include "game/maps/forest_dens.h"
#include "game/maps/forest_placement.h"

namespace maps::forest_life {

// The scatter hash and noise, the spot lists and the clamped ground height are the placements'
// (game/maps/forest_placement.h).

inline constexpr float TWO_PI = 6.2831855f;

// (3 - 2t) t², for t already in [0, 1].
inline float smoothstep(float t) { return (3.0f - 2.0f * t) * t * t; }

// ---- growing meshes

// A vertex-coloured triangle list; positions are stored relative to `origin`, and the first three
// lists always have one entry per vertex.
struct MeshBuffers {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colours;  // linear RGBA
  std::vector<std::uint32_t> indices;
  glm::vec3 origin{0.0f};
};

// One (h, r) point of a revolution profile: distance along the axis, radius there.
using ProfilePoint = glm::vec2;

// The forest's 16 m chunks: 25 x 25 over the map, keyed (cx, cz) and ordered cx first.
inline constexpr float CHUNK_SIZE = 16.0f;
using ChunkKey = std::pair<std::int32_t, std::int32_t>;
using ChunkMap = std::map<ChunkKey, MeshBuffers>;

// The chunk of (x, z): floor((c + 200) / 16) each, saturating, not-a-number giving 0.
ChunkKey chunk_of(float x, float z);
// A chunk's buffers' origin: its cell's centre at height 0.
glm::vec3 chunk_origin(ChunkKey key);

// The three chunk maps of the forest's living details.
struct LifeChunks {
  ChunkMap ground;  // flowers, mushrooms, fallen leaves
  ChunkMap glow;    // lantern bulbs
  ChunkMap stems;   // lantern stems and their leaves
};

// Vector `v` over its length, or zero when that is not a finite positive factor.
glm::vec3 normalised(glm::vec3 v);

// A flat convex polygon of two or more world points as a fan from its first point, facing up: its
// normal from the second and the last point, turned up when it points down, (0, 1, 0) when degenerate.
void polygon_into(MeshBuffers& buffers, std::span<const glm::vec3> points, glm::vec4 colour);

// A closed, capless surface of revolution about the unit `axis` through the world point `origin`:
// `segments` vertices per profile ring, faces outward for h growing along the profile. With `jitter`
// each vertex's radius takes a factor 0.8..1.2 from `seed` (the normals ignore it).
void revolve_into(MeshBuffers& buffers, glm::vec3 origin, glm::vec3 axis, std::span<const ProfilePoint> profile,
                  std::uint32_t segments, bool jitter, std::uint32_t seed, glm::vec4 colour);

// The buffers as a render-only triangle mesh of positions, normals and colours (the origin is the entity's).
render::Mesh buffers_into_mesh(MeshBuffers&& buffers);

// The buffers of the chunk of (x, z), made empty with the chunk's origin when missing.
MeshBuffers& chunk_buffers(ChunkMap& chunks, float x, float z);

// ---- the ground under a point (coordinates clamped to the height grid's inner border)

glm::vec3 ground_point(float x, float z);  // keeps the unclamped x and z
struct Wetness {
  bool wet = false;
  float height = 0.0f;
};
Wetness is_wet(float x, float z);

}  // namespace maps::forest_life

namespace maps::forest_trails {

// A per-vertex colour: from its context, the vertex's world position and unit normal.
using VertexColour = glm::vec4 (*)(glm::vec4 context, glm::vec3 position, glm::vec3 normal);

// Radial scales along the reference's side direction (a) and across it (b).
struct LatheScales {
  float along = 1.0f;
  float across = 1.0f;
};

// A closed, capless elliptical surface of revolution about the unit axis `axis` through the world point
// `origin`: `ring` vertices per profile point (at least 2; profiles of two or more points), the first
// side direction from `reference` (the axis's own basis when they are parallel), each radius jittered
// by up to `jitter` from `seed`, each vertex coloured by `colour`.
void lathe_into(forest_life::MeshBuffers& buffers, glm::vec3 origin, glm::vec3 axis, glm::vec3 reference,
                LatheScales scales, std::span<const forest_life::ProfilePoint> profile, std::uint32_t ring,
                float jitter, std::uint32_t seed, VertexColour colour, glm::vec4 context);

// Weathered wood of base colour `base` at a world position: moss streaks (more with `moss`), dark patches
// and a darker foot at the ground line.
glm::vec4 post_colour(glm::vec3 base, float moss, glm::vec3 position);

// The centre of chunk (cx, cz)'s cell at height 0, where its chunk entity stands.
glm::vec3 chunk_centre(std::uint32_t cx, std::uint32_t cz);

// A visibility range's fade-out band: fully shown to `start`, gone from `end`.
struct FadeOut {
  float start = 0.0f;
  float end = 0.0f;
};

// Adds the mesh and spawns its chunk entity at the chunk's centre (a world-scene entity that holds its
// mesh and material), fading out over `fade`; one that casts no shadow is left out of the shadow maps.
ecs::Entity spawn_chunk_mesh(ecs::Commands& commands, engine::Assets& assets, render::Mesh&& mesh, std::uint32_t cx,
                             std::uint32_t cz, render::Handle<render::StandardMaterial> material, FadeOut fade,
                             bool casts_shadows);

}  // namespace maps::forest_trails

namespace maps::forest {

// Clusters of dense meshes, and the distances from which every forest mesh is drawn coarser.
inline constexpr float CLUSTER_CELL = 32.0f;
inline constexpr std::array<float, 2> LOD_DISTANCES = {30.0f, 80.0f};
// The terrain's clusters are blocks of its height grid this many 1 m quads across, half a cluster cell:
// the blocks round a camera, which lie mostly behind it, are left out each by itself. Smaller ones would
// keep more triangles far off, where a coarser level keeps every vertex of its block's outline.
inline constexpr std::uint32_t TERRAIN_BLOCK = 16;

// The mesh drawn coarser farther out: one of many triangles (the terrain, the creek, a dense cell of
// the shore, a chunk of plants) by clusters, a small one (a crown, a stone, a fern, a bird's piece)
// whole, its coarser forms made by collapsing its edges, flat where its faces are.
render::Mesh detailed(render::Mesh mesh);

// The pieces of a bird (a den's or a nest's: body, head, beak, tail, eyes, eggs) and a mote are far
// smaller than the trees and stones the forest's distances are made for: they turn coarser where they
// look as small as a crown does at LOD_DISTANCES (a bird about a tenth of a crown's size, a mote a
// fifth of a bird's), so a bird a few pixels across is not drawn with a tree's triangles.
inline constexpr std::array<float, 2> BIRD_LOD_DISTANCES = {3.0f, 8.0f};
inline constexpr std::array<float, 2> MOTE_LOD_DISTANCES = {0.6f, 1.6f};

// detailed, its levels of detail from `distances` on.
render::Mesh detailed_from(render::Mesh mesh, const std::array<float, 2>& distances);

// One in PIECES_KEPT_FAR[0] of a mesh's separate pieces is kept from the first distance on, one in
// PIECES_KEPT_FAR[1] from the second: about the shares of triangles the other levels keep.
inline constexpr std::array<std::uint32_t, 2> PIECES_KEPT_FAR = {4, 16};

// A coarser level of a mesh thinned by whole pieces: from `from` metres on, one piece in `one_in` is kept.
struct PieceLevel {
  float from = 0.0f;
  std::uint32_t one_in = 1;
};
// PIECES_KEPT_FAR from LOD_DISTANCES on.
inline constexpr std::array<PieceLevel, 2> PIECE_LEVELS = {{{LOD_DISTANCES[0], PIECES_KEPT_FAR[0]},
                                                            {LOD_DISTANCES[1], PIECES_KEPT_FAR[1]}}};

// A mesh of many separate open pieces (a sedge's blades), whose edges cannot collapse much, drawn coarser
// farther out by whole pieces: detailed, its distances the levels' own (`levels`, nearest first, each
// keeping a piece in a multiple of the one before's, at most render::kCoarserLevels), with per-triangle
// levels keeping every levels[k].one_in-th piece (triangles joined by a shared vertex or a shared
// place, in the order of their first triangle) from levels[k].from on; one of fewer than
// levels[0].one_in pieces keeps its own levels.
render::Mesh thinned_by_pieces(render::Mesh mesh, std::span<const PieceLevel> levels = PIECE_LEVELS);

// A chunk of small plants is 16 m across: picked by its whole sphere, its nearest pieces' distance, its
// levels would start tens of metres past their distances for the rest. thinned_in_cells is
// thinned_by_pieces with the levels picked by blocks PIECE_LEVEL_CELL metres across (when it thins).
inline constexpr float PIECE_LEVEL_CELL = 4.0f;
render::Mesh thinned_in_cells(render::Mesh mesh, std::span<const PieceLevel> levels = PIECE_LEVELS);

// Sets of vertex numbers, each number alone at first: joining two sets keeps the smaller root, so a set's
// root is its lowest number (how the pieces of a mesh are told apart).
struct VertexSets {
  std::vector<std::uint32_t> parent;
};
VertexSets vertex_sets(std::size_t count);
std::uint32_t root(VertexSets& sets, std::uint32_t v);
void join(VertexSets& sets, std::uint32_t a, std::uint32_t b);

// Colour callbacks for lathe_into. fixed_colour: the context itself for every vertex. moss_by_normal:
// post_colour of the context's base colour (rgb) with the normal's y as the moss amount.
glm::vec4 fixed_colour(glm::vec4 context, glm::vec3 position, glm::vec3 normal);
glm::vec4 moss_by_normal(glm::vec4 context, glm::vec3 position, glm::vec3 normal);

}  // namespace maps::forest
