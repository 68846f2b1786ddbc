#pragma once

#include <optional>

#include <glm/vec3.hpp>

#include "client/hunt_client/hunt_client.h"
#include "client/hunt_hud/panel.h"
#include "client/play/records.h"
#include "client/ui/tree.h"
#include "engine/ecs/ecs.h"
#include "engine/ui_layout/node.h"

// The hunt HUD during a live hunt: the status block, the monsters' bars and the progress panel, filled
// every frame from the room connection's hunt state (nodes spawned by `hunt_hud::spawn_panel`).
namespace hunt_hud {

// What the system keeps between frames: the extract pad point (set on the first live frame) and the
// values' texts, so a steady frame allocates nothing.
struct HudMemory {
  std::optional<glm::vec3> pad;
  hunt_client::HudValues values;
};

// Writes one frame's values into the nodes; none hides every node. Only differing values are written.
void apply(const hunt_client::HudValues* values,
           ecs::Query<const HuntPart, ui_layout::Node, ecs::Opt<ui_layout::Text>>& nodes);

// Update, before ui::update.
void draw(ecs::Res<Controls> controls, ecs::Local<HudMemory> memory,
          ecs::Query<const HuntPart, ui_layout::Node, ecs::Opt<ui_layout::Text>> nodes);

}  // namespace hunt_hud
