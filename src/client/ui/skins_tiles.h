#pragma once

// The skins screen's outfit tiles and caption buttons: a button, transparent until the hover look colours
// it, holding an outfit's card picture, name and state line, or one caption. The showcase's list panel
// spawns them in its grid and pager.

#include <cstdint>
#include <string_view>

#include "client/ui/state.h"
#include "client/ui/widgets.h"
#include "engine/ecs/commands.h"
#include "engine/ui_layout/node.h"

namespace ui {

// The skins screen's ink: its labels, and the values it highlights.
extern const Color SKINS_LABEL;
extern const Color SKINS_ACCENT;

// A skins screen button node: transparent until the hover look colours it.
ecs::EntityCommands skins_button(ecs::ChildBuilder& b, const ui_layout::Style& style, Action action, float radius);

// One outfit tile (a button picking that outfit) with its card picture, its name and its state line.
ecs::EntityCommands spawn_list_tile(ecs::ChildBuilder& parent, std::uint8_t outfit, ui_layout::ImageId card);
void list_tile_children(ecs::ChildBuilder& tile, ui_layout::ImageId card, std::string_view label, std::uint8_t outfit);

// One caption button with its text.
ecs::EntityCommands spawn_caption(ecs::ChildBuilder& parent, std::string_view text, Action action);
void caption_children(ecs::ChildBuilder& caption, std::string_view text);

}  // namespace ui
