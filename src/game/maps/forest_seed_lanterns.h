#pragma once

// The lanterns around the amber seeds: the seeds gathered into clusters (seeds nearer than 3 m belong
// together), and for each spawn site the nearest cluster ahead of a fighter starting there hung with 14
// to 20 lanterns in the air about its seeds, each clear of the obstacles and of the others.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/maps/forest_landmarks.h"
#include "game/maps/forest_manifest.h"

namespace maps::forest_landmarks {

struct SeedCluster {
  std::vector<glm::vec3> members;  // in seed order
  glm::vec2 centre{0.0f};          // mean x and z
};

// The clusters of the seeds (`forest::amber_seed_positions`) in the order of their first seed.
std::vector<SeedCluster> seed_clusters(std::span<const glm::vec3> seeds);

// Where a site looks: tried in order, a cluster at most this far off the forward direction and at
// most this far away (at least 15 m in every tier).
struct SeedTier {
  float degrees = 0.0f;
  float distance = 0.0f;
};
inline constexpr SeedTier SEED_TIERS[] = {{50.0f, 60.0f}, {70.0f, 60.0f}, {50.0f, 90.0f}};
inline constexpr float SEED_NEAREST = 15.0f;

struct ClusterChoice {
  std::size_t cluster = 0;
  std::size_t tier = 0;
};
// The nearest cluster of the first tier that has one (the earlier on a tie); none when no tier has.
std::optional<ClusterChoice> choose_cluster(std::span<const SeedCluster> clusters, glm::vec2 site, glm::vec2 forward);

// The forward direction of a start facing `yaw`: (0, 0, -1) turned by the yaw about +y.
glm::vec2 forward_of(float yaw);

// One group per site that found a cluster, in site order; `yaws` holds each site's facing.
std::vector<SeedLanternGroup> seed_lanterns(Obstacles obstacles, std::span<const SeedCluster> clusters,
                                            std::span<const glm::vec3> sites, std::span<const float> yaws);

}  // namespace maps::forest_landmarks
