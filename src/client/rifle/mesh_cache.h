#pragma once

// The view model's meshes are built procedurally and many are equal (the four finger bases of a glove,
// the magazine ribs, the two bipod legs): every piece goes through the cache, so equal content shares
// one mesh asset and one upload. Lives only while the view model is built.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/assets.h"
#include "engine/render/mesh.h"

namespace rifle {

struct ViewMeshCache {
  render::Store<render::Mesh>* meshes = nullptr;
  std::unordered_map<std::uint64_t, std::vector<render::StrongHandle<render::Mesh>>> by_hash;
};

ViewMeshCache mesh_cache(render::Store<render::Mesh>& meshes);

// SipHash-1-3 (zero key) over each present vertex attribute in attribute order (its id, its byte length,
// its bytes), then 1 and the index count when the mesh has indices, else 0. Index values are not hashed.
std::uint64_t mesh_content_hash(const render::Mesh& mesh);
// Equal topology, equal indices (or both without), equal attributes.
bool mesh_content_equal(const render::Mesh& a, const render::Mesh& b);

// The stored mesh of equal content when there is one, else the mesh added: a strong handle either way.
render::StrongHandle<render::Mesh> cache_mesh(ViewMeshCache& cache, render::Mesh mesh);

// The primitives of the view model, cached: an icosphere of 5 subdivisions; a cylinder along y of 32 sides
// and one segment, both caps; a capsule along y of 32 longitudes and 16 latitudes (the half length is
// that of its straight part); a torus about y of 24 minor and 32 major segments.
render::StrongHandle<render::Mesh> cached_icosphere(ViewMeshCache& cache, float radius);
render::StrongHandle<render::Mesh> cached_cylinder(ViewMeshCache& cache, float radius, float half_height);
render::StrongHandle<render::Mesh> cached_capsule(ViewMeshCache& cache, float radius, float half_length);
render::StrongHandle<render::Mesh> cached_torus(ViewMeshCache& cache, float minor_radius, float major_radius);

}  // namespace rifle
