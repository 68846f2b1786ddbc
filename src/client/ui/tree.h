#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "client/ui/widgets.h"

// The game's UI tree, built once at start-up: the menu stage with every page, the HUD, and the small
// panels under the root. Systems show, hide and fill it through its markers.
namespace ui {

// Fixed image ids: the scope view, the arsenal's four equipment icons, the stance callout.
inline constexpr ui_layout::ImageId SCOPE_IMAGE_ID{0x0000'0000'5343'4F50ull, 0x455F'5649'4557'0001ull};
inline ui_layout::ImageId arsenal_icon_id(std::uint8_t i) {
  return {0x0000'4152'5345'4E41ull, 0x4C5F'4943'4F4E'0000ull + i};
}
inline constexpr ui_layout::ImageId STANCE_CALLOUT_ID{0x0000'0000'5354'414Eull, 0x4345'3230'3236'5F52ull};

// The panels of modules above the UI, spawned in their fixed places of the tree by the module that draws
// them: among the HUD root's children the kill feed, then the hunt panels, then the match statistics
// (`kill_feed::install`, `hunt_hud::install`, `match_stats::install`); among the root's children the glyph
// warm-up after the HUD root (`hud_glyphs::install`), then the net overlay, the chat panel and the decal
// drop notice after the scope (`net_overlay::install`, `chat::install`, `decals::notice::install`). The
// update hooks run at their fixed places of the UI's chain (`run_hook`): the glyph retune after
// fit_viewport, the notice after ui::update, the feed's draw after resize_scope and the stats table after
// it. A slot left empty spawns or runs nothing. A resource: the start-up spawn and the chain
// read it.
struct PanelSlots {
  void (*hunt_panel)(ecs::ChildBuilder& hud) = nullptr;
  void (*net_overlay)(ecs::ChildBuilder& root) = nullptr;
  void (*chat)(ecs::ChildBuilder& root) = nullptr;
  void (*glyph_warm_up)(ecs::ChildBuilder& root) = nullptr;
  void (*glyph_retune)(ecs::World& world) = nullptr;
  void (*stats_panel)(ecs::ChildBuilder& hud) = nullptr;
  void (*stats_draw)(ecs::World& world) = nullptr;
  void (*feed_panel)(ecs::ChildBuilder& hud) = nullptr;
  void (*feed_draw)(ecs::World& world) = nullptr;
  void (*notice_card)(ecs::ChildBuilder& root) = nullptr;
  void (*notice_update)(ecs::World& world) = nullptr;
};
// The chain's system for one update hook of the slots: runs it when a module filled it.
template <void (*PanelSlots::*Hook)(ecs::World&)>
void run_hook(ecs::World& world) {
  if (const auto hook = world.resource<PanelSlots>().*Hook) hook(world);
}

// The root: 100 % x 100 %, over the weapon camera's picture; then root_children.
ecs::Entity spawn_root(ecs::Commands& commands, ecs::Entity camera, ui_layout::ImageId scope_image,
                       const PanelSlots& slots);
void root_children(ecs::ChildBuilder& root, ui_layout::ImageId scope_image, const PanelSlots& slots);

void spawn_menu_stage(ecs::ChildBuilder& b);
void menu_children(ecs::ChildBuilder& panel);
void spawn_title_music_button(ecs::ChildBuilder& b);
void spawn_hero_readout(ecs::ChildBuilder& b);
void spawn_scope_root(ecs::ChildBuilder& b, ui_layout::ImageId scope_image);
void spawn_fps_readout(ecs::ChildBuilder& b);

// Pages of the menu panel.
void spawn_bind_page(ecs::ChildBuilder& b);
void bind_button(ecs::ChildBuilder& b, std::uint8_t index);
void spawn_map_page(ecs::ChildBuilder& b);
void map_card(ecs::ChildBuilder& grid, Action action, MapId map);
// Maps in a mode group's column; a deathmatch map has a card only with at least 32 starts.
inline constexpr std::size_t DEATHMATCH_MIN_STARTS = 32;
bool deathmatch_card(std::size_t starts);
std::vector<MapId> group_maps(std::size_t group);
void spawn_settings_page(ecs::ChildBuilder& b);
void spawn_graphics_page(ecs::ChildBuilder& b);
void spawn_square_button(ecs::ChildBuilder& b, Action action, std::string_view caption);
void spawn_browser_page(ecs::ChildBuilder& b);
void spawn_browser_tab(ecs::ChildBuilder& b, std::uint8_t index, std::string_view caption);
void spawn_role_toggle(ecs::ChildBuilder& b);
void spawn_arsenal_page(ecs::ChildBuilder& b);
void spawn_rooms_page(ecs::ChildBuilder& b);
void spawn_lobby_page(ecs::ChildBuilder& b);

// The HUD.
void spawn_hud_root(ecs::ChildBuilder& b, const PanelSlots& slots);
void spawn_stance_callout(ecs::ChildBuilder& b);

extern const std::array<std::string_view, 17> BIND_NAMES;
extern const std::array<std::string_view, 13> RIFLE_FINISH_NAMES;
extern const std::array<std::string_view, 4> DRONE_SKIN_NAMES;

namespace mode_cards {
struct ModeCard {
  std::uint8_t index = 0;
};
struct ModeCardName {
  std::uint8_t index = 0;
};
struct ModeScene {
  std::uint8_t index = 0;
};
void spawn_card(ecs::ChildBuilder& b, std::uint8_t index);
// The card's picture at time t: seven lines of 32 characters joined by newlines.
std::string scene_text(std::uint8_t index, float t);
}  // namespace mode_cards

namespace lobby_card {
struct LobbyChip {};
}  // namespace lobby_card

}  // namespace ui
