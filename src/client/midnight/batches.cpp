/*
 * Builds boxes, quads and tapered boxes in world coordinates and hands them to the renderer as a
 * few large meshes. The push functions append vertices and indices to a SurfaceBatch, and one of
 * the two finish functions then consumes it through spawn_batch, so pushes must come before that.
 * spawn_block takes another path: its box goes into the level_surfaces batches and has an entity
 * of its own. Both paths take the texture shift from uv_offsets, so neighbouring boxes need not
 * show the same part of the texture.
 */
#include "client/midnight/batches.h"

#include <bit>
#include <cmath>
#include <string>

#include "base/fatal/fatal.h"
#include "client/level_surfaces/spawn.h"
#include "engine/render/mikktspace.h"
#include "game/world/world_entity.h"

namespace midnight {

namespace {

// The 16-bit fold of a mixed 32-bit value, scaled to 0..1.
float fold_unit(std::uint32_t h) {
  // Dividing by 65535 lets the result reach both 0 and 1. A centre of (0, 0, 0) has all-zero bits,
  // which stay zero through the mixing and give the offsets (0, 0).
  h ^= h >> 13;
  h *= 0x4BF19F61u;
  return static_cast<float>((h & 0xFFFFu) ^ (h >> 16)) / 65535.0f;
}

// v' = v(w^2 - |q|^2) + 2(q.v)q + 2w(q x v), in single precision like the rest of the batch.
glm::vec3 rotate(glm::quat r, glm::vec3 v) {
  // Expects a unit quaternion: one of another length would also scale the vector by that length
  // squared.
  const glm::vec3 q(r.x, r.y, r.z);
  return v * (r.w * r.w - glm::dot(q, q)) + 2.0f * glm::dot(q, v) * q + 2.0f * r.w * glm::cross(q, v);
}

void spawn_batch(SurfaceBatch&& batch, ecs::Commands& commands, engine::Assets& assets,
                 render::Handle<render::StandardMaterial> material, bool lit, float cell) {
  if (batch.positions.empty()) return;
  render::Mesh mesh = batch_mesh(std::move(batch));
  // Tangents are derived from the finished positions, normals and UVs, and for lit batches alone.
  // A failure goes to fatal::end with the reason.
  if (lit) {
    std::string why;
    if (!render::mikktspace_tangents(mesh, &why)) fatal::end("midnight surface batch UVs support tangents", why);
  }
  mesh.cluster_cell = cell;
  engine::Mesh3d drawn = engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, std::move(mesh)), material);
  drawn.item.casts_shadows = lit;
  commands.spawn(world::WorldEntity{}, drawn, math::Transform{}, ecs::GlobalTransform{});
}

}  // namespace

glm::vec2 uv_offsets(glm::vec3 center) {
  const std::uint32_t x = std::bit_cast<std::uint32_t>(center.x);
  const std::uint32_t y = std::bit_cast<std::uint32_t>(center.y);
  const std::uint32_t z = std::bit_cast<std::uint32_t>(center.z);
  // Unsigned arithmetic wraps, so overflow is well defined here. Swapping x and y leaves this sum
  // unchanged, and swapping x and z leaves the XOR below unchanged, but either swap still alters
  // the inputs of the other mix.
  const std::uint32_t a = (x + y) * 0x27D4EB2Fu + z * 0x7BBCE2C1u;
  const std::uint32_t b = (x ^ z) * 0x165667B1u + y * 0x27D4EB2Fu;
  return {fold_unit(b), fold_unit(a)};
}

void spawn_block(ecs::Commands& commands, level_surfaces::SurfaceBatches& surfaces,
                 render::Handle<render::StandardMaterial> material, glm::vec3 center, glm::vec3 size) {
  const glm::vec2 offset = uv_offsets(center);
  const level_surfaces::Piece piece{size, offset.x, offset.y, center, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), material, true};
  commands.entity(level_surfaces::spawn_box_surfaces(surfaces, commands, piece)).insert(effects::BoxSurface{});
}

void push_box(SurfaceBatch& batch, glm::vec3 center, glm::vec3 size, glm::quat rotation) {
  const glm::vec2 offset = uv_offsets(center);
  constexpr float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (int a = 0; a < 3; ++a) {
    // a1 and a2 follow a in cyclic order, so a1 x a2 points along +a: for a = 0 they are Y and Z,
    // whose cross product is X. The winding below relies on this.
    const int a1 = (a + 1) % 3, a2 = (a + 2) % 3;
    for (const float s : {-1.0f, 1.0f}) {
      // Indices count from the start of the batch, so base is taken before this face's four
      // vertices go in.
      const auto base = static_cast<std::uint32_t>(batch.positions.size());
      glm::vec3 axis(0.0f);
      axis[a] = s;
      const glm::vec3 normal = rotate(rotation, axis);
      for (const auto& c : corners) {
        glm::vec3 local(0.0f);
        local[a] = s * 0.5f;
        local[a1] = c[0];
        local[a2] = c[1];
        // The size is applied in the box's own axes, then the turn, then the move; scaling after
        // the turn would shear a rotated box.
        batch.positions.push_back(rotate(rotation, local * size) + center);
        batch.normals.push_back(normal);
        // A 6 m edge covers 6 x 0.5 = 3 repeats before the shift.
        batch.uvs.emplace_back((c[0] + 0.5f) * std::abs(size[a1]) * 0.5f + offset.x,
                               (c[1] + 0.5f) * std::abs(size[a2]) * 0.5f + offset.y);
      }
      if (s > 0.0f) {
        batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      } else {
        // The corners run counter-clockwise seen from the positive side, so the negative side
        // swaps two indices in both triangles to face outward as well.
        batch.indices.insert(batch.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
      }
    }
  }
}

void push_aligned_box(SurfaceBatch& batch, glm::vec3 center, glm::vec3 size) {
  push_box(batch, center, size, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// The corners must run counter-clockwise as seen from the side the normal points to. The normal is
// stored as given and not compared with them.
void push_face(SurfaceBatch& batch, const std::array<glm::vec3, 4>& corners, glm::vec3 normal) {
  const auto base = static_cast<std::uint32_t>(batch.positions.size());
  constexpr glm::vec2 uvs[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  for (int i = 0; i < 4; ++i) {
    batch.positions.push_back(corners[i]);
    batch.normals.push_back(normal);
    batch.uvs.push_back(uvs[i]);
  }
  batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void push_frustum(SurfaceBatch& batch, glm::vec3 base_center, float bottom_width, float bottom_depth, float top_width,
                  float top_depth, float height) {
  const float x = base_center.x, y = base_center.y, z = base_center.z;
  const float bw = bottom_width / 2, bd = bottom_depth / 2, tw = top_width / 2, td = top_depth / 2, t = y + height;
  // A side's normal is perpendicular to its slope. With depths 4 and 2 and height 3, the slope
  // rises 3 while moving in by 2 - 1 = 1, so this normal is (0, 1, -3) normalised. Equal depths
  // give a level normal; a positive height keeps the sides facing outward.
  push_face(batch, {{{x - bw, y, z - bd}, {x - tw, t, z - td}, {x + tw, t, z - td}, {x + bw, y, z - bd}}},
            glm::normalize(glm::vec3(0.0f, bd - td, -height)));
  push_face(batch, {{{x + bw, y, z - bd}, {x + tw, t, z - td}, {x + tw, t, z + td}, {x + bw, y, z + bd}}},
            glm::normalize(glm::vec3(height, bw - tw, 0.0f)));
  push_face(batch, {{{x + bw, y, z + bd}, {x + tw, t, z + td}, {x - tw, t, z + td}, {x - bw, y, z + bd}}},
            glm::normalize(glm::vec3(0.0f, bd - td, height)));
  push_face(batch, {{{x - bw, y, z + bd}, {x - tw, t, z + td}, {x - tw, t, z - td}, {x - bw, y, z - bd}}},
            glm::normalize(glm::vec3(-height, bw - tw, 0.0f)));
  push_face(batch, {{{x - tw, t, z - td}, {x - tw, t, z + td}, {x + tw, t, z + td}, {x + tw, t, z - td}}},
            glm::vec3(0.0f, 1.0f, 0.0f));
}

void finish_batch(SurfaceBatch&& batch, ecs::Commands& commands, engine::Assets& assets,
                  render::Handle<render::StandardMaterial> material) {
  spawn_batch(std::move(batch), commands, assets, material, true, kLitBatchCell);
}

void finish_shadowless_batch(SurfaceBatch&& batch, ecs::Commands& commands, engine::Assets& assets,
                             render::Handle<render::StandardMaterial> material, float cell) {
  spawn_batch(std::move(batch), commands, assets, material, false, cell);
}

}  // namespace midnight
