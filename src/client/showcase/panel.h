#pragma once

// The skins screen's list panel and picture panel: the node tree of the "OPERATORS" and "DECALS" tabs
// (the outfit tiles and captions of client/ui, the decal tiles and pager, the detail texts, all spawned
// empty), and the picture that shows the studio's turning figure. Spawned once; the roster and
// tile updates fill the texts, pictures and displays through the entities handed back.

#include <array>
#include <cstdint>
#include <string_view>

#include "client/ui/state.h"
#include "engine/ecs/commands.h"
#include "engine/ui_layout/node.h"

namespace actors::showcase {

// The place of a decal tile on the decal page (0 to 11).
struct DecalTile {
  std::uint8_t place = 0;
};

inline constexpr std::size_t OUTFIT_TILES = 8;
inline constexpr std::size_t DECAL_TILES = 12;

// The entities the roster update writes, in this order.
struct Places {
  ecs::Entity tally_text, outfit_name, outfit_finish, outfit_about, outfit_status, outfit_panel, decal_panel, decal_name,
      drop_progress, decal_status, page_text;
};

// Spawns the list panel's tree under `panel` and writes the places; `cards` are the outfits' card
// pictures in outfit order.
void setup_children(ecs::ChildBuilder& panel, const std::array<ui_layout::ImageId, OUTFIT_TILES>& cards, Places& places);

// Spawns the picture panel's only child, the studio's picture, and writes its entity into `place`.
void scene_children(ecs::ChildBuilder& panel, ui_layout::ImageId picture, ecs::Entity& place);

}  // namespace actors::showcase
