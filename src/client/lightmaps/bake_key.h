#pragma once

// The bake key: what ties a world mesh as the game spawns it to the entry the baker wrote for it. A
// 64-bit FNV-1a hash over the vertex count, the index list and nine placement values in millimetres
// (world minimum, maximum and mean of the positions). A value near a rounding boundary gives two
// integer candidates, so the baker and the game agree even when their arithmetic differs in the last
// bit; the first key of the list is the one with every value rounded.

#include <array>
#include <cstdint>
#include <vector>

#include "base/math/transform.h"
#include "engine/render/mesh.h"

namespace lightmaps {

inline constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
inline constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

std::uint64_t fnv1a(std::uint64_t hash, std::uint64_t value, int bytes);

// Minimum x, y, z, maximum x, y, z and mean x, y, z of the world positions, in millimetres, computed in
// double precision (scale, then rotation, then translation). The mesh must have vertices.
std::array<double, 9> placement_mm(const render::Mesh& mesh, const math::Transform& at);

// The one or two integer candidates of a placement value: rounded (halves away from zero), then the
// next integer towards the value when it lies more than 0.45 from the rounded one; saturated to i64,
// NaN giving 0.
std::vector<std::int64_t> value_candidates(double mm);

// Every candidate key in order (at most 512); none for a mesh without vertices.
std::vector<std::uint64_t> bake_keys(const render::Mesh& mesh, const math::Transform& at);

// The same world positions in single precision, as the volume test takes them.
glm::vec3 world_point(const math::Transform& at, glm::vec3 p);

// Whether every vertex lies inside the baked volume (|x| <= 34, -3 <= y <= 12, |z| <= 24 metres;
// NaN is outside).
bool inside_bake_volume(const render::Mesh& mesh, const math::Transform& at);

}  // namespace lightmaps
