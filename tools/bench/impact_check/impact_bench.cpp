// The impact check's spot search: one whole search from a map's fixed spawn, in the one frame that
// stages the miss. Target: at most 50 ms on any map, with the same spot as the plain scan of every box.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/impact_check/impact.h"
#include "game/maps/assembly.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace {

constexpr double TARGET_MS = 50.0;

const MapId MAPS[] = {MapId::Courtyard, MapId::GrandCourtyard, MapId::LanternWilds};
const char* const MAP_NAMES[] = {"courtyard", "grand_courtyard", "lantern_wilds"};

void spot_search(benchmark::State& state) {
  const MapId map = MAPS[state.range(0)];
  const world::Arena arena = maps::build_arena(map);
  const glm::vec3 shooter = simulation::Simulation::create(arena, true, map).fighters[0].feet;
  const std::optional<glm::vec3> plain = impact_check::find_spot(world::plain_scan_copy(arena), shooter);
  std::optional<glm::vec3> spot;
  for (auto _ : state) {
    spot = impact_check::find_spot(arena, shooter);
    benchmark::DoNotOptimize(spot);
  }
  if (spot != plain) state.SkipWithError("the grid's spot differs from the plain scan's");
  state.counters["target_ms"] = TARGET_MS;
  state.SetLabel(std::string(MAP_NAMES[state.range(0)]) + (spot ? " spot found" : " no spot"));
}
BENCHMARK(spot_search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
