/*
 * Carries the hunt's HUD values into the tagged UI nodes once per frame. draw gathers the inputs
 * from the local match, has write_hud_values refill the texts kept in HudMemory, and passes them
 * to apply, which picks the treatment of each node by its HuntPart. Without an active match that
 * holds a hunt state, apply gets a null pointer instead.
 */
#include "client/hunt_hud/draw.h"

#include <algorithm>
#include <cmath>

#include "client/deathmatch_play/views.h"
#include "client/ui/widgets.h"
#include "game/maps/forest_ground.h"

namespace hunt_hud {

namespace {

using ui_layout::Display;

void show(ecs::Mut<ui_layout::Node>& node, bool shown) {
  const Display want = shown ? Display::Flex : Display::None;
  if (node.get().style.display != want) node->style.display = want;
}

// Caps the upper end only: 0.25 becomes 25 %, 1.3 becomes 100 %.
void set_width(ecs::Mut<ui_layout::Node>& node, float share) {
  const ui_layout::Val want = ui_layout::pct(std::min(share, 1.0f) * 100.0f);
  if (!(node.get().style.width == want)) node->style.width = want;
}

// The text component is optional in the query, so it is tested before it is read.
void set_text(ecs::Mut<ui_layout::Text>& text, const std::string& words) {
  if (text && text.get().text != words) text->text.assign(words);
}

}  // namespace

void apply(const hunt_client::HudValues* v, ecs::Query<const HuntPart, ui_layout::Node, ecs::Opt<ui_layout::Text>>& nodes) {
  nodes.each([&](const HuntPart& part, ecs::Mut<ui_layout::Node> node, ecs::Mut<ui_layout::Text> text) {
    if (!v) {
      show(node, false);
      return;
    }
    // Parts that belong to no monster carry kind 0, and a kind past the array falls back to row 0,
    // so this lookup stays in range for every node.
    const hunt_client::MonsterRow& monster = v->monsters[part.kind < v->monsters.size() ? part.kind : 0];
    switch (part.node) {
      case HuntNode::StatusText:
        show(node, true);
        set_text(text, v->status);
        break;
      case HuntNode::PadText:
        show(node, !v->pad.empty());
        set_text(text, v->pad);
        break;
      case HuntNode::Hold: show(node, !v->action.empty()); break;
      case HuntNode::HoldLabel:
        // The null pass hides children as well as their panels, so each child has to be switched
        // on again here, even while its panel stays hidden.
        show(node, true);
        set_text(text, v->action);
        break;
      case HuntNode::HoldFill:
        show(node, true);
        set_width(node, v->action.empty() ? 0.0f : v->progress);
        break;
      case HuntNode::MonsterRow: show(node, monster.shown); break;
      case HuntNode::MonsterName: show(node, true); break;
      case HuntNode::MonsterBar:
        show(node, true);
        // fmax returns the number when the other operand is NaN, so a NaN health draws an empty
        // bar.
        set_width(node, monster.shown ? std::fmin(1.0f, std::fmax(0.0f, monster.health)) : 0.0f);
        break;
    }
  });
}

void draw(ecs::Res<Controls> controls, ecs::Local<HudMemory> memory,
          ecs::Query<const HuntPart, ui_layout::Node, ecs::Opt<ui_layout::Text>> nodes) {
  const play::LocalDeathmatch* match = controls->deathmatch();
  if (!match || !match->active || !match->hunt) {
    apply(nullptr, nodes);
    return;
  }
  const network::Instant now = network::monotonic_now();
  if (!memory->pad) memory->pad = maps::forest_start_point();
  std::optional<hunt_client::HunterView> hunter;
  if (const std::optional<deathmatch_play::LocalPosition> at = deathmatch_play::local_position(*match))
    hunter = hunt_client::HunterView{at->feet, at->yaw};
  const bool down = deathmatch_play::respawn_wait(*match).has_value();
  hunt_client::write_hud_values(memory->values, *match->hunt, hunter, down, *memory->pad, now);
  apply(&memory->values, nodes);
}

}  // namespace hunt_hud
