/*
 * Spawns sixty hidden texts, six widths at each of ten sizes, and keeps them matched to the
 * interface scale. install hands warm_up and retune to the UI as function pointers. Afterwards
 * retune holds the state in each Warm: a scale change resizes and may empty the text, and a quiet
 * spell fills it again.
 */
#include "client/hud_glyphs/glyphs.h"

#include "client/ui/tree.h"
#include "client/ui/update.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/systems.h"

namespace hud_glyphs {

std::string_view warm_characters() {
  static constexpr std::string_view line =
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  // Catches a character lost or doubled in the escapes.
  static_assert(line.size() == 95);
  return line;
}

void warm_up(ecs::ChildBuilder& b) {
  const std::string_view line = warm_characters();
  for (const float size : WARM_SIZES) {
    for (std::uint64_t variant = 0; variant < 6; ++variant) {
      ui::Style s;
      s.position = ui_layout::Position::Absolute;
      s.width = ui::px(61.0f * size + 0.4f * static_cast<float>(variant));
      b.spawn(ui_layout::Node{s}, ui::text(line, size, ui::ink(), ui_text::Justify::Center, true),
              ui_layout::Visible{ui_layout::Visibility::Hidden}, ui_layout::DebugName{"glyph warm-up"},
              Warm{variant, size, 1.0f, 0.0f, false, true});
    }
  }
}

void retune(ecs::World& world) {
  // The game's window has a scale factor of 1: the text scale is the interface scale.
  const float c = world.resource<ui_layout::UiSurface>().scale;
  const float t = ui::real_seconds(world);
  world.query<Warm, ui_layout::Node, ui_layout::Text>().each(
      [&](ecs::Mut<Warm> warm, ecs::Mut<ui_layout::Node> node, ecs::Mut<ui_layout::Text> text) {
        Warm& w = warm.bypass();
        if (c != w.scale) {
          w.scale = c;
          // Every further change restarts the wait, so a scale that keeps moving never reaches the
          // refill.
          w.since = t;
          // Dividing the step by the scale keeps it at 0.4 once scaled: size 10, variant 3 at
          // scale 2 is 610.6 wide.
          node->style.width = ui::px(w.size * 61.0f + static_cast<float>(w.variant) * 0.4f / c);
          // Until it has settled once, a text keeps its characters through scale changes.
          if (w.settled && w.filled) {
            w.filled = false;
            text->text.clear();
          }
          return;
        }
        if (t - w.since < WARM_SETTLE_SECONDS) return;
        w.settled = true;
        if (!w.filled) {
          w.filled = true;
          text->text.assign(warm_characters());
        }
      });
}

void install(ecs::App& app) {
  app.world().resource_mut<ui::PanelSlots>()->glyph_warm_up = &warm_up;
  app.world().resource_mut<ui::PanelSlots>()->glyph_retune = &retune;
}

}  // namespace hud_glyphs
