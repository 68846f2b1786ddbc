#include <gtest/gtest.h>

#include <memory>

#include "client/deathmatch_online/play.h"
#include "client/play/session.h"

namespace {

using play::SessionKind;

enum class Room : std::uint8_t { None, Playing, Waiting, WaitingOnTheLadder };
enum class Match : std::uint8_t { None, Offline, DeathmatchRoom, HuntRoom };

Controls controls_of(Room room, bool watch, Match match, bool survival, bool range) {
  Controls c;
  if (room != Room::None) {
    c.room = network::RoomClient{};
    if (room != Room::Playing) {
      c.room->status = "waiting for opponent";
      c.snapshot_phase = static_cast<std::uint8_t>(simulation::MatchPhase::Warmup);
    }
    if (room == Room::WaitingOnTheLadder) c.ladder.standing.emplace();
  }
  if (watch) c.watch.emplace();
  if (match != Match::None) {
    c.deathmatch = std::make_shared<play::LocalDeathmatch>();
    if (match != Match::Offline) {
      c.deathmatch->online.emplace();
      c.deathmatch->online->client.hunt = match == Match::HuntRoom;
    }
  }
  c.survival.active = survival ? 1 : 0;
  c.range_active = range;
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
      // A watch holds back a deathmatch; a room wins over everything.
      {Room::None, true, Match::DeathmatchRoom, false, false, SessionKind::Spectator},
      {Room::Playing, false, Match::Offline, true, true, SessionKind::DuelRoom},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    EXPECT_EQ(play::session_kind(controls_of(k.room, k.watch, k.match, k.survival, k.range)), k.kind) << "case " << i;
  }
}
