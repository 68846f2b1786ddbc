#include <gtest/gtest.h>

#include "client/play/session.h"
#include "client/play/view_flags.h"

namespace {

TEST(KnifeViewFlags, TheHeldKnifeHidesWhileFlyingADrone) {
  ecs::App app;
  app.insert_resource(ViewState{});
  app.insert_resource(Controls{});
  app.add_systems(ecs::Update, play::knife_view_flags);
  const auto view = [&] { return app.world().resource<ViewState>(); };
  app.update();
  EXPECT_FALSE(view().held_knife_hidden);
  app.world().resource_mut<ViewState>()->piloting = true;
  app.update();
  EXPECT_TRUE(view().held_knife_hidden);
  EXPECT_FALSE(view().knives_hidden);
  app.world().resource_mut<ViewState>()->piloting = false;
  app.update();
  EXPECT_FALSE(view().held_knife_hidden);
  EXPECT_FALSE(view().knives_hidden);
}

// Which session states hide which knives: a spectator between rooms shows no match, so no knife at all;
// a spectator following a fighter and a drone pilot draw no first-person knife.
TEST(KnifeViewFlags, TheSessionDecidesWhichKnivesAreDrawn) {
  struct Case {
    const char* name;
    bool spectator, room, piloting;
    play::KnifeFlags flags;
  };
  const Case cases[] = {
      {"playing", false, false, false, {false, false}},
      {"piloting", false, false, true, {false, true}},
      {"spectator between rooms", true, false, false, {true, true}},
      {"spectator following", true, true, false, {false, true}},
  };
  for (const Case& c : cases) {
    Controls controls;
    if (c.spectator) {
      play::SpectatorSession watch;
      if (c.room) watch.room.emplace();
      play::start_session(controls, std::move(watch));
    }
    ViewState view;
    view.piloting = c.piloting;
    EXPECT_EQ(play::knife_flags(view, controls), c.flags) << c.name;
  }
}

}  // namespace
