/*
 * Combines the manifest's amber seed clusters with the spawn sites and their facings into seed
 * lantern groups, on the first call of embedded_seed_lanterns; later calls return the stored list.
 */
#include "client/maps/forest_seed_groups.h"

#include "base/authored/once.h"
#include "game/maps/forest_arena.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_queries.h"
#include "game/maps/forest_seed_lanterns.h"
#include "game/simulation/deathmatch.h"

namespace maps::forest_landmarks {
namespace {

std::vector<SeedLanternGroup> build() {
  const forest::Manifest& manifest = forest::manifest();
  const std::vector<glm::vec3> sites = forest_spawn_sites(MapId::LanternWilds);
  std::vector<float> yaws;
  // Pushed in site order, so yaws[i] belongs to sites[i].
  for (const glm::vec3& site : sites) yaws.push_back(simulation::deathmatch::spawn_facing(forest::arena(), site));
  return seed_lanterns(forest::obstacles(), seed_clusters(maps::forest::amber_seed_positions(manifest)), sites, yaws);
}
constinit authored::Lazy<std::vector<SeedLanternGroup>> GROUPS(build);

}  // namespace

const std::vector<SeedLanternGroup>& embedded_seed_lanterns() { return GROUPS.get(); }

}  // namespace maps::forest_landmarks
