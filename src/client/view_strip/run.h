#pragma once

#include <string>
#include <vector>

#include "client/ui/widgets.h"
#include "client/view_strip/strip.h"
#include "engine/ecs/ecs.h"
#include "engine/ui_layout/node.h"

// The view strip's systems: the staging of each pose, the hidden HUD and the stills with their entries,
// the report and the end of the run.
namespace view_strip {

// With "--view-strip DIR": the folder, the courtyard, the strip, the check clock and the three systems.
// `Settings` must be in place.
void install(ecs::App& app, const std::vector<std::string>& args);

// Pre-update, after the input collection: advances the frame counter and stages the frame (the fresh duel
// at the set-up, the wait for the first-person views, each pose's pin or played input).
void direct(ecs::World& world);

// Update, after ui::update: the HUD stays hidden (a hidden root is left untouched).
void hide_hud(ecs::Query<ui_layout::Visible, ecs::With<ui::HudRoot>> roots);

// Post-update, after the transforms: the still and entry on the last frame of each hold, then the wait
// for the disk, the report, the summary line and the end of the run.
void capture(ecs::World& world);

}  // namespace view_strip
