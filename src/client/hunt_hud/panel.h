#pragma once

// The hunt HUD's nodes: the status block (top left), the monster bars (top centre) and the progress
// panel, spawned among the HUD root's children in the slot the UI keeps for them.

#include <cstdint>

#include "engine/ecs/ecs.h"

namespace hunt_hud {
// The hunt HUD's nodes that `hunt_hud::draw` fills; the monster parts carry their kind (0 Strider,
// 1 Matriarch).
enum class HuntNode : std::uint8_t {
  StatusText = 0, PadText = 1, Hold = 2, HoldLabel = 3, HoldFill = 4, MonsterRow = 5, MonsterName = 6, MonsterBar = 7
};
struct HuntPart {
  HuntNode node = HuntNode::StatusText;
  std::uint8_t kind = 0;
  bool operator==(const HuntPart&) const = default;
};
// The status block (top left), the monster bars (top centre) and the progress panel, all hidden.
void spawn_panel(ecs::ChildBuilder& hud);
// Names `spawn_panel` as the UI's hunt panel slot (after ui::add_ui, before start-up).
void install(ecs::App& app);

}  // namespace hunt_hud
