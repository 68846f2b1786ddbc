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

// The arena without its box grid: every query walks all boxes.
world::Arena plain_scan(const world::Arena& arena) {
  world::Arena plain = arena;
  plain.box_grid_slot = std::make_shared<world::BoxGridSlot>();
  world::BoxGrid stale = world::build_box_grid(arena.boxes);
  stale.fingerprint ^= 1;
  std::call_once(plain.box_grid_slot->once, [&] { plain.box_grid_slot->grid = std::make_shared<world::BoxGrid>(stale); });
  return plain;
}

const MapId MAPS[] = {MapId::Courtyard, MapId::GrandCourtyard, MapId::LanternWilds};
const char* const MAP_NAMES[] = {"courtyard", "grand_courtyard", "lantern_wilds"};

void spot_search(benchmark::State& state) {
  const MapId map = MAPS[state.range(0)];
  const world::Arena arena = maps::build_arena(map);
  const glm::vec3 shooter = simulation::Simulation::create(arena, true, map).fighters[0].feet;
  const std::optional<glm::vec3> plain = impact_check::find_spot(plain_scan(arena), shooter);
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
