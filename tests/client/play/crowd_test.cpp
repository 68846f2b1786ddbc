#include <gtest/gtest.h>

#include <array>

#include "client/deathmatch_online/online.h"
#include "client/play/session.h"
#include "client/play/deathmatch.h"
#include "client/play/figures.h"
#include "fixture.h"
#include "game/simulation/drones.h"
#include "game/simulation/snapshot.h"
#include "proto/network/snapshot_wire.h"

namespace {

using simulation::deathmatch::DeathmatchPlayer;

// A match of `slots` seats, all taken, the local player in `local`.
play::LocalDeathmatch match_of(std::size_t slots, std::size_t local) {
  play::LocalDeathmatch m;
  m.active = true;
  m.local_slot = local;
  for (std::size_t i = 0; i < slots; ++i) {
    DeathmatchPlayer p;
    p.fighter.feet = glm::vec3(static_cast<float>(i), 0.0f, 0.0f);
    m.sim.players.push_back(p);
  }
  return m;
}

TEST(Crowd, OneEntryPerSlotWithTheLocalSlotEmptyAndOutfitsBySlot) {
  const play::LocalDeathmatch m = match_of(10, 3);
  actors::Crowd crowd;
  play::refresh_crowd(&m, crowd);
  ASSERT_EQ(crowd.fighters.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    if (i == 3) EXPECT_FALSE(crowd.fighters[i]) << "the local player is no crowd member";
    else ASSERT_TRUE(crowd.fighters[i]) << i;
  }
  EXPECT_EQ(crowd.fighters[7]->feet.x, 7.0f);
  const std::vector<std::uint8_t> outfits{1, 4, 7, 2, 5, 0, 3, 6, 1, 4};
  EXPECT_EQ(crowd.outfits, outfits);
}

TEST(Crowd, EmptiedAfterTheMatchWhileOutfitsStayUntilTheSlotCountChanges) {
  play::LocalDeathmatch m = match_of(4, 0);
  actors::Crowd crowd;
  play::refresh_crowd(&m, crowd);
  crowd.outfits[2] = 6;  // a member's outfit survives while the slot count holds
  m.sim.players[2].reset();
  play::refresh_crowd(&m, crowd);
  EXPECT_FALSE(crowd.fighters[2]) << "an empty seat has no crowd member";
  EXPECT_EQ(crowd.outfits[2], 6);
  play::refresh_crowd(nullptr, crowd);
  EXPECT_TRUE(crowd.fighters.empty());
  EXPECT_EQ(crowd.outfits.size(), 4u);
  m.sim.players.emplace_back(DeathmatchPlayer{});
  play::refresh_crowd(&m, crowd);
  EXPECT_EQ(crowd.outfits, (std::vector<std::uint8_t>{1, 4, 7, 2, 5}));
  // A match that has not seated the player yet (a room before its welcome) has no crowd.
  m.active = false;
  play::refresh_crowd(&m, crowd);
  EXPECT_TRUE(crowd.fighters.empty());
}

TEST(Crowd, HighestMemberCounterSkipsTheLocalEmptyAndMissingSlots) {
  play::LocalDeathmatch m = match_of(4, 1);
  const std::array<std::uint16_t, 4> kills{3, 40, 65535, 9};
  for (std::size_t i = 0; i < 4; ++i) m.sim.players[i]->kills = kills[i];
  m.sim.players[2].reset();
  const std::array<std::size_t, 6> slots{0, 1, 2, 3, 4, 99};
  EXPECT_EQ(deathmatch_online::highest_member_counter(slots, m, 0), 9);
  EXPECT_EQ(deathmatch_online::highest_member_counter(slots, m, 12), 12);
  EXPECT_EQ(deathmatch_online::highest_member_counter({}, m, 5), 5);
  m.sim.players[2] = DeathmatchPlayer{};
  m.sim.players[2]->kills = 65535;
  EXPECT_EQ(deathmatch_online::highest_member_counter(slots, m, 0), 65535);
}

// A drone seat of a two-against-two room: the drone flies ahead of the room with each sent packet, and
// not while a menu is open.
TEST(OnlineDrone, ADroneSeatFliesItsDroneWithEachPacket) {
  TickFixture f;
  f.sim.two_v_two = true;
  f.sim.phase = simulation::MatchPhase::Active;
  f.sim.drones[0].active = true;
  f.sim.drones[0].position = glm::vec3(0.0f, 3.0f, 0.0f);
  f.sim.drones[0].velocity = glm::vec3(0.0f);
  f.sim.landing[0] = 1.0f;
  // A room client without a socket: its sends fail quietly.
  play::take_room(f.controls, network::RoomClient{});
  f.controls.room()->human_drone = true;
  f.controls.room()->my_seat = 2;
  f.view.seat = 0;
  f.view.piloting = true;
  f.controls.frame_input.move_forward = 1.0f;
  f.controls.frame_input.yaw = 0.0f;
  f.controls.ascend_held = 1;
  for (int i = 0; i < 144; ++i) {
    play::TickContext c = f.context();
    play::send_step_input(c);
  }
  const simulation::Drone& d = f.sim.drones[0];
  EXPECT_TRUE(d.piloted);
  EXPECT_EQ(f.sim.landing[0], 0.0f);
  ASSERT_TRUE(f.sim.pilot_commands[0]);
  EXPECT_EQ(f.sim.pilot_commands[0]->climb, 1.0f);
  EXPECT_LT(d.position.z, -1.0f) << "forward at yaw 0 is -z";
  EXPECT_GT(d.position.y, 3.5f);
  const glm::vec3 held = d.position;
  f.view.menu_open = true;
  play::TickContext c = f.context();
  play::send_step_input(c);
  EXPECT_EQ(f.sim.drones[0].position, held);
}

// Piloting outside a drone seat: the drone moves with the frame's input and is replayed over the
// inputs the room has not acknowledged when a snapshot lands.
TEST(OnlineDrone, APilotOutsideADroneSeatMovesAndReplaysItsDrone) {
  TickFixture f;
  f.sim.phase = simulation::MatchPhase::Active;
  f.sim.drones[0].active = true;
  f.sim.drones[0].position = glm::vec3(0.0f, 3.0f, 0.0f);
  play::take_room(f.controls, network::RoomClient{});
  f.controls.room()->my_seat = 0;
  f.view.piloting = true;
  f.controls.frame_input.move_right = 1.0f;
  f.controls.frame_input.yaw = 0.0f;  // strafing right is +x
  for (int i = 0; i < 72; ++i) {
    play::TickContext c = f.context();
    play::send_step_input(c);
  }
  EXPECT_EQ(f.controls.pending_inputs.size(), 72u);
  const glm::vec3 flown = f.sim.drones[0].position;
  EXPECT_GT(flown.x, 0.5f);

  // The room's word: the drone back where it started, the first half of the inputs acknowledged. The
  // replay flies it over the other half again.
  simulation::Simulation from_room = f.sim;
  from_room.drones[0].position = glm::vec3(0.0f, 3.0f, 0.0f);
  from_room.drones[0].velocity = glm::vec3(0.0f);
  simulation::SnapshotMemory memory;
  wire::Value doc = wire::Value::object();
  doc.set("sim", network::sim_wire_to_document(simulation::to_wire(memory, from_room, 10, {0, 0}).complete));
  doc.set("ack", wire::Value::array({wire::Value::unsigned_integer(36)}));
  play::TickContext c = f.context();
  ASSERT_TRUE(play::apply_snapshot(c, network::PolledSnapshot{10, std::move(doc)}));
  EXPECT_EQ(f.controls.pending_inputs.size(), 36u);
  EXPECT_GT(f.sim.drones[0].position.x, 0.1f);
  EXPECT_LT(f.sim.drones[0].position.x, flown.x);
}

// The pacing system over the session: frames 29 and 30 of a live hunt room, then the room left.
TEST(UploadPacing, TheBudgetFollowsALiveHuntRoomAndTheFrameCounter) {
  ecs::World world;
  auto dm = std::make_shared<play::LocalDeathmatch>();
  dm->online.emplace();
  dm->online->client.hunt = true;
  dm->active = true;
  dm->hunt = hunt_client::first_snapshot(network_deathmatch::HuntWire{}, network::monotonic_now());
  Controls controls;
  play::start_session(controls, play::HuntRoomSession{dm});
  world.insert_resource(std::move(controls));
  world.insert_resource(ecs::FrameCount{29});
  world.insert_resource(engine::UploadBudget{});
  ecs::System pace = ecs::make_system(play::pace_uploads);
  const auto budget = [&] { return world.resource<engine::UploadBudget>().bytes_per_frame; };
  ecs::run_system(pace, world);
  EXPECT_FALSE(budget()) << "frame 29: unlimited";
  world.resource_mut<ecs::FrameCount>()->value = 30;
  ecs::run_system(pace, world);
  EXPECT_EQ(budget(), std::optional<std::uint64_t>(hunt_client::PACED_UPLOAD_BYTES)) << "frame 30: 48 MiB";
  play::end_session(world.resource_mut<Controls>().bypass(), "");
  ecs::run_system(pace, world);
  EXPECT_FALSE(budget()) << "left: unlimited in the same frame";
  // Without the setting there is nothing to write.
  world.remove_resource<engine::UploadBudget>();
  ecs::run_system(pace, world);
}

}  // namespace
