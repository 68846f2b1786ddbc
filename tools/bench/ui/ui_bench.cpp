// The game's UI on the CPU, the real tree at 1600 x 900: a steady frame of each screen (update systems,
// layout check, HUD scaling, drawing into the sprite list), a screen switch that lays out and shapes the
// biggest screen again, and the start-up (tree, first layout, glyph warm-up). Targets: a steady frame
// within 0.25 ms with no allocation and no glyph rasterised; a relayout within 0.7 ms; start-up 50 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "client/ui_panels/all.h"
#include "client/ui/headless.h"
#include "client/kill_feed/kill_feed.h"
#include "client/ui/text_writers.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"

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

using ui::MenuScreen;

void in_match(ui::HeadlessUi& u) {
  ui::UiState& s = u.state();
  s.menu_open = false;
  s.stats_shown = true;
  for (int i = 0; i < 32; ++i) s.match_stats.rows.push_back(ui::StatsLine{"FIGHTER", 30, 2, 60, 40, 12, 3, 5, i == 0});
  // Four named lines; they fade out after five seconds of frames, as in a match.
  for (std::uint64_t i = 0; i < 4; ++i) {
    kill_feed::FeedEntry e;
    e.killer_name = "MARROW";
    e.victim_name = "TALLOW";
    e.killer = i % 2;
    e.victim = 1 - i % 2;
    e.glyph = static_cast<std::uint8_t>(i);
    kill_feed::push(s.feed, e);
  }
}

void BM_SteadyFrame(benchmark::State& state) {
  const auto screen = static_cast<MenuScreen>(state.range(0));
  const bool hud = state.range(1) != 0;
  ui::HeadlessUi u{{1600.0f, 900.0f}, ui_panels::all()};
  u.set_screen(screen);
  if (hud) in_match(u);
  for (int i = 0; i < 5; ++i) u.frame();
  const std::uint64_t misses0 = u.world.resource<ui_layout::UiContext>().atlas->misses;
  const std::uint64_t allocs0 = allocations.load();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    u.frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations.load() - allocs0) / static_cast<double>(std::max<std::uint64_t>(frames, 1));
  state.counters["glyph_misses"] =
      static_cast<double>(u.world.resource<ui_layout::UiContext>().atlas->misses - misses0);
  state.counters["sprites"] = static_cast<double>(u.world.resource<engine::SpriteList>().sprites.size());
}
BENCHMARK(BM_SteadyFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}, {0}})
    ->Args({7, 0})
    ->Args({7, 1})
    ->Unit(benchmark::kMicrosecond);

// Switching between the title and the biggest screen: a full layout and the new screen's texts placed.
void BM_ScreenSwitch(benchmark::State& state) {
  const auto big = static_cast<MenuScreen>(state.range(0));
  ui::HeadlessUi u{{1600.0f, 900.0f}, ui_panels::all()};
  for (const MenuScreen s : {big, MenuScreen::Title}) {
    u.set_screen(s);
    u.frame();
  }
  bool on_big = false;
  for (auto _ : state) {
    on_big = !on_big;
    u.set_screen(on_big ? big : MenuScreen::Title);
    u.frame();
  }
}
BENCHMARK(BM_ScreenSwitch)
    ->Arg(static_cast<int>(MenuScreen::Maps))
    ->Arg(static_cast<int>(MenuScreen::Settings))
    ->Arg(static_cast<int>(MenuScreen::Lobby))
    ->Unit(benchmark::kMicrosecond);

// The tree built and its first frame: every glyph warm-up text shaped and rasterised.
void BM_StartUp(benchmark::State& state) {
  for (auto _ : state) {
    ui::HeadlessUi u{{1600.0f, 900.0f}, ui_panels::all()};
    u.frame();
    benchmark::DoNotOptimize(u.world.entity_count());
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
