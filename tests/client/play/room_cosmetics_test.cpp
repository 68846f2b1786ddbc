/*
 * Runs play::present_room_rifles as the only system of a small app and reads the PresentedRifles
 * resource after the updates. The resource holds a flag, true while the pair counts as supplied,
 * and the pair itself; the tests follow both as a room is taken and dropped in Controls.
 */
#include <gtest/gtest.h>

#include "client/play/room_cosmetics.h"
#include "client/play/session.h"

namespace {

TEST(RoomCosmetics, ARoomSuppliesTheRiflePairAndLeavingHandsItBack) {
  ecs::App app;
  app.insert_resource(Controls{});
  app.insert_resource(rifle_models::PresentedRifles{false, 3, 4});
  app.add_systems(ecs::Update, play::present_room_rifles);
  const auto presented = [&] { return app.world().resource<rifle_models::PresentedRifles>(); };
  app.update();
  EXPECT_EQ(presented(), (rifle_models::PresentedRifles{false, 3, 4}));  // offline: untouched

  network::RoomClient room;
  room.roster_rifles = {5, 9};
  play::take_room(*app.world().resource_mut<Controls>(), std::move(room));
  app.update();
  EXPECT_EQ(presented(), (rifle_models::PresentedRifles{true, 5, 9}));

  // Only the flag goes back: the room's 5 and 9 stay in place, and the earlier 3 and 4 do not
  // return.
  play::drop_room(*app.world().resource_mut<Controls>());
  app.update();
  EXPECT_EQ(presented(), (rifle_models::PresentedRifles{false, 5, 9}));
}

// A pair marked as supplied without any room (a scripted run's peer) is left as it is.
TEST(RoomCosmetics, APairSuppliedWithoutARoomStays) {
  ecs::App app;
  app.insert_resource(Controls{});
  app.insert_resource(rifle_models::PresentedRifles{true, 2, 0});
  app.add_systems(ecs::Update, play::present_room_rifles);
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<rifle_models::PresentedRifles>(), (rifle_models::PresentedRifles{true, 2, 0}));
}

}  // namespace
