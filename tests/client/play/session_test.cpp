/*
 * Checks how play::session_kind reads one kind of session out of Controls, and what starting,
 * settling, ending and ticking a session keep or drop. The tables start sessions through
 * play::start_session and play::take_room, as the game does, and then compare the derived kind
 * with the stored session and its accessors. The order of those calls matters, since a later start
 * replaces an earlier one, except that a room taken during a watch joins it. The last test runs a
 * real tick to see which leftovers of a duel room survive.
 */
#include <gtest/gtest.h>

#include <memory>

#include "client/deathmatch_online/play.h"
#include "client/play/deathmatch.h"
#include "client/play/session.h"
#include "fixture.h"

namespace {

using play::SessionKind;

// Both waiting values get the same status word and warm-up phase; the ladder one adds a standing,
// which alone turns the expected kind from WaitingRoom into DuelRoom.
enum class Room : std::uint8_t { None, Playing, Waiting, WaitingOnTheLadder };
enum class Match : std::uint8_t { None, Offline, DeathmatchRoom, HuntRoom };

// The session a menu or launch starts for the case: a watch (with the room it watches, if any), a room,
// a deathmatch, survival or the drone range, else the offline duel.
Controls controls_of(Room room, bool watch, Match match, bool survival, bool range) {
  // The starts run in a fixed order: survival, range, match, watch, room. A case that sets several
  // flags therefore tests replacement: with survival, range, an offline match and a playing room,
  // all four are started in turn and the room is what remains.
  Controls c;
  if (survival) play::start_session(c, play::SurvivalSession{});
  if (range) play::start_session(c, play::DroneRangeSession{});
  if (match != Match::None) {
    auto dm = std::make_shared<play::LocalDeathmatch>();
    if (match != Match::Offline) {
      // A match with its online part set belongs to a room, and the hunt flag on its client tells
      // the two room kinds apart. An offline match leaves that part empty.
      dm->online.emplace();
      dm->online->client.hunt = match == Match::HuntRoom;
    }
    if (match == Match::Offline) play::start_session(c, play::LocalDeathmatchSession{dm});
    else if (match == Match::HuntRoom) play::start_session(c, play::HuntRoomSession{dm});
    else play::start_session(c, play::DeathmatchRoomSession{dm});
  }
  // The watch has to start before the room is taken: the room then becomes the one being watched.
  // The other way round, the start of the watch would replace the room's session.
  if (watch) play::start_session(c, play::SpectatorSession{});
  if (room != Room::None) {
    play::take_room(c, network::RoomClient{});
    if (room != Room::Playing) {
      c.room()->status = "waiting for opponent";
      c.snapshot_phase = static_cast<std::uint8_t>(simulation::MatchPhase::Warmup);
    }
    if (room == Room::WaitingOnTheLadder) c.ladder.standing.emplace();
  }
  return c;
}

}  // namespace

TEST(SessionKind, ExactlyOneKindFollowsFromWhatThePlaySessionHolds) {
  struct Case {
    Room room;
    bool watch;
    Match match;
    bool survival;
    bool range;
    SessionKind kind;
  };
  const Case cases[] = {
      {Room::None, false, Match::None, false, false, SessionKind::OfflineDuel},
      {Room::None, false, Match::None, false, true, SessionKind::DroneRange},
      {Room::None, false, Match::None, true, false, SessionKind::Survival},
      {Room::None, false, Match::Offline, false, false, SessionKind::LocalDeathmatch},
      {Room::None, false, Match::DeathmatchRoom, false, false, SessionKind::DeathmatchRoom},
      {Room::None, false, Match::HuntRoom, false, false, SessionKind::HuntRoom},
      {Room::Playing, false, Match::None, false, false, SessionKind::DuelRoom},
      {Room::Waiting, false, Match::None, false, false, SessionKind::WaitingRoom},
      // A ladder seat waits for its rival in the room's own countdown, not on the warm-up range.
      {Room::WaitingOnTheLadder, false, Match::None, false, false, SessionKind::DuelRoom},
      {Room::Playing, true, Match::None, false, false, SessionKind::Spectator},
      {Room::Waiting, true, Match::None, false, false, SessionKind::Spectator},
      {Room::None, true, Match::None, false, false, SessionKind::Spectator},
      // Each session started replaces the one before: a watch ends a deathmatch, a room everything else.
      {Room::None, true, Match::DeathmatchRoom, false, false, SessionKind::Spectator},
      {Room::Playing, false, Match::Offline, true, true, SessionKind::DuelRoom},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    Controls c = controls_of(k.room, k.watch, k.match, k.survival, k.range);
    EXPECT_EQ(play::session_kind(c), k.kind) << "case " << i;
    // The record follows the kind; nothing of a replaced session is left.
    play::settle_session(c);
    // The index of the stored alternative is compared with the number of the kind, so the
    // session's alternatives and the SessionKind values must stay in the same order; moving one
    // without the other breaks this check.
    EXPECT_EQ(c.session.index(), static_cast<std::size_t>(k.kind)) << "case " << i;
    EXPECT_EQ(c.watch() != nullptr, k.kind == SessionKind::Spectator) << "case " << i;
    // Three kinds share this accessor, so a non-null match alone does not say whether it is local,
    // a deathmatch room or a hunt.
    EXPECT_EQ(c.deathmatch() != nullptr, k.kind == SessionKind::LocalDeathmatch || k.kind == SessionKind::DeathmatchRoom ||
                                             k.kind == SessionKind::HuntRoom)
        << "case " << i;
    EXPECT_EQ(c.range_active(), k.kind == SessionKind::DroneRange) << "case " << i;
  }
}

TEST(SessionKind, EndingASessionLeavesTheOfflineDuelOrAWatchWithoutItsRoom) {
  Controls duel = controls_of(Room::Playing, false, Match::None, false, false);
  // An unacknowledged input and a ladder standing belong to the room, so both have to go with it.
  duel.pending_inputs.push_back(PendingInput{});
  duel.ladder.standing.emplace();
  play::end_session(duel, "TIMED OUT");
  EXPECT_EQ(play::session_kind(duel), SessionKind::OfflineDuel);
  EXPECT_FALSE(duel.room());
  EXPECT_TRUE(duel.pending_inputs.empty());
  EXPECT_FALSE(duel.ladder.standing);
  EXPECT_EQ(duel.status_line, "TIMED OUT");

  // A watch outlives its room: ending the session takes the room away but leaves the spectator
  // record, with the name it follows, in place.
  Controls watching = controls_of(Room::Playing, true, Match::None, false, false);
  watching.watch()->follow_name = "ANNA";
  play::end_session(watching, "");
  EXPECT_EQ(play::session_kind(watching), SessionKind::Spectator);
  EXPECT_FALSE(watching.room());
  ASSERT_TRUE(watching.watch());
  EXPECT_EQ(watching.watch()->follow_name, "ANNA");
}

// What a duel room leaves for its presenters (the remote motion, the footsteps, the session texts and the
// predicted shot) goes when a tick runs any other session, and stays while the duel room's exchange runs.
TEST(SessionKind, EveryStepButTheDuelRoomsExchangeStartsWithoutTheRoomsPresentation) {
  enum class Start : std::uint8_t { OfflineDuel, WaitingRoom, LocalDeathmatch, WatchWithoutRoom, DuelRoom };
  struct Case {
    Start start;
    SessionKind kind;
    bool kept;
  };
  const Case cases[] = {
      {Start::OfflineDuel, SessionKind::OfflineDuel, false},
      {Start::WaitingRoom, SessionKind::WaitingRoom, false},
      {Start::LocalDeathmatch, SessionKind::LocalDeathmatch, false},
      {Start::WatchWithoutRoom, SessionKind::Spectator, false},
      {Start::DuelRoom, SessionKind::DuelRoom, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    TickFixture f;
    if (k.start == Start::LocalDeathmatch) {
      play::start_session(f.controls, play::LocalDeathmatchSession{std::make_shared<play::LocalDeathmatch>()});
      // The new match is filled in on the fixture's arena, and the simulation it returns replaces
      // the fixture's duel, so the tick below steps the match that the session holds.
      f.sim = deathmatch_play::start_local_deathmatch(*f.controls.deathmatch(), f.arena, MapId::GrandCourtyard,
                                                      play::LOCAL_DEATHMATCH_BOTS, deathmatch_play::LOCAL_NAME);
    }
    if (k.start == Start::WatchWithoutRoom) play::start_session(f.controls, play::SpectatorSession{});
    if (k.start == Start::WaitingRoom || k.start == Start::DuelRoom) {
      play::take_room(f.controls, network::RoomClient{});
      f.controls.room()->my_seat = 0;
      f.controls.room()->status = k.start == Start::WaitingRoom ? "waiting for opponent" : "connected";
      // Both room starts get the warm-up phase, so the status word alone separates them here: a
      // connected room in warm-up is still a DuelRoom.
      f.controls.snapshot_phase = static_cast<std::uint8_t>(simulation::MatchPhase::Warmup);
    }
    // Checked before the tick, since a start that gave another kind would make the results below
    // say nothing about the case.
    ASSERT_EQ(play::session_kind(f.controls), k.kind) << "case " << i;
    // The leftovers are planted after the session has started, so whatever is gone at the end was
    // cleared by the tick and not by the start.
    f.motion.push(0.0f, 1, f.sim.fighters[1]);
    f.controls.footsteps[1] = FootstepTracker{glm::vec3(1.0f, 0.0f, 1.0f), true, 1.0f};
    f.controls.session_texts = {"A", "B"};
    f.controls.predicted_shot.state = 1;
    play::TickContext c = f.context();  // the tick without the room's poll: the room stays as set
    play::run_tick(c);
    EXPECT_EQ(f.controls.session_texts, k.kept ? (std::array<std::string, 2>{"A", "B"}) : (std::array<std::string, 2>{}))
        << "case " << i;
    // For the duel room only the texts are compared; the three checks below are for the sessions
    // that must begin without its leftovers.
    if (k.kept) continue;
    EXPECT_TRUE(f.motion.entries.empty()) << "case " << i;
    EXPECT_FALSE(f.controls.footsteps[1].valid) << "case " << i;
    EXPECT_EQ(f.controls.predicted_shot.state, 0) << "case " << i;
  }
}
