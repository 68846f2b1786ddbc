/*
 * Builds vertex-coloured shapes in buffers, turns them into render meshes and sets how those thin
 * out with distance. The shape functions append to whatever a MeshBuffers already holds,
 * offsetting indices by its vertex count, so many shapes can share one buffer. Positions go in as
 * world coordinates and are stored relative to the buffer's origin, which therefore has to be set
 * first and matched by the transform of the spawned entity. The last part picks detail levels,
 * either by fixed distances or by grouping triangles into connected pieces with a disjoint-set
 * forest and keeping some pieces longer than others.
 */
#include "client/maps/forest_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

#include <glm/geometric.hpp>

#include "base/math/transform.h"
#include "engine/render/clusters.h"
#include "game/maps/forest_ground.h"
#include "game/world/world_entity.h"

namespace maps::forest_life {

namespace {

constexpr float MAP_HALF = 200.0f;
constexpr float CHUNK_SCALE = 0.0625f;  // 1 / 16
// The low map edge plus half a chunk: -200 + 8.
constexpr float CHUNK_FIRST_CENTRE = -192.0f;
constexpr float JITTER_LOW = 0.8f;
constexpr float JITTER_SPAN = 0.4f;
// Vertex j of ring i takes draw 31 * i + j, so rings of up to 31 vertices share no draw.
constexpr std::uint32_t JITTER_RING_STRIDE = 31;

// A float to i32 the way a saturating cast does it: not-a-number gives 0.
std::int32_t saturate_i32(float v) {
  // This goes first because not-a-number fails both comparisons below and would reach the cast,
  // which is undefined for it. The upper limit rounds to 2147483648 as a float, so `>=` also keeps
  // that value from the cast.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// The ring basis of a unit axis: sign of z copied onto 1, so the basis is defined for every axis.
glm::vec3 ring_side(glm::vec3 a) {
  // With the sign copied, s + a.z is at least 1 in size, so the division holds for axes along
  // either z direction too. The axis (0, 1, 0) gives the side (0, 0, -1).
  const float s = std::copysign(1.0f, a.z);
  const float q = -1.0f / (s + a.z);
  const float e = a.x * a.y * q;
  return {e, s + a.y * a.y * q, -a.y};
}

void append_vertex(MeshBuffers& b, glm::vec3 world, glm::vec3 normal, glm::vec4 colour) {
  b.positions.push_back(world - b.origin);
  b.normals.push_back(normal);
  b.colours.push_back(colour);
}

glm::vec2 normalised2(glm::vec2 v) {
  // A zero vector gives an infinite inverse and comes back as zero, which callers test for to
  // choose a fallback.
  const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
  return std::isfinite(inv) && inv > 0.0f ? v * inv : glm::vec2(0.0f);
}

// Profile slope at point i: along the axis and outward, from its two neighbours.
glm::vec2 profile_slope(std::span<const ProfilePoint> profile, std::size_t i) {
  // At either end the point itself replaces the missing neighbour, so the slope is one-sided
  // there; a profile of one point gives zero.
  const std::size_t prev = i == 0 ? 0 : i - 1;
  const std::size_t next = std::min(i + 1, profile.size() - 1);
  // The result weighs outward first, then along the axis. A straight tube gives (1, 0); a cone
  // narrowing from radius 1 to 0 over a length of 1 gives about (0.71, 0.71).
  return normalised2({profile[next].x - profile[prev].x, profile[prev].y - profile[next].y});
}

// Two triangles per side between consecutive rings of `ring` vertices from `base`, closing the seam.
void ring_faces(MeshBuffers& b, std::uint32_t base, std::size_t rings, std::uint32_t ring) {
  for (std::size_t q = 0; q + 1 < rings; ++q) {
    const std::uint32_t r = base + static_cast<std::uint32_t>(q) * ring;
    // A ring of one vertex has no sides, so the faces are degenerate, each naming a vertex twice,
    // but the count of six indices a side is kept.
    if (ring == 1) {
      b.indices.insert(b.indices.end(), {r, r, r + 1, r, r + 1, r + 1});
      continue;
    }
    for (std::uint32_t k = 0; k + 1 < ring; ++k) {
      const std::uint32_t v = r + k;
      // Counter-clockwise seen from outside when the rings follow the axis. With five vertices a
      // ring and base 0, the first side is (0, 1, 5) and (1, 6, 5).
      b.indices.insert(b.indices.end(), {v, v + 1, v + ring, v + 1, v + ring + 1, v + ring});
    }
    // The last side wraps to the first vertex of each ring, so no vertex is doubled at the seam:
    // (4, 0, 9) and (0, 5, 9) in a ring of five.
    const std::uint32_t v = r + ring - 1;
    b.indices.insert(b.indices.end(), {v, r, v + ring, r, r + ring, v + ring});
  }
}

}  // namespace

ChunkKey chunk_of(float x, float z) {
  // Flooring, unlike truncation, puts x = -201 in chunk -1 and not in chunk 0. x = 0 gives 12.5
  // and so chunk 12.
  return {saturate_i32(std::floor((x + MAP_HALF) * CHUNK_SCALE)), saturate_i32(std::floor((z + MAP_HALF) * CHUNK_SCALE))};
}

// The middle of the chunk at height 0, not its corner. CHUNK_SIZE and CHUNK_SCALE have to stay
// reciprocal for this to match chunk_of.
glm::vec3 chunk_origin(ChunkKey key) {
  return {static_cast<float>(key.first) * CHUNK_SIZE + CHUNK_FIRST_CENTRE, 0.0f,
          static_cast<float>(key.second) * CHUNK_SIZE + CHUNK_FIRST_CENTRE};
}

glm::vec3 normalised(glm::vec3 v) {
  const float inv = 1.0f / std::sqrt(glm::dot(v, v));
  return std::isfinite(inv) && inv > 0.0f ? v * inv : glm::vec3(0.0f);
}

// Fills a flat outline as a fan around points[0], always facing up. It needs at least three
// points, read without a check, and a convex corner at points[0], since the normal comes from that
// corner alone.
void polygon_into(MeshBuffers& b, std::span<const glm::vec3> points, glm::vec4 colour) {
  const std::size_t n = points.size();
  const glm::vec3 m = normalised(glm::cross(points[1] - points[0], points[n - 1] - points[0]));
  glm::vec3 normal = m;
  bool flipped = false;
  // The corner's edges lie on one line or have no length, so there is no normal to compute; up is
  // used.
  if (m == glm::vec3(0.0f)) {
    normal = {0.0f, 1.0f, 0.0f};
  } else if (m.y < 0.0f) {
    // Normal and winding turn together, or the face would be lit from one side and wound for the
    // other. (0,0,0), (1,0,0), (0,0,1) has its normal down, so it is written as 0, 2, 1.
    normal = -m;
    flipped = true;
  }
  const auto base = static_cast<std::uint32_t>(b.positions.size());
  for (const glm::vec3& p : points) append_vertex(b, p, normal, colour);
  for (std::uint32_t k = 1; k + 1 < n; ++k) {
    if (flipped) {
      b.indices.insert(b.indices.end(), {base, base + k + 1, base + k});
    } else {
      b.indices.insert(b.indices.end(), {base, base + k, base + k + 1});
    }
  }
}

// Turns a profile (x along the axis, y the radius) around a unit axis. The profile should run with
// growing x: if it descends, both the winding and the normals point inward.
void revolve_into(MeshBuffers& b, glm::vec3 origin, glm::vec3 axis, std::span<const ProfilePoint> profile,
                  std::uint32_t segments, bool jitter, std::uint32_t seed, glm::vec4 colour) {
  if (segments == 0 || profile.empty()) return;
  const glm::vec3 u = ring_side(axis);
  const glm::vec3 w = glm::cross(axis, u);
  const auto base = static_cast<std::uint32_t>(b.positions.size());
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const glm::vec2 t = profile_slope(profile, i);
    const glm::vec3 centre = origin + axis * profile[i].x;
    for (std::uint32_t j = 0; j < segments; ++j) {
      const float theta = static_cast<float>(j) * TWO_PI / static_cast<float>(segments);
      const glm::vec3 d = u * std::cos(theta) + w * std::sin(theta);
      // Only the radius is roughened: a draw of 0 gives 0.8 of it, a draw of 0.5 all of it. The
      // normal below still comes from the smooth profile.
      const float f = jitter
                          ? JITTER_LOW + JITTER_SPAN * forest_unit(seed, JITTER_RING_STRIDE * static_cast<std::uint32_t>(i) + j)
                          : 1.0f;
      glm::vec3 normal = normalised(d * t.x + axis * t.y);
      // Happens when the slope is zero, as for a single point or neighbours at the same place; a
      // zero normal could not be lit.
      if (normal == glm::vec3(0.0f)) normal = axis;
      append_vertex(b, centre + d * (profile[i].y * f), normal, colour);
    }
  }
  ring_faces(b, base, profile.size(), segments);
}

// The origin is not carried into the mesh, so the caller has to keep it to place the result.
render::Mesh buffers_into_mesh(MeshBuffers&& buffers) {
  render::Mesh mesh;
  mesh.positions = std::move(buffers.positions);
  mesh.normals = std::move(buffers.normals);
  mesh.colors = std::move(buffers.colours);
  mesh.indices = std::move(buffers.indices);
  mesh.render_only = true;
  return mesh;
}

MeshBuffers& chunk_buffers(ChunkMap& chunks, float x, float z) {
  const ChunkKey key = chunk_of(x, z);
  // The origin is set only when the chunk is new; changing it later would shift the vertices
  // already stored against it.
  auto [it, added] = chunks.try_emplace(key);
  if (added) it->second.origin = chunk_origin(key);
  return it->second;
}

glm::vec3 ground_point(float x, float z) { return {x, ground_height(x, z), z}; }

Wetness is_wet(float x, float z) {
  const float h = ground_height(x, z);
  // The height comes along so the caller need not sample the ground again. Ground exactly at the
  // water line counts as dry.
  return {h < WATER_LINE, h};
}

}  // namespace maps::forest_life

namespace maps::forest_trails {

namespace {

using forest_life::TWO_PI;
constexpr std::uint32_t JITTER_RING_STRIDE = 31;
const glm::vec3 MOSS(0.3f, 0.32f, 0.15f);
// Different salts, so that streaks and patches do not follow the same noise.
constexpr std::uint32_t STREAK_SALT = 91;
constexpr std::uint32_t PATCH_SALT = 92;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Like revolve_into, but with an elliptical section whose first axis is turned toward `reference`,
// and a colour chosen for each vertex. `axis` has to be a unit vector, both scales nonzero because
// the normals divide by them, and `ring` at least 1.
void lathe_into(forest_life::MeshBuffers& b, glm::vec3 origin, glm::vec3 axis, glm::vec3 reference, LatheScales scales,
                std::span<const forest_life::ProfilePoint> profile, std::uint32_t ring, float jitter, std::uint32_t seed,
                VertexColour colour, glm::vec4 context) {
  using forest_life::normalised;
  // Takes out the share of the reference that runs along the axis, leaving the direction across
  // it.
  const glm::vec3 p = reference - glm::dot(reference, axis) * axis;
  const float inv = 1.0f / glm::length(p);
  glm::vec3 e1;
  // Fails when the reference is parallel to the axis, as the inverse is then infinite; any
  // perpendicular direction will do, so the fallback builds one from the axis.
  if (std::isnormal(inv)) {
    e1 = p * inv;
  } else {
    const float s = std::copysign(1.0f, axis.z);
    const float k = -1.0f / (s + axis.z);
    e1 = {axis.x * axis.y * k, s + axis.y * axis.y * k, -axis.y};
  }
  const glm::vec3 e2 = glm::cross(axis, e1);
  const auto base = static_cast<std::uint32_t>(b.positions.size());
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const glm::vec3 centre = origin + profile[i].x * axis;
    const std::size_t prev = i == 0 ? 0 : i - 1;
    const std::size_t next = std::min(i + 1, profile.size() - 1);
    const glm::vec2 slope(profile[next].x - profile[prev].x, profile[prev].y - profile[next].y);
    const float slope_inv = 1.0f / std::sqrt(slope.x * slope.x + slope.y * slope.y);
    const glm::vec2 t = std::isfinite(slope_inv) ? slope * slope_inv : glm::vec2(0.0f);
    for (std::uint32_t k = 0; k < ring; ++k) {
      const float theta = static_cast<float>(k) * TWO_PI / static_cast<float>(ring);
      // Spreads evenly around 1: jitter 0.1 with a draw of 0.75 gives 1.05, and jitter 0 leaves
      // the ring exact.
      const float f = 1.0f + (2.0f * forest_life::forest_unit(seed, JITTER_RING_STRIDE * static_cast<std::uint32_t>(i) + k) - 1.0f) * jitter;
      const float c = std::cos(theta), s = std::sin(theta);
      const glm::vec3 position = centre + (scales.along * c * e1 + scales.across * s * e2) * (profile[i].y * f);
      // An ellipse's normal divides by the scales where its position multiplies. With scales 2 and
      // 1 at 45 degrees the position leans to the long axis (1.41, 0.71), the normal to the short
      // one (0.35, 0.71).
      const glm::vec3 q = normalised(c / scales.along * e1 + s / scales.across * e2);
      glm::vec3 normal = normalised(t.x * q + t.y * axis);
      if (normal == glm::vec3(0.0f)) normal = axis;
      b.positions.push_back(position - b.origin);
      b.normals.push_back(normal);
      // The colour function gets the world position, not the stored relative one, since
      // post_colour looks up the ground beneath it.
      b.colours.push_back(colour(context, position, normal));
    }
  }
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    const std::uint32_t r = base + static_cast<std::uint32_t>(i) * ring;
    for (std::uint32_t k = 0; k + 1 < ring; ++k) {
      b.indices.insert(b.indices.end(), {r + k, r + k + 1, r + ring + k, r + k + 1, r + ring + k + 1, r + ring + k});
    }
    b.indices.insert(b.indices.end(), {r + ring - 1, r, r + 2 * ring - 1, r, r + ring, r + 2 * ring - 1});
  }
}

glm::vec4 post_colour(glm::vec3 c, float moss, glm::vec3 at) {
  using forest_life::forest_noise;
  using forest_life::smoothstep;
  const float x = at.x, y = at.y, z = at.z;
  // Streaks begin at noise 0.5 and are full from 0.7; the patches below begin at 0.55 and are full
  // from 0.8.
  const float streak = smoothstep(clamp01((forest_noise(9 * x + 4 * y, 9 * z - 3 * y, STREAK_SALT) - 0.5f) * 5.0f));
  const float patch = smoothstep(clamp01((forest_noise(13 * x - 6 * y, 5 * y + 13 * z, PATCH_SALT) - 0.55f) * 4.0f));
  const float g = forest_life::ground_height(x, z);
  // Darkens the foot of a post: the ramp is 0.2 at the ground and reaches 1 a tenth of a unit
  // above it.
  const float foot = smoothstep(clamp01((y - g) * 8.0f + 0.2f));
  // Upright and downward faces still take 0.3 of the streak; a face with `moss` 1 takes all of it.
  const float mix = (0.3f + 0.7f * std::max(moss, 0.0f)) * streak;
  // Runs from 1 down to 0.275, for the lowest foot under a full patch (0.55 * 0.5).
  const float brightness = (0.55f + 0.45f * foot) * (1.0f - 0.5f * patch);
  return glm::vec4((c + (MOSS - c) * mix) * brightness, 1.0f);
}

glm::vec3 chunk_centre(std::uint32_t cx, std::uint32_t cz) {
  return {(static_cast<float>(cx) + 0.5f) * forest_life::CHUNK_SIZE - 200.0f, 0.0f,
          (static_cast<float>(cz) + 0.5f) * forest_life::CHUNK_SIZE - 200.0f};
}

// The vertices have to be relative to chunk_centre(cx, cz), because the entity is placed there
// without rotation or scale. `detailed` overwrites the mesh's level distances, so any chosen
// earlier are lost.
ecs::Entity spawn_chunk_mesh(ecs::Commands& commands, engine::Assets& assets, render::Mesh&& mesh, std::uint32_t cx,
                             std::uint32_t cz, render::Handle<render::StandardMaterial> material, FadeOut fade,
                             bool casts_shadows) {
  engine::Mesh3d drawn =
      engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, forest::detailed(std::move(mesh))), material);
  drawn.item.casts_shadows = casts_shadows;
  const math::Transform at{chunk_centre(cx, cz), {1, 0, 0, 0}, glm::vec3(1.0f)};
  engine::VisibilityRange range;
  range.fade_out_start = fade.start;
  range.fade_out_end = fade.end;
  return commands.spawn(world::WorldEntity{}, std::move(drawn), at, ecs::GlobalTransform{math::to_matrix(at)}, range).id();
}

}  // namespace maps::forest_trails

namespace maps::forest {

VertexSets vertex_sets(std::size_t count) {
  VertexSets sets;
  sets.parent.resize(count);
  std::iota(sets.parent.begin(), sets.parent.end(), 0u);
  return sets;
}

// Each step hangs v on its grandparent, which shortens the chain for later lookups without
// recursion. v has to be below the count given to vertex_sets.
std::uint32_t root(VertexSets& sets, std::uint32_t v) {
  std::vector<std::uint32_t>& parent = sets.parent;
  while (parent[v] != v) v = parent[v] = parent[parent[v]];
  return v;
}

void join(VertexSets& sets, std::uint32_t a, std::uint32_t b) {
  a = root(sets, a);
  b = root(sets, b);
  // The smaller index becomes the root, so a set's root is its smallest vertex whatever the order
  // of joins: joining 5 with 2 and then 5 with 1 leaves 1.
  if (a != b) sets.parent[std::max(a, b)] = std::min(a, b);
}

render::Mesh detailed(render::Mesh mesh) { return detailed_from(std::move(mesh), LOD_DISTANCES); }

render::Mesh detailed_from(render::Mesh mesh, const std::array<float, 2>& distances) {
  // A mesh at or below the limit keeps the cluster cell it came with; the distances are replaced
  // either way.
  if (mesh.indices.size() / 3 > render::kClusterTriangles) mesh.cluster_cell = CLUSTER_CELL;
  mesh.lod_distances.assign(distances.begin(), distances.end());
  return mesh;
}

// Gives whole connected pieces, such as single plants, a level each, so that a piece disappears
// entirely and not triangle by triangle. Whenever it cannot do so, the mesh comes back with the
// ordinary levels of `detailed`.
render::Mesh thinned_by_pieces(render::Mesh mesh, std::span<const PieceLevel> levels) {
  mesh = detailed(std::move(mesh));
  levels = levels.first(std::min(levels.size(), render::kCoarserLevels));
  if (levels.empty()) return mesh;
  const std::size_t n = mesh.positions.size();
  const std::size_t triangles = mesh.indices.size() / 3;
  if (mesh.topology != render::Topology::Triangles || triangles == 0 ||
      std::any_of(mesh.indices.begin(), mesh.indices.end(), [n](std::uint32_t i) { return i >= n; })) {
    return mesh;
  }
  // Vertices at one place count as one; then a vertex's piece is that of the triangles around it.
  VertexSets sets = vertex_sets(n);
  const auto root = [&sets](std::uint32_t v) { return forest::root(sets, v); };
  const auto join = [&sets](std::uint32_t a, std::uint32_t b) { forest::join(sets, a, b); };
  // Sorted by place, so the vertices at one place are neighbours (a whole chunk of plants is thinned on
  // the build's own thread).
  std::vector<std::uint32_t> by_place(n);
  for (std::uint32_t v = 0; v < n; ++v) by_place[v] = v;
  // Places are compared exactly, so vertices a hair apart remain in separate pieces unless a
  // triangle links them.
  const auto place = [&mesh](std::uint32_t v) {
    const glm::vec3& p = mesh.positions[v];
    return std::tuple(p.x, p.y, p.z);
  };
  std::sort(by_place.begin(), by_place.end(), [&place](std::uint32_t a, std::uint32_t b) { return place(a) < place(b); });
  for (std::size_t i = 1; i < n; ++i) {
    // Joining each vertex to the one sorted before it is enough to link a whole run at one place.
    if (place(by_place[i]) == place(by_place[i - 1])) join(by_place[i], by_place[i - 1]);
  }
  for (std::size_t t = 0; t < triangles; ++t) {
    join(mesh.indices[3 * t], mesh.indices[3 * t + 1]);
    join(mesh.indices[3 * t], mesh.indices[3 * t + 2]);
  }
  constexpr std::uint32_t kUnnumbered = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> piece_of_root(n, kUnnumbered);
  std::uint32_t pieces = 0;
  mesh.triangle_levels.assign(triangles, 0);
  for (std::size_t t = 0; t < triangles; ++t) {
    // Pieces are numbered as their first triangle turns up, so the choice depends on index order
    // alone.
    std::uint32_t& numbered = piece_of_root[root(mesh.indices[3 * t])];
    if (numbered == kUnnumbered) numbered = pieces++;
    const std::uint32_t piece = numbered;
    std::uint8_t level = 0;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      // The last level that divides the number wins. With one_in 2 and 4, pieces 0 and 4 get level
      // 2, pieces 2 and 6 level 1, odd ones 0. A one_in of 0 is treated as 1 to avoid dividing by
      // zero.
      if (piece % std::max(levels[k].one_in, 1u) == 0) level = static_cast<std::uint8_t>(k + 1);
    }
    mesh.triangle_levels[t] = level;
  }
  // Too few pieces to thin: its own levels stand.
  if (pieces < levels.front().one_in) {
    // The empty list also tells thinned_in_cells that no thinning took place; the distances from
    // `detailed` remain.
    mesh.triangle_levels.clear();
  } else {
    // One distance for each level, so that level k + 1 goes with entry k.
    mesh.lod_distances.clear();
    for (const PieceLevel& l : levels) mesh.lod_distances.push_back(l.from);
  }
  return mesh;
}

render::Mesh thinned_in_cells(render::Mesh mesh, std::span<const PieceLevel> levels) {
  mesh = thinned_by_pieces(std::move(mesh), levels);
  // Replaces the cell `detailed` may have set, but only if the pieces really were given levels.
  if (!mesh.triangle_levels.empty()) mesh.cluster_cell = PIECE_LEVEL_CELL;
  return mesh;
}

glm::vec4 fixed_colour(glm::vec4 context, glm::vec3, glm::vec3) { return context; }

// A colour function for lathe_into: the context's first three values are the base colour, and the
// normal's y is the moss, so upward faces take the most. The context's fourth value is ignored, as
// post_colour returns 1 there.
glm::vec4 moss_by_normal(glm::vec4 context, glm::vec3 position, glm::vec3 normal) {
  return forest_trails::post_colour(glm::vec3(context), normal.y, position);
}

}  // namespace maps::forest
