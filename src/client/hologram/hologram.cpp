/*
 * Builds the wire model out of straight square prisms and spawns it. wire_model runs the part
 * builders, which all end in push_segment and sort their lines into a bright or a faint batch.
 * Coordinates stay in model space until finish_mesh lowers them by the pivot height, which must
 * happen once per batch; the parent's transform then lifts the model back, so that turning and
 * scaling act about the pivot. spawn hangs the two meshes as children under that one parent.
 */
#include "client/hologram/hologram.h"

#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "base/math/transform.h"
#include "game/world/world_entity.h"

namespace hologram {

namespace {

using geometry::SurfaceBatch;

// The square of 0.001, so that push_segment can compare before taking a root.
constexpr float kShortestSquared = 1e-6f;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kRingSteps = 24;
constexpr std::uint32_t kArchSteps = 10;

// An ellipse lying flat at height y, with radii rx along X and rz along Z; `bright` picks the
// batch in push_rings.
struct Ring {
  float y, rx, rz;
  bool bright;
  float thickness;
};
// Around the vertical axis, then the scan rings farther out.
constexpr Ring kAxisRings[] = {
    {4.25f, 0.64f, 0.42f, true, 0.014f}, {4.36f, 0.48f, 0.31f, true, 0.011f}, {4.49f, 0.3f, 0.2f, false, 0.009f},
    {4.72f, 1.72f, 1.1f, true, 0.016f},  {5.22f, 0.38f, 0.24f, false, 0.01f},
};
constexpr Ring kScanRings[] = {
    {4.64f, 1.92f, 1.28f, false, 0.008f}, {4.78f, 2.12f, 1.42f, true, 0.011f}, {4.93f, 2.3f, 1.56f, false, 0.008f},
    {5.08f, 2.42f, 1.66f, true, 0.01f},   {5.24f, 2.18f, 1.46f, false, 0.007f}, {5.36f, 1.7f, 1.12f, true, 0.009f},
};
// Each pair is x and z: the vec2's second component goes to world z, here and in the beacons.
constexpr glm::vec2 kPylons[] = {{-1.28f, -0.73f}, {1.28f, -0.73f}, {-1.28f, 0.73f}, {1.28f, 0.73f}};
constexpr glm::vec2 kBeacons[] = {{-0.92f, -0.76f}, {0.92f, 0.76f}};

// Segments through the points in order; `closed` joins the last back to the first.
void push_path(SurfaceBatch& batch, std::span<const glm::vec3> points, float thickness, bool closed) {
  // Writing i + 1 < size keeps an empty span from wrapping round below zero. A closed path does
  // need at least one point, because back() and front() are read.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) push_segment(batch, points[i], points[i + 1], thickness);
  if (closed) push_segment(batch, points.back(), points.front(), thickness);
}

void push_deck_and_cabin(WireModel& m) {
  const std::array<glm::vec3, 4> deck = {{{-1.6f, 4.72f, -1}, {1.6f, 4.72f, -1}, {1.6f, 4.72f, 1}, {-1.6f, 4.72f, 1}}};
  push_path(m.bright, deck, 0.02f, true);
  for (const float x : {-1.1f, -0.55f, 0.55f, 1.1f}) push_segment(m.faint, {x, 4.72f, -1}, {x, 4.72f, 1}, 0.008f);
  for (const float z : {-0.52f, 0.52f}) push_segment(m.faint, {-1.6f, 4.72f, z}, {1.6f, 4.72f, z}, 0.008f);

  const std::array<glm::vec3, 4> cabin = {{{-0.42f, 5.0f, -0.52f}, {0.42f, 5.0f, -0.52f}, {0.42f, 5.0f, 0.52f}, {-0.42f, 5.0f, 0.52f}}};
  push_path(m.bright, cabin, 0.018f, true);
  for (const float x : {-0.42f, 0.42f}) {
    // The struts lean inwards, from z 0.98 at deck height to z 0.52 at the cabin's lower frame.
    push_segment(m.faint, {x, 4.72f, -0.98f}, {x, 5.0f, -0.52f}, 0.014f);
    push_segment(m.faint, {x, 4.72f, 0.98f}, {x, 5.0f, 0.52f}, 0.014f);
    push_segment(m.bright, {x, 5.0f, -0.52f}, {x, 5.15f, -0.52f}, 0.014f);
    push_segment(m.bright, {x, 5.0f, 0.52f}, {x, 5.15f, 0.52f}, 0.014f);
  }
  push_arch(m.bright, -0.31f);
  push_arch(m.bright, 0.31f);
  for (const float x : {-0.42f, 0.42f}) push_segment(m.faint, {x, 5.15f, -0.52f}, {x, 5.15f, 0.52f}, 0.011f);
}

void push_pylon(WireModel& m, glm::vec2 c) {
  const glm::vec3 apex(c.x, 5.47f, c.y);
  // The offsets go round the square in order, so the closed path through `top` draws its four
  // sides and not its diagonals.
  const glm::vec2 offsets[] = {{-0.16f, -0.16f}, {0.16f, -0.16f}, {0.16f, 0.16f}, {-0.16f, 0.16f}};
  std::array<glm::vec3, 4> top;
  for (std::size_t i = 0; i < 4; ++i) {
    const glm::vec2 corner = c + offsets[i];
    top[i] = {corner.x, 5.23f, corner.y};
    push_segment(m.faint, {corner.x, 4.73f, corner.y}, top[i], 0.014f);
    push_segment(m.bright, top[i], apex, 0.018f);
  }
  push_path(m.bright, top, 0.016f, true);
  push_segment(m.bright, apex, {c.x, 5.55f, c.y}, 0.022f);
}

void push_rings(WireModel& m, std::span<const Ring> rings) {
  for (const Ring& r : rings) push_ring(r.bright ? m.bright : m.faint, {0.0f, r.y, 0.0f}, r.rx, r.rz, r.thickness);
}

glm::vec3 on_ellipse(float a, float rx, float y, float rz) { return {rx * std::cos(a), y, rz * std::sin(a)}; }

}  // namespace

// Each face has its own four vertices because neighbouring faces need different normals. For
// (0,0,0) to (2,0,0) at thickness 0.02 the box is 0.02 x 2 x 0.02, is turned from +Y onto +X and
// moved to (1,0,0), so its two ends land at x 0 and x 2.
void push_segment(SurfaceBatch& batch, glm::vec3 from, glm::vec3 to, float thickness) {
  const glm::vec3 d = to - from;
  const float squared = glm::dot(d, d);
  // Leaving here also protects the division by length below and gives beam_rotation the unit
  // direction it needs.
  if (squared <= kShortestSquared) return;
  const float length = std::sqrt(squared);
  const glm::quat q = geometry::beam_rotation(d / length);
  const glm::vec3 middle = (from + to) * 0.5f;
  const glm::vec3 size(thickness, length, thickness);
  constexpr float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (int axis = 0; axis < 3; ++axis) {
    // Cyclic axes make a1 x a2 point along +axis, so `corners` runs counter-clockwise when seen
    // from that side.
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    for (const float s : {-1.0f, 1.0f}) {
      const auto w = static_cast<std::uint32_t>(batch.positions.size());
      glm::vec3 face(0.0f);
      face[axis] = s;
      const glm::vec3 normal = q * face;
      for (const auto& c : corners) {
        glm::vec3 local(0.0f);
        local[axis] = s * 0.5f;
        local[a1] = c[0];
        local[a2] = c[1];
        // Size applies in the box's own axes, with the length along Y, so it must come before the
        // turn; afterwards it would skew the prism.
        batch.positions.push_back(q * (local * size) + middle);
        batch.normals.push_back(normal);
        batch.uvs.emplace_back(c[0] + 0.5f, c[1] + 0.5f);
      }
      if (s > 0.0f) {
        batch.indices.insert(batch.indices.end(), {w, w + 1, w + 2, w, w + 2, w + 3});
      } else {
        // Seen from the negative side the same corner order runs clockwise, so each triangle swaps
        // its last two indices.
        batch.indices.insert(batch.indices.end(), {w, w + 2, w + 1, w, w + 3, w + 2});
      }
    }
  }
}

void push_beacon_frame(SurfaceBatch& batch, float x, float z) {
  const auto diamond = [&](float y) {
    return std::array<glm::vec3, 4>{{{x - 0.18f, y, z}, {x, y, z + 0.18f}, {x + 0.18f, y, z}, {x, y, z - 0.18f}}};
  };
  const std::array<glm::vec3, 4> low = diamond(4.76f), high = diamond(5.11f);
  push_path(batch, low, 0.017f, true);
  push_path(batch, high, 0.012f, true);
  // Both diamonds list their corners in the same order, so equal indices stand one above the
  // other.
  for (std::size_t i = 0; i < 4; ++i) push_segment(batch, low[i], high[i], 0.012f);
}

void push_arch(SurfaceBatch& batch, float z) {
  std::array<glm::vec3, kArchSteps + 1> points;
  for (std::uint32_t i = 0; i <= kArchSteps; ++i) {
    const float f = static_cast<float>(i) / kArchSteps;
    // f runs from 0 to 1: at i = 5 it is 0.5, giving x 0 and the top at y 5.02; at either end the
    // sine is about zero and y is 4.77.
    points[i] = {0.68f * (f - 0.5f), 4.77f + 0.25f * std::sin(kPi * f), z};
  }
  push_path(batch, points, 0.017f, false);
}

void push_ring(SurfaceBatch& batch, glm::vec3 centre, float rx, float rz, float thickness) {
  std::array<glm::vec3, kRingSteps + 1> points;
  for (std::uint32_t i = 0; i <= kRingSteps; ++i) {
    const float t = 2.0f * kPi * static_cast<float>(i) / kRingSteps;
    // The last of the 25 points, at a full turn, falls back on the first up to rounding, so the
    // path is passed as open and still closes.
    points[i] = {centre.x + rx * std::cos(t), centre.y, centre.z + rz * std::sin(t)};
  }
  push_path(batch, points, thickness, false);
}

render::Mesh finish_mesh(SurfaceBatch&& batch) {
  // Only y moves because the pivot's x and z are zero: the deck at 4.72 ends up at 0.47. Normals
  // are unaffected by a shift.
  for (glm::vec3& p : batch.positions) p.y -= kHologramPivot.y;
  return geometry::batch_mesh(std::move(batch));
}

WireModel wire_model() {
  WireModel m;
  push_deck_and_cabin(m);
  for (const glm::vec2 c : kPylons) push_pylon(m, c);
  for (const glm::vec2 b : kBeacons) push_beacon_frame(m.bright, b.x, b.y);
  push_rings(m, kAxisRings);
  for (int k = 0; k < 8; ++k) {
    const float a = kPi / 4.0f * static_cast<float>(k);
    push_segment(m.faint, on_ellipse(a, 0.18f, 4.25f, 0.12f), on_ellipse(a, 1.5f, 4.72f, 0.88f), 0.008f);
    // Even k gives four bright lines a quarter turn apart, rising from the pivot point itself.
    if (k % 2 == 0) push_segment(m.bright, {0.0f, 4.25f, 0.0f}, on_ellipse(a, 0.22f, 5.34f, 0.14f), 0.012f);
  }
  push_rings(m, kScanRings);
  for (int k = 0; k < 8; ++k) {
    // The extra pi / 8 sets these eight spokes midway between those of the first loop.
    const float a = kPi / 8.0f + kPi / 4.0f * static_cast<float>(k);
    push_segment(m.faint, on_ellipse(a, 0.36f, 4.64f, 0.24f), on_ellipse(a, 2.36f, 5.12f, 1.6f), 0.007f);
  }
  return m;
}

void spawn(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::StandardMaterial> bright,
           render::Handle<render::StandardMaterial> faint) {
  WireModel model = wire_model();
  const auto bright_mesh = engine::add_scene_asset(assets.meshes, finish_mesh(std::move(model.bright)));
  const auto faint_mesh = engine::add_scene_asset(assets.meshes, finish_mesh(std::move(model.faint)));
  // With the scale acting about the pivot, the deck's 0.47 becomes about 1.12 and lands near y
  // 5.37.
  const math::Transform at{kHologramPivot, geometry::kIdentity, glm::vec3(kHologramScale)};
  const glm::mat4 placed = math::to_matrix(at);
  commands.spawn(world::WorldEntity{}, Hologram{}, at, ecs::GlobalTransform{placed}, engine::Visibility::Hidden)
      .with_children([&](ecs::ChildBuilder& children) {
        for (const auto& [mesh, material] : {std::pair{bright_mesh, bright}, std::pair{faint_mesh, faint}}) {
          engine::Mesh3d drawn = engine::held_mesh3d(assets, mesh, material);
          drawn.item.casts_shadows = false;
          // The child starts with the parent's matrix as its global transform, so it is already in
          // place when spawned.
          children.spawn(drawn, math::Transform{}, ecs::GlobalTransform{placed});
        }
      });
}

}  // namespace hologram
