/*
 * Checks what a room session leaves behind, either through a whole fixture tick that reads the
 * room's state or through a direct call of play::return_to_offline. Each test puts a room into the
 * fixture's Controls with play::take_room, plants the state of a running session, takes the step
 * and compares Controls, view, feedback or settings with what should remain. The rooms use real
 * loopback sockets, and HeldRoom keeps the far end bound meanwhile.
 */
#include <gtest/gtest.h>

#include "base/maps/catalogue.h"
#include "fixture.h"
#include "net/network/transport.h"

namespace {

// A room the tick holds a session in: a loopback socket aimed at a listener that never answers, so
// the status word the test writes stays until the tick reads it.
struct HeldRoom {
  // Port 0 lets the system pick a free port, so runs side by side do not clash. As a member the
  // socket stays bound for as long as the client that points at it is in use.
  network::UdpSocket listener = std::get<0>(network::open_udp("127.0.0.1:0"));

  network::RoomClient client(std::string status) {
    network::RoomClient room;
    room.socket = std::get<0>(network::open_udp("127.0.0.1:0"));
    room.room = std::get<0>(network::local_address(listener));
    room.session = "token";
    room.status = std::move(status);
    // The room counts as heard from just now; an old time could read as a long silence and end the
    // session for another reason than the status word under test.
    room.last_heard = network::monotonic_now();
    return room;
  }
};

// Pyramid 0 comes back as Pyramid::Duel in the expected requeues. Floor 2 is the one the status
// texts call the 8, and floor 1 the 16.
play::LadderStanding standing(std::string outcome, bool hold) {
  play::LadderStanding s;
  s.outcome = std::move(outcome);
  s.hold = hold;
  s.ticket = "T-7";
  s.pyramid = 0;
  s.floor = 2;
  s.map = static_cast<std::uint8_t>(MapId::Breakwater);
  return s;
}

TEST(SessionEnd, TheStatusWordDecidesBetweenOfflineAndTheLadderQueue) {
  const std::string breakwater(maps::slug(MapId::Breakwater));
  struct Case {
    const char* word;
    std::optional<play::LadderStanding> standing;
    std::optional<SessionEnd> end;  // none: the session goes on
  };
  // For room_reset the outcome decides, not the hold flag: "holds" and "promoted" both carry true,
  // yet the first ends online play and the second queues again on floor 2 with its ticket and map.
  // A refused ticket queues on floor 1 with neither, whether or not there was a standing. A
  // disconnect ends online play even for a seat that holds.
  const Case cases[] = {
      {"connected", std::nullopt, std::nullopt},
      {"waiting for opponent", standing("parked", false), std::nullopt},
      {"room_reset", std::nullopt, SessionEnd{"", std::nullopt}},
      {"room_reset", standing("holds", true), SessionEnd{"", std::nullopt}},
      {"room_reset", standing("parked", false),
       SessionEnd{"WAITING FOR A SEAT IN THE 8", LadderRequeue{Pyramid::Duel, 2, "T-7", breakwater}}},
      {"room_reset", standing("promoted", true),
       SessionEnd{"WAITING FOR A SEAT IN THE 8", LadderRequeue{Pyramid::Duel, 2, "T-7", breakwater}}},
      {"bad_ticket", standing("holds", true),
       SessionEnd{"TICKET EXPIRED / BACK TO THE 16", LadderRequeue{Pyramid::Duel, 1, "", ""}}},
      {"ticket_required", std::nullopt,
       SessionEnd{"TICKET EXPIRED / BACK TO THE 16", LadderRequeue{Pyramid::Duel, 1, "", ""}}},
      {"disconnected", standing("holds", true), SessionEnd{"TIMED OUT", std::nullopt}},
      {"high_ping", std::nullopt, SessionEnd{"PING TOO HIGH  /  OVER 150 MS", std::nullopt}},
      {"send error", std::nullopt, SessionEnd{"SEND ERROR", std::nullopt}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.word);
    TickFixture f;
    HeldRoom held;
    play::take_room(f.controls, held.client(k.word));
    f.controls.ladder.standing = k.standing;
    f.controls.ladder.streak = 3;
    f.controls.ladder.kept.push_back(play::KeptTicket{"K", 100.0f, 0, 2});
    // Closed beforehand, so an open menu after the tick can only come from the session's end.
    f.view.menu_open = false;
    f.run();
    EXPECT_EQ(f.controls.session_end, k.end);
    if (!k.end) {
      EXPECT_TRUE(f.controls.room());
      EXPECT_FALSE(f.view.menu_open);
      continue;
    }
    EXPECT_FALSE(f.controls.room());
    EXPECT_TRUE(f.view.menu_open);
    EXPECT_EQ(f.controls.status_line, k.end->text);
    EXPECT_FALSE(f.controls.ladder.standing);
    // Kept tickets outlast the standing in both kinds of ending, the queue and offline play.
    EXPECT_EQ(f.controls.ladder.kept.size(), 1u);
    // Waiting in the queue keeps the streak; ending online play does not.
    EXPECT_EQ(f.controls.ladder.streak, k.end->queue ? 3u : 0u);
  }
}

TEST(SessionEnd, ReturningOfflineClearsTheSessionAndRebuildsTheDuel) {
  TickFixture f;
  HeldRoom held;
  play::take_room(f.controls, held.client("connected"));
  // From here the test plants values that differ from the ones expected after the return, such as
  // sequence 40 against 0, so a field that is not reset shows up.
  f.controls.pending_inputs.resize(5);
  f.controls.outgoing_input.seq = 40;
  f.controls.outgoing_input.stance = wire::DroneStance::Offensive;
  f.controls.outgoing_pilot.seq = 9;
  f.controls.snapshot_applied = true;
  f.controls.session_texts = {"A", "B"};
  f.controls.predicted_shot.state = 1;
  f.controls.ladder.standing = standing("king", true);
  f.controls.ladder.streak = 4;
  f.controls.ladder.kept.push_back(play::KeptTicket{"K", 100.0f, 0, 2});
  f.controls.deathmatch_live = true;
  f.controls.survival.active = 1;
  f.view = ViewState{1, true, false};
  f.feedback.player_stats[1].kills = 3;
  f.feedback.match_log.push_front(KillEntry{});
  f.feedback.hit_marker = f.feedback.hurt_flash = f.feedback.outcome_flash = 0.3f;
  f.feedback.hit_was_head = f.feedback.outcome_is_kill = 1;
  // A map other than the Courtyard passed below, and a dead fighter: the checks on map and health
  // pass only if the duel is really built anew.
  f.sim.map = MapId::Switchyard;
  f.sim.fighters[0].health = 0;

  const float yaw = play::return_to_offline(f.sim, f.arena, f.controls, f.view, f.feedback, f.cues, MapId::Courtyard, "TIMED OUT");

  EXPECT_FALSE(f.controls.room());
  EXPECT_TRUE(f.controls.pending_inputs.empty());
  EXPECT_EQ(f.controls.outgoing_input.seq, 0u);
  EXPECT_EQ(f.controls.outgoing_input.stance, wire::DroneStance::Objective);
  EXPECT_EQ(f.controls.outgoing_pilot.seq, 0u);
  EXPECT_FALSE(f.controls.snapshot_applied);
  EXPECT_EQ(f.controls.status_line, "TIMED OUT");
  EXPECT_EQ(f.controls.session_texts, (std::array<std::string, 2>{}));
  EXPECT_EQ(f.controls.predicted_shot.state, 0);
  EXPECT_FALSE(f.controls.ladder.standing);
  EXPECT_EQ(f.controls.ladder.streak, 0u);
  EXPECT_EQ(f.controls.ladder.kept.size(), 1u);
  EXPECT_EQ(f.view.seat, 0u);
  EXPECT_FALSE(f.view.piloting);
  EXPECT_TRUE(f.view.menu_open);
  EXPECT_TRUE(f.cues.stop_music);
  EXPECT_FALSE(f.controls.survival.active);
  EXPECT_FALSE(f.controls.deathmatch());
  EXPECT_FALSE(f.controls.deathmatch_live);
  EXPECT_EQ(f.sim.map, MapId::Courtyard);
  EXPECT_TRUE(f.sim.fixed_spawns);
  EXPECT_FALSE(f.sim.two_v_two);
  EXPECT_GT(f.sim.fighters[0].health, 0);
  EXPECT_TRUE(f.feedback.match_log.empty());
  EXPECT_EQ(f.feedback.player_stats[1], PlayerStats{});
  // The sum covers three timers in one check: each was set to 0.3, so a single one left alone
  // would make it 0.3 instead of 0.
  EXPECT_EQ(f.feedback.hit_marker + f.feedback.hurt_flash + f.feedback.outcome_flash, 0.0f);
  EXPECT_EQ(f.feedback.hit_was_head + f.feedback.outcome_is_kill, 0);
  // The returned yaw is that of the new duel's first fighter, and the frame input takes it too, so
  // the next input does not turn the fighter away from its spawn direction.
  EXPECT_EQ(yaw, f.sim.fighters[0].yaw);
  EXPECT_EQ(f.controls.frame_input.yaw, yaw);
  EXPECT_EQ(f.controls.frame_input.pitch, 0.0f);
  EXPECT_EQ(f.controls.frame_input.drone_mode, 1);
}

TEST(SessionEnd, TheProfileTheRoomReportsIsStoredOnce) {
  TickFixture f;
  HeldRoom held;
  play::take_room(f.controls, held.client("connected"));
  f.controls.room()->welcomed_name = "Kestrel";
  f.controls.room()->points = 1200;
  f.controls.room()->rung = 3;
  f.run();
  EXPECT_EQ(f.settings.profile_name, "Kestrel");
  EXPECT_EQ(f.settings.profile_points, 1200u);
  EXPECT_EQ(f.settings.profile_rung, 3);

  // A Welcome that named no one leaves the stored profile alone.
  f.controls.room()->welcomed_name.clear();
  // The zero would show a write made in spite of the empty name: the stored points would drop from
  // 1200 to 0.
  f.controls.room()->points = 0;
  f.run();
  EXPECT_EQ(f.settings.profile_name, "Kestrel");
  EXPECT_EQ(f.settings.profile_points, 1200u);
}

}  // namespace
