#include <gtest/gtest.h>

#include "client/play/view_flags.h"

namespace {

TEST(KnifeViewFlags, TheHeldKnifeHidesWhileFlyingADrone) {
  ecs::App app;
  app.insert_resource(ViewState{});
  app.add_systems(ecs::Update, play::knife_view_flags);
  const auto view = [&] { return app.world().resource<ViewState>(); };
  app.update();
  EXPECT_FALSE(view().held_knife_hidden);
  app.world().resource_mut<ViewState>()->piloting = true;
  app.update();
  EXPECT_TRUE(view().held_knife_hidden);
  EXPECT_FALSE(view().knives_hidden);
  app.world().resource_mut<ViewState>()->knives_hidden = true;  // set by someone else: kept
  app.world().resource_mut<ViewState>()->piloting = false;
  app.update();
  EXPECT_FALSE(view().held_knife_hidden);
  EXPECT_TRUE(view().knives_hidden);
}

}  // namespace
