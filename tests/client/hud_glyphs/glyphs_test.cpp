/*
 * Follows the warm-up texts of the HUD glyphs through a drag of the window size. While the
 * interface scale changes their text is empty but their width keeps up, and the characters return
 * once the scale has rested for a while. The test steps a windowless UI by chosen frame times to
 * land on either side of that wait.
 */
#include "client/hud_glyphs/glyphs.h"

#include <tuple>

#include <gtest/gtest.h>

#include "client/ui/headless.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/systems.h"

namespace hud_glyphs {
namespace {

TEST(WarmGlyphs, ResizedWhileTheScaleMovesAndRefilledOnceItRests) {
  ui::HeadlessUi ui({1600.0f, 900.0f}, ui::PanelSlots{.glyph_warm_up = &warm_up, .glyph_retune = &retune});
  // Looks the node up afresh on each call and copies its state, so that each check sees the frame
  // just run.
  auto warm = [&] {
    ecs::Entity e = ecs::Entity::null();
    ui.world.query<ecs::Entity, const Warm>().each([&](ecs::Entity n, const Warm& w) {
      if (w.size == 10.0f && w.variant == 1) e = n;
    });
    return std::tuple{*ui.world.get<Warm>(e), ui.world.get<ui_layout::Text>(e)->text,
                      ui.world.get<ui_layout::Node>(e)->style.width};
  };
  ui.frame(0.5f);
  EXPECT_TRUE(std::get<0>(warm()).settled);  // the scale never moved from 1
  EXPECT_EQ(std::get<1>(warm()), warm_characters());
  // A drag: the scale changes every frame; the settled text empties and stays empty.
  for (int i = 0; i < 10; ++i) {
    ui.world.resource_mut<ui_layout::UiSurface>()->size = {1600.0f + 40.0f * float(i + 1), 900.0f + 30.0f * float(i + 1)};
    ui.frame(0.1f);
    EXPECT_TRUE(std::get<1>(warm()).empty()) << i;
  }
  const float c = ui.world.resource<ui_layout::UiSurface>().scale;
  // Part of the width is divided by the scale, so it has to follow the drag even though the text
  // is empty.
  EXPECT_EQ(std::get<2>(warm()), ui::px(10.0f * 61.0f + 0.4f / c));
  // 0.3 s of rest is still too short; the next 0.15 s pass the limit.
  ui.frame(0.3f);
  EXPECT_TRUE(std::get<1>(warm()).empty());
  ui.frame(0.15f);  // 0.45 s after the last change
  EXPECT_EQ(std::get<1>(warm()), warm_characters());
}

}  // namespace
}  // namespace hud_glyphs
