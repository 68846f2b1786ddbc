// The hunt HUD, per frame: `hunt_hud::draw` over the panels of a live hunt whose values do not change
// (the steady frame), within 20 us and with no allocation (the "allocations" counter, per frame).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "client/deathmatch_play/offline.h"
#include "client/hunt_hud/draw.h"
#include "client/play/session.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_ground.h"

namespace {

// Relaxed order is enough, since this is a plain tally and no other data is published through it.
std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Replaces the global allocator for the whole program, so allocations on any thread count. The
// default array form forwards here and is counted too.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for exhaustion and throw, so a zero size asks
  // for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both delete forms must hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace ndm = network_deathmatch;

void HuntHudSteady(benchmark::State& state) {
  // Static because the library may call this function several times while choosing an iteration
  // count.
  static const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  ecs::App app;
  auto match = std::make_shared<play::LocalDeathmatch>();
  Controls controls;
  play::start_session(controls, play::LocalDeathmatchSession{match});
  app.insert_resource(std::move(controls));
  ecs::run_once(app.world(), [](ecs::Commands commands) {
    commands.spawn(ui_layout::Node{}).with_children([](ecs::ChildBuilder& b) { hunt_hud::spawn_panel(b); });
  });
  app.add_systems(ecs::Update, hunt_hud::draw);
  ndm::HuntWire wire;
  wire.me.carrying = 120;
  wire.me.banked = 4500;
  wire.me.looting = 0.4f;
  ndm::MonsterWire strider;
  strider.position = {20.0f, 0.0f, 30.0f};
  strider.health = 0.6f;
  ndm::MonsterWire matriarch = strider;
  matriarch.kind = 1;
  matriarch.position = {-30.0f, 14.0f, 10.0f};
  wire.monsters = {strider, matriarch};
  match->nav.emplace();
  // Fills the match the session already shares through its pointer.
  deathmatch_play::start_local_hunt(*match, arena, maps::forest_start_point() + glm::vec3(40.0f, 0.0f, -25.0f), wire,
                                    network::monotonic_now());
  // First-frame work, such as running the queued spawn, stays out of the count read below.
  app.update();
  app.update();
  std::uint64_t frames = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    app.update();
    ++frames;
  }
  // An average: 3 allocations over 600 frames show as 0.005, so only exactly 0 means none.
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(frames ? frames : 1));
}
BENCHMARK(HuntHudSteady)->Unit(benchmark::kMicrosecond);

}  // namespace
