#include <gtest/gtest.h>

#include "client/play/cues.h"
#include "client/play/session.h"
#include "fixture.h"
#include "game/actors/death.h"
#include "game/simulation/walk_physics.h"
#include "game/simulation/weapon.h"
#include "game/simulation/snapshot.h"
#include "proto/network/snapshot_wire.h"

namespace {

using simulation::MatchPhase;
using simulation::Simulation;

// A live duel seen online from seat 0 with one snapshot applied; the next snapshot shows the rival's shot,
// a knife stuck and a drone's net, while the local player fires and runs in the same step.
struct BusyStep : TickFixture {
  BusyStep() {
    until_active();
    sim.drones[1].active = true;
    sim.drones[1].position = glm::vec3(-6.0f, 5.0f, 9.0f);
    play::take_room(controls, network::RoomClient{});
    controls.room()->my_seat = 0;
    controls.room()->status = "connected";
    play::TickContext c = context();
    EXPECT_TRUE(play::apply_snapshot(c, snapshot(sim)));
    cues.requests.clear();
    cues.flybys.clear();
    effects.list.clear();
  }
  network::PolledSnapshot snapshot(const Simulation& s) {
    return room_snapshot(s, ++tick);
  }
  std::uint64_t tick = 100;
};

TEST(RoomStepOrder, TheSnapshotsCuesComeBeforeTheLocalShotsAndTheFootstepsLastAsTheStandingFighterSawThem) {
  BusyStep f;
  ASSERT_EQ(f.sim.phase, MatchPhase::Active);
  Simulation next = f.sim;
  simulation::Fighter& rival = next.fighters[1];
  rival.shots += 1;
  rival.last_shot_from = simulation::eye_point(rival);
  rival.last_shot_to = rival.last_shot_from + glm::vec3(0.0f, 0.0f, 20.0f);
  rival.grounded = true;
  rival.crouched = false;
  rival.velocity = glm::vec3(5.0f, 0.0f, 0.0f);
  next.knife_marks.push_back(simulation::KnifeMark{1, 3, glm::vec3(1.0f, 0.5f, 1.0f), glm::vec3(0, 0, 1)});
  next.drones[1].action_serial += 1;
  next.drones[1].last_action = simulation::DroneAction::Net;
  // The rival's footstep tracker is one step short of a stride.
  f.controls.footsteps[1] = FootstepTracker{rival.feet - glm::vec3(0.5f, 0.0f, 0.0f), true, 1.6f};
  // The local player fires and runs forward this step.
  simulation::Fighter& me = f.sim.fighters[0];
  me.magazine = 5;
  me.bolt_timer = me.reload_timer = me.swap_timer = 0.0f;
  me.knife_out = false;
  next.fighters[0] = me;
  f.controls.frame_input.fire = 1;
  f.controls.frame_input.move_forward = 1.0f;
  f.controls.frame_input.yaw = me.yaw;
  f.controls.frame_input.pitch = me.pitch;

  const glm::vec3 standing_eye = simulation::eye_point(next.fighters[0]);
  play::TickContext c = f.context();
  ASSERT_TRUE(play::online_step(c, f.snapshot(next)));

  std::vector<std::uint16_t> heard;
  for (const CueRequest& r : f.cues.requests) heard.push_back(r.cue);
  std::vector<effects::Kind> shown;
  for (const effects::Request& r : f.effects.list) shown.push_back(r.kind);
  // The rival's shot and its impact, the knife, the net; then the local shot; the rival's footstep last.
  const std::vector<std::uint16_t> in_order{play::cue::SHOT, play::cue::IMPACT, play::cue::KNIFE_STUCK, play::cue::NET_FIRED,
                                            play::cue::SHOT, play::cue::FOOTSTEP};
  EXPECT_EQ(heard, in_order);
  EXPECT_FALSE(f.cues.requests[0].own);
  EXPECT_TRUE(f.cues.requests[4].own);
  EXPECT_EQ(shown, (std::vector<effects::Kind>{effects::Kind::Muzzle, effects::Kind::Shot, effects::Kind::Muzzle}));
  // Everything shown this step is seen from where the fighter stood before this step's own move.
  EXPECT_EQ(f.effects.list[1].viewer, standing_eye);
  EXPECT_EQ(f.effects.list[2].from, standing_eye);
  EXPECT_NE(simulation::eye_point(f.sim.fighters[0]), standing_eye) << "the local prediction moved the fighter";
}

// A drone pilot's seat: the rival's shot strikes the local drone in the snapshot while the pilot flies on in
// the same step; the spark shows on the drone where the room's word put it.
TEST(RoomStepOrder, APilotSeesTheHitOnItsDroneWhereTheRoomLeftItThoughItFliesOnInTheStep) {
  BusyStep f;
  f.controls.room()->human_drone = true;
  f.controls.room()->my_seat = 2;
  Simulation next = f.sim;
  next.two_v_two = true;
  next.drones[0].active = true;
  next.drones[0].position = glm::vec3(3.0f, 6.0f, 3.0f);
  simulation::Fighter& rival = next.fighters[1];
  rival.shots += 1;
  rival.last_shot_from = simulation::eye_point(rival);
  rival.last_shot_to = next.drones[0].position;
  next.drones[0].hits += 1;
  f.controls.frame_input = simulation::FighterInput{};
  f.controls.frame_input.move_forward = 1.0f;
  f.controls.frame_input.drone_mode = 1;

  play::TickContext c = f.context();
  ASSERT_TRUE(play::online_step(c, f.snapshot(next)));
  ASSERT_TRUE(f.view.piloting);
  std::optional<effects::Request> spark;
  for (const effects::Request& r : f.effects.list)
    if (r.kind == effects::Kind::DroneHit) spark = r;
  ASSERT_TRUE(spark);
  EXPECT_EQ(spark->centre, next.drones[0].position);
  EXPECT_NE(f.sim.drones[0].position, next.drones[0].position) << "the pilot's own flight moved the drone";
}

// A shot fired at the floor in front of the feet certainly strikes it: its trail is shown at once, seen
// from where the fighter stood before the step's own move.
TEST(RoomStepOrder, TheLocalShotsTrailIsSeenFromWhereTheFighterStoodBeforeItsOwnMove) {
  BusyStep f;
  simulation::Fighter& me = f.sim.fighters[0];
  me.magazine = 5;
  me.bolt_timer = me.reload_timer = me.swap_timer = 0.0f;
  me.knife_out = false;
  me.pitch = -1.5f;
  f.controls.frame_input.fire = 1;
  f.controls.frame_input.move_forward = 1.0f;
  f.controls.frame_input.yaw = me.yaw;
  f.controls.frame_input.pitch = me.pitch;
  const glm::vec3 standing_eye = simulation::eye_point(me);

  play::TickContext c = f.context();
  ASSERT_TRUE(play::online_step(c, std::nullopt));
  std::optional<effects::Request> trail;
  for (const effects::Request& r : f.effects.list)
    if (r.kind == effects::Kind::Shot) trail = r;
  ASSERT_TRUE(trail) << "the floor shot was predicted";
  EXPECT_EQ(trail->viewer, standing_eye);
  EXPECT_NE(simulation::eye_point(f.sim.fighters[0]), standing_eye) << "the local prediction moved the fighter";
}

// A snapshot that kills the rival starts its fall in the step's own work, and its presentation still lists
// the kill: a seen shot's victim falls along the shot as the snapshot shows it, a blast's victim (no knife
// hit, no more rifle hits than blast hits) falls to the blast, and the local fighter runs on in that step.
TEST(RoomStepOrder, ASnapshotsKillStartsTheFallAndListsTheKillWhileTheLocalFighterRuns) {
  struct Case {
    const char* name;
    bool blast;
  };
  for (const Case& k : {Case{"shot", false}, Case{"blast", true}}) {
    BusyStep f;
    Simulation next = f.sim;
    simulation::Fighter& rival = next.fighters[1];
    rival.health = 0;
    rival.last_hit_head = !k.blast;
    if (k.blast) {
      rival.blast_hits_taken += 1;
      next.blasts.push_back(simulation::Blast{0, 7, rival.feet + glm::vec3(1.0f, 0.0f, 0.0f)});
    } else {
      simulation::Fighter& shooter = next.fighters[0];
      shooter.shots += 1;
      shooter.last_shot_from = simulation::eye_point(shooter);
      shooter.last_shot_to = simulation::chest_point(rival);
      rival.hits_taken += 1;
    }
    f.controls.frame_input.move_forward = 1.0f;
    const glm::vec3 standing_feet = next.fighters[0].feet;

    play::TickContext c = f.context();
    ASSERT_TRUE(play::online_step(c, f.snapshot(next))) << k.name;
    // The snapshot as the client read it: the rival and the blasts as they came, the shot's ends carried.
    const simulation::Fighter& seen = f.sim.fighters[1];
    actors::death::FighterDeath fall = actors::death::blast_death(f.sim, 1);
    if (!k.blast) {
      const auto [from, to] = simulation::shown_shot_ends(f.sim.fighters[0], seen, true, f.arena, 150.0f);
      fall = actors::death::shot_death(from, to, seen.feet, true);
    }
    EXPECT_EQ(f.deaths.fighters[1], fall) << k.name;
    EXPECT_FALSE(f.deaths.fighters[0].pending()) << k.name;
    ASSERT_FALSE(f.feedback.match_log.empty()) << k.name;
    EXPECT_EQ(f.feedback.match_log.front(), (KillEntry{0, 1, static_cast<std::uint8_t>(k.blast ? 3 : 0), !k.blast})) << k.name;
    EXPECT_NE(f.sim.fighters[0].feet, standing_feet) << k.name << ": the local prediction moved the fighter";
  }
}

// Two inputs went out ahead of the room, which answers with the state from before them and acknowledges the
// first: the fighter runs again over the second alone, then over the step's own input, which goes out as the
// third and waits in the ring behind the second. A shot in that step leaves from the fighter so replayed.
TEST(RoomStepOrder, TheRoomsWordIsReplayedOverTheUnacknowledgedInputsBeforeTheStepsOwnInputIsWalkedAndKept) {
  BusyStep f;
  simulation::Fighter& me = f.sim.fighters[0];
  me.magazine = 5;
  me.bolt_timer = me.reload_timer = me.swap_timer = 0.0f;
  me.knife_out = false;
  const Simulation before = f.sim;
  f.controls.frame_input.move_forward = 1.0f;
  f.controls.frame_input.yaw = me.yaw;
  f.controls.frame_input.pitch = me.pitch;
  for (int i = 0; i < 2; ++i) {
    play::TickContext c = f.context();
    ASSERT_TRUE(play::online_step(c, std::nullopt));
    f.now += simulation::STEP_SECONDS;
  }
  ASSERT_EQ(f.controls.pending_inputs.size(), 2u);
  const std::uint32_t first_seq = f.controls.pending_inputs.front().packet.seq;

  network::PolledSnapshot polled = f.snapshot(before);
  wire::Value ack = wire::Value::array();
  ack.as_array().push_back(wire::Value::unsigned_integer(first_seq));
  ack.as_array().push_back(wire::Value::unsigned_integer(0));
  polled.snapshot.set("ack", std::move(ack));
  f.controls.frame_input.move_forward = 0.0f;
  f.controls.frame_input.move_right = 1.0f;
  f.controls.frame_input.fire = 1;

  // The room's fighter walked over the second input as the replay reads it, then over the step's own.
  const wire::Value* sim_value = polled.snapshot.find("sim");
  ASSERT_NE(sim_value, nullptr);
  wire::Result<network::SimWire> read = network::read_sim_wire(*sim_value);
  ASSERT_TRUE(read);
  simulation::Fighter expected = simulation::from_wire(std::move(*read)).fighters[0];
  simulation::FighterInput replayed;
  replayed.move_forward = 1.0f;
  replayed.yaw = f.controls.frame_input.yaw;
  replayed.drone_mode = 1;
  simulation::walk_physics(expected, replayed, f.arena, simulation::STEP_SECONDS);
  const glm::vec3 shot_eye = simulation::eye_point(expected);
  simulation::walk_physics(expected, f.controls.frame_input, f.arena, simulation::STEP_SECONDS);

  play::TickContext c = f.context();
  ASSERT_TRUE(play::online_step(c, polled));
  EXPECT_EQ(f.sim.fighters[0].feet, expected.feet);
  ASSERT_EQ(f.controls.pending_inputs.size(), 2u);
  EXPECT_EQ(f.controls.pending_inputs.front().packet.seq, first_seq + 1);
  EXPECT_EQ(f.controls.pending_inputs.back().packet.seq, first_seq + 2);
  EXPECT_EQ(f.controls.outgoing_input.seq, first_seq + 2);
  EXPECT_EQ(f.controls.pending_inputs.back().packet.movement, (std::array<float, 2>{1.0f, 0.0f}));
  EXPECT_EQ(f.sim.fighters[0].magazine, 4) << "the fire gate took the round from the replayed fighter";
  std::optional<effects::Request> muzzle;
  for (const effects::Request& r : f.effects.list)
    if (r.kind == effects::Kind::Muzzle) muzzle = r;
  ASSERT_TRUE(muzzle);
  EXPECT_EQ(muzzle->from, shot_eye);
}

}  // namespace
