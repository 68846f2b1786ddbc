/*
 * Keeps the navigation graph of one map per slot and takes the slot from empty through building to
 * ready as its owner polls. A build runs either on the calling thread or on a detached one, which
 * hands its graph over through a shared job. The slot itself is touched only by the calling thread
 * and needs no lock; the job's flag is the one point where the two threads meet.
 */
#include "bots/bot_nav/cache.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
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

std::string inline_line(const NavSlot& slot, MapId map, const NavGraph& g, long long ms) {
  return slot.owner_label + ": navigation for " + std::string(maps::display_name(map)) + " (" +
         std::to_string(g.nodes.size()) + " nodes, " + std::to_string(ms) + " ms)";
}

std::string background_line(const NavSlot& slot, MapId map, const NavGraph& g) {
  return slot.owner_label + ": navigation for " + std::string(maps::display_name(map)) + " ready (" +
         std::to_string(g.nodes.size()) + " nodes)";
}

void build_inline(NavSlot& slot, MapId map, const world::Arena& arena) {
  const auto start = std::chrono::steady_clock::now();
  auto graph = std::make_shared<const NavGraph>(NavGraph::build(arena, leaves_out_pass_through(map)));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  slot.line = inline_line(slot, map, *graph, static_cast<long long>(ms));
  // Set last, so a build that throws leaves the slot Empty and the next call starts over.
  slot.state = NavSlot::Ready{map, std::move(graph)};
}

bool start_background(NavSlot& slot, MapId map, const world::Arena& arena) {
  auto job = std::make_shared<detail::BuildJob>();
  try {
    // The thread works on its own copy of the arena, since nothing ties the caller's to the length
    // of the build. It shares ownership of the job, so a slot that moves on to another map can
    // drop its side at once.
    std::thread([job, copy = world::Arena(arena), map]() mutable {
      pthread_setname_np(pthread_self(), THREAD_NAME);
      try {
        job->graph = std::make_shared<const NavGraph>(NavGraph::build(copy, leaves_out_pass_through(map)));
      } catch (...) {
        job->graph = nullptr;
      }
      // Release pairs with the acquire load in prepare_navigation: whoever sees true also sees the
      // graph written before it.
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
      slot.line = background_line(slot, map, *graph);
    } else {
      // A failed build is stored as an empty graph, so later calls for this map return null
      // without building again.
      graph = std::make_shared<const NavGraph>();
    }
    slot.state = NavSlot::Ready{map, std::move(graph)};
  }
  const auto& ready = std::get<NavSlot::Ready>(slot.state);
  if (ready.graph->nodes.empty()) return nullptr;
  return ready.graph;
}

std::optional<std::string> take_line(NavSlot& slot) { return std::exchange(slot.line, std::nullopt); }

}  // namespace bot_nav
