// The menu flow and the HUD texts on the CPU: `refresh_hud` over a steady match (target 20 us, no
// allocation) and with the clock and status changing every frame (50 us); one idle frame of the menu
// actions (5 us) and one action without a preferences file (20 us); the gamepad focus check (2 us).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "client/gamepad/focus.h"
#include "client/menu/actions.h"
#include "client/menu/hud.h"
#include "game/maps/assembly.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using ui::ActionKind;
using ui::MenuScreen;

struct Match {
  MenuScreen screen = MenuScreen::Pause;
  ui::UiState ui;
  menu::MenuFlow flow;
  Controls controls;
  ViewState view{0, false, false};
  Settings settings;
  preferences::PreferenceStore store;
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, false, MapId::Courtyard);
  Feedback feedback;
  Cues cues;
  servers::ServerList list;
  Match() {
    sim.phase = simulation::MatchPhase::Active;
    sim.timer = 63.0f;
    controls.match_started = true;
    list.entries = {{"Loopback", "127.0.0.1", 7999, std::nullopt}};
  }
  menu::MenuContext context() {
    return menu::MenuContext{screen, ui, flow, controls, view, settings, store, sim, arena, feedback, cues, &list, 0.0f};
  }
};

void allocs_per_frame(benchmark::State& state, std::uint64_t before, std::uint64_t frames) {
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(std::max<std::uint64_t>(frames, 1));
}

// Argument 0: a steady match; 1: the clock and the status line change every frame.
void BM_UpdateHud(benchmark::State& state) {
  Match m;
  const bool moving = state.range(0) == 1;
  for (int i = 0; i < 3; ++i) {
    menu::refresh_hud(m.ui, m.screen, m.controls, m.view, m.settings, m.sim, m.feedback);
    menu::refresh_menu_flow(m.ui, m.screen, m.view, m.flow, m.settings);
  }
  const std::uint64_t before = allocations.load();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    if (moving) {
      m.sim.timer -= 1.0f;
      if (m.sim.timer < 1.0f) m.sim.timer = 89.0f;
      m.sim.fighters[0].reload_timer = (frames % 2) ? 1.2f : 0.0f;
    }
    benchmark::DoNotOptimize(menu::refresh_hud(m.ui, m.screen, m.controls, m.view, m.settings, m.sim, m.feedback));
    benchmark::DoNotOptimize(menu::refresh_menu_flow(m.ui, m.screen, m.view, m.flow, m.settings));
    ++frames;
  }
  allocs_per_frame(state, before, frames);
}
BENCHMARK(BM_UpdateHud)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An idle menu frame: no press, nothing waiting; then one settings action with no preferences file.
void BM_MenuActions(benchmark::State& state) {
  Match m;
  m.view.menu_open = true;
  m.screen = MenuScreen::Graphics;
  const bool act = state.range(0) == 1;
  const std::vector<ui::Action> none;
  const std::vector<ui::Action> one{ui::act(ActionKind::ToggleShowFps)};
  const std::uint64_t before = allocations.load();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    menu::MenuContext c = m.context();
    menu::online_upkeep(c, network::Instant{});
    if (act) benchmark::DoNotOptimize(menu::run_actions(c, one, false));
    else if (!none.empty()) benchmark::DoNotOptimize(menu::run_actions(c, none, false));
    ++frames;
  }
  allocs_per_frame(state, before, frames);
}
BENCHMARK(BM_MenuActions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FocusCheck(benchmark::State& state) {
  const gamepad::FocusFlags flags{};
  gamepad::FocusEntry focus = gamepad::FocusEntry::single(ui::act(ActionKind::OpenGraphics));
  for (auto _ : state) {
    focus = gamepad::focus_check(focus, MenuScreen::Settings, flags);
    benchmark::DoNotOptimize(focus);
  }
}
BENCHMARK(BM_FocusCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
