#pragma once

// The forest's pieces gathered into meshes of parts: the pieces of one material whose meshes carry the
// same attributes and levels share one mesh, one part each (render::Mesh::parts), while each stays an
// entity of its own, placed, culled and faded by itself; so a material's pieces go out as one draw a
// pass, each still dithered out by its own distance.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "base/math/transform.h"
#include "client/maps/forest_surface.h"
#include "engine/engine/engine.h"
#include "engine/render/mesh.h"

namespace maps::forest_gather {

// What one piece's entity is besides its mesh and material.
struct Piece {
  math::Transform at;
  std::optional<engine::VisibilityRange> range;
  bool casts_shadows = true;
  bool drawn_last = false;
  std::optional<forest_look::ForestSurface> surface;
};

// The meshes gathered so far, by material and the shape of their parts: the vertex lists they bring,
// their levels' distances, cluster cell, whether they choose their levels per triangle and are kept
// for rendering only; each with the pieces placed on its parts (part, piece).
struct Gathered {
  render::Mesh mesh;
  std::vector<std::pair<std::uint32_t, Piece>> pieces;
};
using GatherKey =
    std::tuple<render::Handle<render::StandardMaterial>, std::uint32_t, std::vector<float>, float, bool, bool>;
using PartMeshes = std::map<GatherKey, Gathered>;

// One part of a gathered mesh, which any number of pieces may stand on (copies of one shape).
struct PartRef {
  GatherKey key;
  std::uint32_t part = 0;
};

// Adds `mesh` as the next part of the mesh of its material and shape; none (the mesh left as it was)
// for one that cannot be a part: not an indexed triangle list, skinned, one of parts itself, or with a
// vertex list shorter or longer than its positions.
std::optional<PartRef> add_part(PartMeshes& meshes, render::Mesh& mesh, render::Handle<render::StandardMaterial> material);

// Places a piece on a part added before.
void place(PartMeshes& meshes, const PartRef& part, Piece piece);

// Adds `mesh` as a part with one piece on it; one that cannot be a part is spawned alone at once.
void gather(ecs::Commands& commands, engine::Assets& assets, PartMeshes& meshes, render::Mesh&& mesh,
            render::Handle<render::StandardMaterial> material, Piece piece);

// Adds each gathered mesh and spawns its pieces, one world-scene entity a part, in the order gathered;
// a piece with a surface also carries its part's normal_spread.
void spawn_parts(ecs::Commands& commands, engine::Assets& assets, PartMeshes&& meshes);

// Meshes gathered ahead of a build, once for many, with no world or store: each material a stand-in,
// its number in the list spawn_ahead is given (Handle{k}); a mesh that cannot be a part kept alone with
// its piece, in the order gathered.
struct Ahead {
  PartMeshes parts;
  std::vector<std::tuple<render::Mesh, std::uint32_t, Piece>> alone;
};
void gather_ahead(Ahead& ahead, render::Mesh&& mesh, std::uint32_t material, Piece piece);

// Spawns a copy of what was gathered ahead, material k being `materials[k]` (all different), as gather
// and spawn_parts spawn it when it is gathered with those materials: the alone meshes first, in order,
// then the meshes of parts.
void spawn_ahead(ecs::Commands& commands, engine::Assets& assets, const Ahead& ahead,
                 std::span<const render::Handle<render::StandardMaterial>> materials);

// Where the normals of the vertices that the triangles `indices` name point (of every vertex for no
// indices; Mixed for no normals, or an index past them).
forest_look::NormalSpread normal_spread(std::span<const glm::vec3> normals, std::span<const std::uint32_t> indices = {});

}  // namespace maps::forest_gather
