#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "bots/bot_nav/graph.h"
#include "base/maps/catalogue.h"
#include "game/world/arena.h"

// A per-owner cache of the current map's navigation graph, built inline or on a "bot-nav" thread.
namespace bot_nav {

namespace detail {
struct BuildJob;
}

struct NavSlot {
  struct Empty {};
  struct Building {
    MapId map;
    std::shared_ptr<detail::BuildJob> job;
  };
  struct Ready {
    MapId map;
    std::shared_ptr<const NavGraph> graph;
  };

  std::variant<Empty, Building, Ready> state;
  std::string owner_label;
  bool background = false;
  std::optional<std::string> line;  // the status line of the last finished build, until its owner takes it
};

// The graph of the map when it is ready and has a node; starts or polls the build otherwise. Never waits on
// a background build. A build that finishes leaves its status line in the slot.
std::shared_ptr<const NavGraph> prepare_navigation(NavSlot& slot, MapId map, const world::Arena& arena);
// The status line a finished build left, once.
std::optional<std::string> take_line(NavSlot& slot);

// The moving shuttle car and its freight are pass-through boxes: the graph leaves them out on that map.
bool leaves_out_pass_through(MapId map);

}  // namespace bot_nav
