#include "bots/bot_nav/cache.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

namespace bot_nav {

namespace detail {

// A background build: the worker publishes its graph (null when it failed) and then raises `done`.
struct BuildJob {
  std::shared_ptr<const NavGraph> graph;
  std::atomic<bool> done{false};
};

}  // namespace detail

namespace {

constexpr char THREAD_NAME[] = "bot-nav";

void print_ready_inline(const NavSlot& slot, MapId map, const NavGraph& g, long long ms) {
  std::printf("%s: navigation for %s (%zu nodes, %lld ms)\n", slot.owner_label.c_str(),
              std::string(maps::display_name(map)).c_str(), g.nodes.size(), ms);
  std::fflush(stdout);
}

void build_inline(NavSlot& slot, MapId map, const world::Arena& arena) {
  const auto start = std::chrono::steady_clock::now();
  auto graph = std::make_shared<const NavGraph>(NavGraph::build(arena, leaves_out_pass_through(map)));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  print_ready_inline(slot, map, *graph, static_cast<long long>(ms));
  slot.state = NavSlot::Ready{map, std::move(graph)};
}

bool start_background(NavSlot& slot, MapId map, const world::Arena& arena) {
  auto job = std::make_shared<detail::BuildJob>();
  try {
    std::thread([job, copy = world::Arena(arena), map]() mutable {
      pthread_setname_np(pthread_self(), THREAD_NAME);
      try {
        job->graph = std::make_shared<const NavGraph>(NavGraph::build(copy, leaves_out_pass_through(map)));
      } catch (...) {
        job->graph = nullptr;
      }
      job->done.store(true, std::memory_order_release);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  slot.state = NavSlot::Building{map, std::move(job)};
  return true;
}

}  // namespace

bool leaves_out_pass_through(MapId map) { return map == MapId::NightShuttle; }

std::shared_ptr<const NavGraph> prepare_navigation(NavSlot& slot, MapId map, const world::Arena& arena) {
  const bool same_map = std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, NavSlot::Empty>) {
          return false;
        } else {
          return s.map == map;
        }
      },
      slot.state);
  if (!same_map) {
    slot.state = NavSlot::Empty{};
    if (!slot.background || !start_background(slot, map, arena)) build_inline(slot, map, arena);
  }
  if (auto* building = std::get_if<NavSlot::Building>(&slot.state)) {
    if (!building->job->done.load(std::memory_order_acquire)) return nullptr;
    auto graph = building->job->graph;
    if (graph) {
      std::printf("%s: navigation for %s ready (%zu nodes)\n", slot.owner_label.c_str(),
                  std::string(maps::display_name(map)).c_str(), graph->nodes.size());
      std::fflush(stdout);
    } else {
      graph = std::make_shared<const NavGraph>();
    }
    slot.state = NavSlot::Ready{map, std::move(graph)};
  }
  const auto& ready = std::get<NavSlot::Ready>(slot.state);
  if (ready.graph->nodes.empty()) return nullptr;
  return ready.graph;
}

}  // namespace bot_nav
