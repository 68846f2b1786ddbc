/*
 * Gathers seeds into clusters, then hangs lanterns around one cluster for each site that has a
 * suitable one ahead. `seed_clusters` must run first; `seed_lanterns` takes its result, picks a
 * cluster through `choose_cluster` and fills it by trial placement in `group_lanterns`. The tier
 * that matched also sets how far from the site a lantern may hang. Draws are hashed from the
 * site's index and the try number, so the same input gives the same lanterns.
 */
#include "game/maps/forest_seed_lanterns.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include <glm/geometric.hpp>

#include "game/maps/forest_placement.h"

namespace maps::forest_landmarks {
namespace {

using forest_life::forest_hash;
using forest_life::forest_unit;

constexpr float CLUSTER_REACH = 3.0f;
constexpr float DEGREES = 57.29578f;
// A group makes at most 16 * 20 = 320 tries, well below the stride of 4096, so two sites never
// share a hash counter.
constexpr std::uint32_t WANTED_BASE = 14, WANTED_SPREAD = 7, TRY_FACTOR = 16, SITE_STRIDE = 4096;
constexpr std::uint32_t COUNT_SALT = 81, ANGLE_SALT = 82, DISTANCE_SALT = 83, HEIGHT_SALT = 84, RADIUS_SALT = 85,
                        CORD_SALT = 86;
constexpr float NEAR_WIDTH = 8.0f;
constexpr float RING_MIN = 1.5f, RING_SPREAD = 2.0f;
constexpr float CORD_MIN = 0.5f, CORD_SPREAD = 0.7f, RADIUS_MIN = 0.13f, RADIUS_SPREAD = 0.04f;
constexpr float HEIGHT_SPREAD = 1.5f, FLOOR_LIFT = 3.5f, BODY_CLEAR = 2.2f, BODY_GAP = 0.01f, BODY_CENTRE = 1.05f;
constexpr float MEMBER_REACH = 3.9f, LANTERN_SPACING = 0.8f;
constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

// Ends because `seed_clusters` only ever links a larger index to a smaller one, so the chain keeps
// descending.
std::uint32_t root_of(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  while (parent[i] != i) i = parent[i];
  return i;
}

// `cluster` must have members, as the tries take them in turn by remainder. The result may hold
// fewer lanterns than wanted, or none, once the tries run out.
std::vector<HangingLantern> group_lanterns(Obstacles obstacles, const SeedCluster& cluster, glm::vec2 site, float reach,
                                           std::uint32_t s) {
  const std::uint32_t wanted = WANTED_BASE + forest_hash(s, COUNT_SALT) % WANTED_SPREAD;
  const std::vector<std::uint32_t> near = near_list(obstacles, cluster.centre.x, cluster.centre.y, NEAR_WIDTH);
  std::vector<HangingLantern> kept;
  std::vector<glm::vec3> bodies;
  const auto members = static_cast<std::uint32_t>(cluster.members.size());
  for (std::uint32_t t = 0; t < TRY_FACTOR * wanted && kept.size() < wanted; ++t) {
    const glm::vec3 m = cluster.members[t % members];
    const std::uint32_t n = SITE_STRIDE * s + t;
    const float d = RING_MIN + RING_SPREAD * forest_unit(n, DISTANCE_SALT), theta = TAU * forest_unit(n, ANGLE_SALT);
    const float x = m.x + d * std::cos(theta), z = m.z + d * std::sin(theta);
    const float cord = CORD_MIN + CORD_SPREAD * forest_unit(n, CORD_SALT), r = RADIUS_MIN + RADIUS_SPREAD * forest_unit(n, RADIUS_SALT);
    const float y0 = m.y + (2.0f * forest_unit(n, HEIGHT_SALT) - 1.0f) * HEIGHT_SPREAD;
    const float floor = forest_life::ground_height(x, z) + FLOOR_LIFT;
    // Raises the cord's lower end where the ground is high, so that the point 2.2 radii below it
    // stays above the floor. With r = 0.15 the end is at least 0.34 above the floor, or 3.84 above
    // the ground.
    const float end = std::max(y0, floor + BODY_CLEAR * r + BODY_GAP);
    const HangingLantern lantern{{x, end + cord, z}, cord, r};
    const glm::vec3 body{x, end - BODY_CENTRE * r, z};
    const float from_site = glm::length(glm::vec2(x, z) - site);
    // Without that raise the body is at most 3.5 m sideways and about 1.68 m down from its seed,
    // or 3.88 m in all. Only a raised lantern can therefore exceed 3.9. The site distance is
    // tested again because the choice looked at the cluster's centre, not at the lantern.
    if (!(glm::length(body - m) <= MEMBER_REACH) || !(from_site >= SEED_NEAREST && from_site <= reach)) continue;
    if (std::any_of(bodies.begin(), bodies.end(), [&](glm::vec3 b) { return !(glm::length(b - body) > LANTERN_SPACING); })) continue;
    if (!lantern_clear(obstacles, lantern, near)) continue;
    kept.push_back(lantern);
    bodies.push_back(body);
  }
  return kept;
}

}  // namespace

std::vector<SeedCluster> seed_clusters(std::span<const glm::vec3> seeds) {
  std::vector<std::uint32_t> parent(seeds.size());
  std::iota(parent.begin(), parent.end(), 0u);
  for (std::uint32_t i = 0; i < seeds.size(); ++i) {
    for (std::uint32_t j = i + 1; j < seeds.size(); ++j) {
      // Closeness chains: seeds in a row 2.5 m apart form one cluster, although its ends may be
      // far more than 3 m from each other.
      if (!(glm::length(seeds[i] - seeds[j]) < CLUSTER_REACH)) continue;
      const std::uint32_t a = root_of(parent, i), b = root_of(parent, j);
      // The smaller root wins, so a cluster's root is its first seed. If both roots are equal,
      // nothing changes.
      parent[std::max(a, b)] = std::min(a, b);
    }
  }
  std::vector<SeedCluster> clusters;
  std::vector<std::optional<std::size_t>> cluster_of_root(seeds.size());
  for (std::uint32_t i = 0; i < seeds.size(); ++i) {
    auto& slot = cluster_of_root[root_of(parent, i)];
    // The slot takes the current size before the new cluster is added, which is exactly that
    // cluster's index.
    if (!slot) slot = clusters.size(), clusters.emplace_back();
    clusters[*slot].members.push_back(seeds[i]);
  }
  for (SeedCluster& c : clusters) {
    glm::vec2 sum(0.0f);
    for (const glm::vec3& m : c.members) sum += glm::vec2(m.x, m.z);
    // Each cluster was created together with its first member, so the count is never zero.
    c.centre = sum / static_cast<float>(c.members.size());
  }
  return clusters;
}

// The result's `y` is world z: yaw 0 gives (0, -1) and a quarter turn gives (-1, 0).
glm::vec2 forward_of(float yaw) { return glm::normalize(glm::vec2(-std::sin(yaw), -std::cos(yaw))); }

// `forward` must have unit length. Tiers outrank distance: a cluster 45 degrees off at 58 m beats
// one 60 degrees off at 20 m, because the first tier already accepts it.
std::optional<ClusterChoice> choose_cluster(std::span<const SeedCluster> clusters, glm::vec2 site, glm::vec2 forward) {
  for (std::size_t tier = 0; tier < std::size(SEED_TIERS); ++tier) {
    std::optional<ClusterChoice> best;
    float best_distance = 0.0f;
    for (std::size_t c = 0; c < clusters.size(); ++c) {
      const glm::vec2 delta = clusters[c].centre - site;
      const float dist = glm::length(delta);
      // Rounding can push the cosine slightly past 1, where `acos` would return NaN; the clamp
      // prevents that.
      const float angle = std::acos(std::clamp(glm::dot(forward, delta) / dist, -1.0f, 1.0f)) * DEGREES;
      if (!(angle <= SEED_TIERS[tier].degrees && dist >= SEED_NEAREST && dist <= SEED_TIERS[tier].distance)) continue;
      if (!best || dist < best_distance) best = ClusterChoice{c, tier}, best_distance = dist;
    }
    if (best) return best;
  }
  return std::nullopt;
}

// `yaws` needs at least as many entries as `sites`, as it is indexed without a check.
std::vector<SeedLanternGroup> seed_lanterns(Obstacles obstacles, std::span<const SeedCluster> clusters,
                                            std::span<const glm::vec3> sites, std::span<const float> yaws) {
  std::vector<SeedLanternGroup> groups;
  for (std::uint32_t s = 0; s < sites.size(); ++s) {
    const glm::vec2 site(sites[s].x, sites[s].z);
    const auto choice = choose_cluster(clusters, site, forward_of(yaws[s]));
    // A skipped site leaves no entry, so a group's place in the result is not its site index. The
    // hashes use `s`, so later groups are unaffected.
    if (!choice) continue;
    groups.push_back({group_lanterns(obstacles, clusters[choice->cluster], site, SEED_TIERS[choice->tier].distance, s)});
  }
  return groups;
}

}  // namespace maps::forest_landmarks
