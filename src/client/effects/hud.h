#pragma once

// The effect HUD over the world view: the hit marker round the screen centre, the red damage edges
// along the borders, the kill notice below the centre and the reload or bolt bar near the lower right.
// Spawned once, restyled every frame from the tick's feedback timers.

#include <string_view>

#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/ui_layout/node.h"
#include "game/simulation/simulation.h"
#include "game/simulation/weapon.h"

namespace effects {

struct HitMarker {};
struct DamageEdge {};
struct EdgeStrength {
  float weight = 1.0f;  // 0..1, the outermost strip 1
};
struct KillNotice {};
struct ActionProgress {};

inline constexpr std::string_view NOTICE_DOWN = "YOU  /  DOWN";
inline constexpr std::string_view NOTICE_ELIMINATED = "YOU  /  ELIMINATED";
inline constexpr std::string_view NOTICE_HEADSHOT = "YOU  /  HEADSHOT";

inline constexpr int EDGE_RINGS = 6;
inline constexpr float EDGE_STRIP = 7.0f;  // px
inline constexpr float PROGRESS_WIDTH = 166.0f;  // px, a finished reload or bolt cycle
// The 4 hit-marker bars, 24 damage strips, the kill notice and the progress bar, in that order, under
// `root` (the effect assets' full-screen root, drawn by the weapon camera).
void spawn_hud_nodes(ecs::ChildBuilder& root);

// What the frame shows, from the feedback, view and simulation (pure, for the system and tests).
struct HudLook {
  float marker = 0.0f;  // the hit marker's alpha
  bool head = false;
  float edge = 0.0f;  // the outermost strip's alpha
  float notice = 0.0f;
  std::string_view notice_text;
  bool notice_head = false;
  bool progress_shown = false;
  float progress_width = 0.0f;  // px
};
HudLook hud_look(const Feedback& feedback, const ViewState& view, const simulation::Simulation& sim);

// Update: restyles the effect HUD.
void hud(ecs::Res<Feedback> feedback, ecs::Res<ViewState> view, ecs::Res<simulation::Simulation> sim,
         ecs::Query<ui_layout::Visible, ui_layout::Background, ecs::With<HitMarker>, ecs::Without<DamageEdge>,
                    ecs::Without<KillNotice>, ecs::Without<ActionProgress>> markers,
         ecs::Query<const EdgeStrength, ui_layout::Background, ecs::With<DamageEdge>, ecs::Without<HitMarker>,
                    ecs::Without<KillNotice>, ecs::Without<ActionProgress>> edges,
         ecs::Query<ui_layout::Text, ui_layout::Background, ecs::With<KillNotice>, ecs::Without<HitMarker>,
                    ecs::Without<DamageEdge>, ecs::Without<ActionProgress>> notices,
         ecs::Query<ui_layout::Visible, ui_layout::Node, ecs::With<ActionProgress>, ecs::Without<HitMarker>,
                    ecs::Without<DamageEdge>, ecs::Without<KillNotice>> progress);

}  // namespace effects
