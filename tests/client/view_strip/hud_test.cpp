/*
 * Checks that hide_hud hides shown HUD roots and then leaves them alone, with a second system
 * counting the changed components.
 */
#include <gtest/gtest.h>

#include "client/view_strip/run.h"
#include "engine/ecs/app.h"

namespace {

struct Changes {
  std::size_t seen = 0;
};

void count_changes(ecs::Query<ecs::Entity, ecs::Changed<ui_layout::Visible>> changed, ecs::ResMut<Changes> changes) {
  changes->seen += changed.count();
}

TEST(ViewStripHud, HidesShownRootsAndLeavesHiddenOnesUntouched) {
  ecs::App app;
  app.insert_resource(Changes{});
  const ecs::Entity shown = app.world().spawn(ui::HudRoot{}, ui_layout::Visible{});
  app.world().spawn(ui::HudRoot{}, ui_layout::Visible{ui_layout::Visibility::Hidden});
  // Chained so that the counter sees what hide_hud wrote in the same update.
  app.add_systems(ecs::Update, ecs::systems(view_strip::hide_hud, count_changes).chain());
  app.update();
  EXPECT_EQ(app.world().get<ui_layout::Visible>(shown)->mode, ui_layout::Visibility::Hidden);
  // The hiding itself was counted, so the tally restarts before the quiet updates.
  app.world().resource_mut<Changes>()->seen = 0;
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Changes>().seen, 0u);  // nothing written once all are hidden
}

}  // namespace
