/*
 * Turns a landmark set into geometry and then into entities. landmark_groups sweeps each group's
 * bodies and cords into two buffers, and spawn_landmarks gathers these by material. Body levels
 * are made only once all groups are in, because clusters describe the finished mesh, and before
 * spawn_parts, which takes the gathered parts over.
 */
#include "client/maps/forest_landmarks.h"

#include <array>
#include <cmath>
#include <memory>

#include "base/math/transform.h"
#include "client/maps/forest_life.h"
#include "client/maps/forest_gather.h"
#include "client/maps/forest_levels.h"
#include "client/maps/forest_seed_groups.h"
#include "game/world/world_entity.h"

namespace maps::forest_landmarks {

namespace {

constexpr float CORD_LEAD = 0.04f;  // every cord starts this far behind its start point
// Lengths up to this count as none: no cord is swept, and a rope piece this short is skipped after
// its length test, before any division by it.
constexpr float SHORTEST = 0.0001f;
constexpr std::uint32_t CORD_SEGMENTS = 4;
constexpr glm::vec3 DOWN{0.0f, -1.0f, 0.0f};

void gather_builder(ecs::Commands& commands, engine::Assets& assets, forest_gather::PartMeshes& parts,
                    forest_life::MeshBuffers&& buffers, render::Handle<render::StandardMaterial> material,
                    forest_trails::FadeOut fade, float level_cell) {
  engine::VisibilityRange range;
  range.fade_out_start = fade.start;
  range.fade_out_end = fade.end;
  range.use_box = true;
  // The buffers are used up here. With a level_cell of 0, as the cords pass, the mesh keeps the
  // cluster_cell it came with.
  render::Mesh mesh = forest::detailed(forest_life::buffers_into_mesh(std::move(buffers)));
  if (level_cell > 0.0f) mesh.cluster_cell = level_cell;
  forest_gather::gather(commands, assets, parts, std::move(mesh), material, {math::Transform{}, range, false, false, std::nullopt});
}

}  // namespace

void cord_into(forest_life::MeshBuffers& buffers, glm::vec3 from, glm::vec3 axis, float length, float radius) {
  // The axis must have unit length, since the profile is in metres along it. A length of 1 m gives
  // 1.04 m of cord; the lead overlaps the previous rope segment, which helps close the joint where
  // the rope bends.
  const std::array<forest_life::ProfilePoint, 2> profile{forest_life::ProfilePoint(-CORD_LEAD, radius),
                                                         forest_life::ProfilePoint(length, radius)};
  forest_life::revolve_into(buffers, from, axis, profile, CORD_SEGMENTS, false, 0, CORD_COLOUR);
}

void hanging_into(LandmarkGroup& group, const HangingLantern& lantern, float cord_radius) {
  if (lantern.cord > SHORTEST) cord_into(group.cords, lantern.anchor, DOWN, lantern.cord, cord_radius);
  // A lantern without a cord still gets its body, hung at the anchor.
  forest_life::bulb_into(group.bodies, lantern.anchor - glm::vec3(0.0f, lantern.cord, 0.0f), DOWN, lantern.radius);
}

std::uint32_t rope_segments(const LanternString& string) {
  const float span = glm::length(string.end_b - string.end_a);
  // A span of 4 m gives 2.67 and so 3 segments; a span of zero gives 0, raised to 1.
  return std::max(static_cast<std::uint32_t>(std::ceil(span / ROPE_SEGMENT)), 1u);
}

std::vector<LandmarkGroup> landmark_groups(const LandmarkSet& set) {
  std::vector<LandmarkGroup> groups;
  // The reference points into groups, so the halo must be filled before the next group is added,
  // which may move the vector's storage.
  LandmarkGroup& halo = groups.emplace_back(LandmarkGroup{{}, {}, HALO_FADE});
  for (const HangingLantern& l : set.halo_lanterns) hanging_into(halo, l, HALO_CORD_RADIUS);
  for (const StandingLantern& l : set.crown_lanterns) forest_life::bulb_into(halo.bodies, l.base, l.up, l.radius);

  LandmarkGroup strings{{}, {}, STRING_FADE};
  for (const LanternString& s : set.lantern_strings) {
    const std::uint32_t p = rope_segments(s);
    for (std::uint32_t i = 0; i < p; ++i) {
      // Both ends use the same fraction formula, so segment i ends exactly where i + 1 starts, and
      // the last one ends at 1.
      const glm::vec3 a = rope_point(s, static_cast<float>(i) / static_cast<float>(p));
      const glm::vec3 b = rope_point(s, static_cast<float>(i + 1) / static_cast<float>(p));
      const float length = glm::length(b - a);
      if (length > SHORTEST) cord_into(strings.cords, a, (b - a) / length, length, ROPE_RADIUS);
    }
    for (const HangingLantern& l : s.lanterns) hanging_into(strings, l, DROP_CORD_RADIUS);
  }
  groups.push_back(std::move(strings));

  for (const SeedLanternGroup& seeds : set.seed_lanterns) {
    LandmarkGroup group{{}, {}, STRING_FADE};
    for (const HangingLantern& l : seeds.lanterns) hanging_into(group, l, DROP_CORD_RADIUS);
    groups.push_back(std::move(group));
  }
  return groups;
}

void make_body_levels(render::Mesh& bodies) {
  std::shared_ptr<const render::ClusteredMesh> clusters = render::make_clusters(bodies);
  if (!clusters) return;
  // When no shells can be made, the clusters from make_clusters are stored with the levels they
  // already have.
  if (std::optional<render::ClusteredMesh> shells = forest_levels::pieces_to_shells(bodies, *clusters)) {
    clusters = std::make_shared<const render::ClusteredMesh>(std::move(*shells));
  }
  bodies.made_clusters = std::move(clusters);
}

void spawn_landmarks(ecs::Commands& commands, engine::Assets& assets, const LandmarkSet& set,
                     render::Handle<render::StandardMaterial> vegetation, render::Handle<render::StandardMaterial> glow) {
  forest_gather::PartMeshes parts;
  for (LandmarkGroup& group : landmark_groups(set)) {
    gather_builder(commands, assets, parts, std::move(group.bodies), glow, group.body_fade, BODY_LEVEL_CELL);
    gather_builder(commands, assets, parts, std::move(group.cords), vegetation, CORD_FADE, 0.0f);
  }
  for (auto& [key, gathered] : parts) {
    if (std::get<0>(key) == glow) make_body_levels(gathered.mesh);
  }
  forest_gather::spawn_parts(commands, assets, std::move(parts));
}

void spawn_landmarks(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::StandardMaterial> vegetation,
                     render::Handle<render::StandardMaterial> glow) {
  LandmarkSet set = landmarks();
  // The embedded seed lanterns replace whatever landmarks() put in this field.
  set.seed_lanterns = embedded_seed_lanterns();
  spawn_landmarks(commands, assets, set, vegetation, glow);
}

}  // namespace maps::forest_landmarks
