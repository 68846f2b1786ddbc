/*
 * Drives the hunt room inside the test process, with no network and no clock, so each step is made
 * by hand and its outcome can be checked exactly. A room comes from make_room with the number of
 * house hunters wanted; humans get seats through admit_hunter and a Joined event, and tick moves
 * the game on. Names, seats, bots and players share one index, the seat number. The later tests
 * check the state sent to clients and run the whole room for minutes of play.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "server/hunt_room/room.h"

namespace hunt_room {
namespace {

std::vector<std::string> bot_names(const HuntRoom& room) {
  std::vector<std::string> out;
  for (std::size_t s = 0; s < room.bots.size(); ++s) {
    if (room.bots[s]) out.push_back(room.names[s]);
  }
  std::ranges::sort(out);
  return out;
}

// A human admitted and confirmed as the pump and the loop would.
std::size_t seat_human(HuntRoom& room, const std::string& name) {
  // The two steps belong together: admit_hunter only reserves the seat, and a tick that comes
  // before the Joined event takes the reservation back.
  const std::optional<std::size_t> slot = admit_hunter(room);
  EXPECT_TRUE(slot.has_value());
  handle_event(room, network_deathmatch::Joined{name, *slot});
  return *slot;
}

// House hunters are limited to seven, which leaves one of the eight seats for a human, so 12 gives
// 7. A missing, negative, unreadable or overlong number gives the default of 3 rather than an
// error. The stage flag counts only when spelled exactly.
TEST(HuntRoomStart, Arguments) {
  struct Row {
    std::vector<std::string> arguments;
    std::size_t bots;
  };
  const std::vector<Row> rows = {{{"vantor"}, 3},         {{"--bots", "12"}, 7},  {{"--bots", "-1"}, 3},
                                 {{"--bots", "x"}, 3},      {{"--bots", "+"}, 3}, {{"--bots"}, 3},
                                 {{"--bots", "+4"}, 4},     {{"--bots", "99999999999999999999999"}, 3},
                                 {{"--bots", "0"}, 0}};
  for (const Row& r : rows) EXPECT_EQ(house_hunters_from_arguments(r.arguments), r.bots) << r.arguments.back();
  EXPECT_TRUE(staged_from_arguments({"vantor", "--hunt-stage"}));
  EXPECT_FALSE(staged_from_arguments({"vantor", "--hunt-stage=1"}));
}

// An endpoint needs an http URL on a loopback host, by name, IPv4 or IPv6, and a secret that is
// not empty and holds no control character. A space is allowed; a tab or the byte 0x7f is not.
TEST(HuntRoomStart, ServiceEndpointsFromTheEnvironment) {
  struct Row {
    const char* url;
    std::optional<std::string> secret;
    bool usable;
  } rows[] = {
      {"http://127.0.0.1:8000/decide", "s3cret", true},
      {"http://localhost:8000/", "with spaces", true},
      {"http://[::1]:8000/", "s", true},
      {"http://10.0.0.2:8000/", "s3cret", false},  // not the loopback interface
      {"https://127.0.0.1:8000/", "s3cret", false},
      {"http://127.0.0.1:8000/", std::nullopt, false},
      {"http://127.0.0.1:8000/", "", false},
      {"http://127.0.0.1:8000/", "tab\there", false},
      {"http://127.0.0.1:8000/", "del\x7f", false},
      {nullptr, "s3cret", false},
  };
  for (const Row& r : rows) {
    if (r.url) {
      ::setenv("VANTOR_TEST_HUNTER_URL", r.url, 1);
    } else {
      ::unsetenv("VANTOR_TEST_HUNTER_URL");
    }
    const auto endpoint = read_endpoint("VANTOR_TEST_HUNTER_URL", r.secret);
    EXPECT_EQ(endpoint.has_value(), r.usable) << (r.url ? r.url : "(unset)") << " " << r.secret.value_or("(unset)");
    if (endpoint) { EXPECT_EQ(endpoint->url, r.url); }
  }
  ::unsetenv("VANTOR_TEST_HUNTER_URL");
  HuntRoom room = make_room(3, false);
  room.ai = hunter_ai::new_hunt_ai(std::nullopt, hunter_ai::ServiceEndpoint{"http://127.0.0.1:1/", "s"});
  EXPECT_EQ(house_hunters_line(room),
            "House hunters: DaskBot SCRIPTED (its URL or DASK_BROKER_SECRET not set, or not usable), PirlBot via the "
            "broker, the script standing in");
}

// Names alternate between two families and carry a number from the second pair on: rank 4 is
// DaskBot 3, rank 5 is PirlBot 3. A name that is no house hunter's gets rank 8, one past the last.
TEST(HuntRoomSeats, BotNames) {
  const std::vector<std::string> names = {"DaskBot", "PirlBot", "DaskBot 2", "PirlBot 2", "DaskBot 3", "PirlBot 3", "DaskBot 4", "PirlBot 4"};
  for (std::size_t rank = 0; rank < names.size(); ++rank) {
    EXPECT_EQ(bot_name(rank), names[rank]);
    EXPECT_EQ(bot_name_rank(names[rank]), rank);
  }
  EXPECT_EQ(bot_name_rank("TESTER"), 8u);
}

// Each human after the first sends one house hunter away: with three wanted there are 3 beside one
// human, 2 beside two and 0 beside four. When the last human leaves, none may stay.
TEST(HuntRoomSeats, HouseHuntersComeWithTheFirstHumanAndLeaveOneByOne) {
  HuntRoom room = make_room(3, false);
  EXPECT_EQ(bot_count(room), 0u);
  const std::size_t first = seat_human(room, "");
  EXPECT_EQ(bot_names(room), (std::vector<std::string>{"DaskBot", "DaskBot 2", "PirlBot"}));
  EXPECT_EQ(room.names[first], "PLAYER 0" + std::to_string(first));
  seat_human(room, "b");
  EXPECT_EQ(bot_names(room), (std::vector<std::string>{"DaskBot", "PirlBot"}));
  seat_human(room, "c");
  seat_human(room, "d");
  EXPECT_EQ(bot_count(room), 0u);
  for (std::size_t s = 0; s < room.seats.size(); ++s) {
    if (room.seats[s]) handle_event(room, network_deathmatch::Left{s});
  }
  EXPECT_EQ(bot_count(room), 0u);
  EXPECT_EQ(room.hunt.dm.player_count(), 0u);
}

TEST(HuntRoomSeats, FullRoomMakesRoomBeforeTheNewcomer) {
  HuntRoom room = make_room(7, false);
  seat_human(room, "a");
  EXPECT_EQ(bot_count(room), 7u);
  EXPECT_EQ(room.hunt.dm.player_count(), 8u);
  // Seven house hunters and a human fill the eight seats, so one must be vacated before the
  // newcomer gets in. It is given the very seat of the house hunter with the highest name rank.
  const std::size_t dropped = pick_bot_to_drop(room);
  EXPECT_EQ(room.names[dropped], "DaskBot 4");  // the last-named of seven
  EXPECT_EQ(seat_human(room, "b"), dropped);
  EXPECT_EQ(bot_count(room), 6u);
  for (int i = 0; i < 6; ++i) seat_human(room, "h" + std::to_string(i));
  EXPECT_EQ(bot_count(room), 0u);
  EXPECT_FALSE(admit_hunter(room).has_value());  // a ninth human
}

TEST(HuntRoomSeats, AFreedNameIsTakenAgainFirst) {
  HuntRoom room = make_room(3, false);
  seat_human(room, "a");
  // Takes PirlBot out by hand, from the simulation as well as from the room's own lists. Filling
  // up must then give out its free name, rank 1, before the unused PirlBot 2, rank 3.
  const std::size_t pirl = static_cast<std::size_t>(std::ranges::find(room.names, "PirlBot") - room.names.begin());
  simulation::hunt::remove_hunter(room.hunt, pirl);
  room.bots[pirl].reset();
  room.names[pirl].clear();
  fill_bots(room);
  EXPECT_EQ(bot_names(room), (std::vector<std::string>{"DaskBot", "DaskBot 2", "PirlBot"}));
}

// The house hunters come in at the reservation already, so when the tick drops a seat that no
// Joined event confirmed, they must leave with it.
TEST(HuntRoomSeats, UnconfirmedReservationsGoAtTheNextTick) {
  HuntRoom room = make_room(3, false);
  const std::optional<std::size_t> slot = admit_hunter(room);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(bot_count(room), 3u);
  tick(room);
  EXPECT_FALSE(room.hunt.dm.taken(*slot));
  EXPECT_EQ(bot_count(room), 0u);
}

TEST(HuntRoomFairness, GraceAfterAReturnEndsTowardABotTheHumanShootsUntilThatBotDies) {
  HuntRoom room = make_room(3, false);
  const std::size_t h = seat_human(room, "h");
  std::vector<std::size_t> bots;
  for (std::size_t s = 0; s < room.bots.size(); ++s) {
    if (room.bots[s]) bots.push_back(s);
  }
  ASSERT_GE(bots.size(), 2u);
  const std::size_t shot = bots[0], other = bots[1];
  auto& dm = room.hunt.dm;
  const Humans humans = humans_mask(room);
  auto graced = [&](std::size_t bot, std::uint64_t t0) {
    return bot_seat_view(room, humans, bot, {}, t0).grace[h];
  };
  // Death only marks the grace as pending. It starts at the first update that finds the human
  // alive again and runs for 12960 ticks, which is 90 seconds: 1000 + 12960 = 13960.
  dm.player(h).fighter.health = 0;
  update_grace(room, humans, 999);
  EXPECT_TRUE(room.grace_pending[h]);
  EXPECT_FALSE(graced(shot, 999));
  dm.player(h).fighter.health = 100;
  update_grace(room, humans, 1000);
  EXPECT_EQ(room.grace_until[h], 13960u);
  EXPECT_TRUE(graced(shot, 1999));
  // The human's own hit ends the grace toward the bot it hit; the other bots still have to respect
  // it.
  dm.hit_notices = {{.attacker = h, .victim = shot}};
  update_grace(room, humans, 2000);
  dm.hit_notices.clear();
  EXPECT_FALSE(graced(shot, 2001));
  EXPECT_TRUE(graced(other, 2001));
  // A bot's hit on the human, or a human's on a human, makes no grudge.
  dm.hit_notices = {{.attacker = shot, .victim = h}};
  update_grace(room, humans, 2002);
  EXPECT_TRUE(graced(other, 2003));
  dm.player(shot).fighter.health = 0;
  // The update that finds the bot dead drops the grudge, so the rest of the same grace covers that
  // bot again. The end is exclusive: at tick 13960 itself there is no grace.
  update_grace(room, humans, 3000);
  dm.player(shot).fighter.health = 100;
  EXPECT_TRUE(graced(shot, 3001));
  EXPECT_FALSE(graced(shot, 13960));
  // A released seat clears all three.
  Humans gone = humans;
  gone[h] = false;
  update_grace(room, gone, 3002);
  EXPECT_EQ(room.grace_until[h], 0u);
  EXPECT_FALSE(room.grace_pending[h]);
}

TEST(HuntRoomFairness, HumanShotsAreJudgedWhereTheShooterSawThem) {
  HuntRoom room = make_room(3, false);
  const std::size_t h = seat_human(room, "h");
  for (std::uint64_t t = 952; t <= 1000; ++t) {
    room.hunt.dm.tick = t;
    // The feet stand at x = t in tick t, so the x of a rewound pose names the tick that was
    // judged.
    room.hunt.dm.player(h).fighter.feet.x = static_cast<float>(t);
    record_history(room);
  }
  ASSERT_EQ(room.history.size(), HISTORY_TICKS);  // 49 entries: the oldest went
  EXPECT_EQ(room.history.front().tick, 953u);
  HuntSeat& seat = *room.seats[h];
  struct Row {
    std::uint64_t view;
    std::uint64_t echo;
    std::optional<float> delay;
    std::optional<float> judged_x;  // where the shooter's own record stood in the tick judged
  } rows[] = {
      {990, 0, 2.5f, 991.0f},        // L = 9
      {990, 0, std::nullopt, 990.0f},  // L = 36
      {0, 0, std::nullopt, std::nullopt},
      {1000, 0, std::nullopt, std::nullopt},
      {950, 0, 40.0f, 964.0f},        // never more than 36 ticks back
      {940, 990, 40.0f, 966.0f},      // the echo lifts a stale view to e - 24
  };
  // The rows fit one rule: the tick judged is the latest of the view tick, now - L with L at most
  // 36, and, where there is an echo, the echo - 24. View 990 with L = 9 gives max(990, 991) = 991;
  // view 940 with echo 990 gives max(940, 964, 966) = 966. A view of 0 or of the current tick
  // gives no rewind.
  for (const Row& r : rows) {
    seat.view_tick = r.view;
    seat.echo = r.echo;
    seat.stats.display_delay = r.delay;
    const auto poses = rewound_poses(room, seat, 1000);
    ASSERT_EQ(poses.has_value(), r.judged_x.has_value()) << r.view;
    if (poses) {
      ASSERT_TRUE((*poses)[h].has_value());
      EXPECT_EQ((*poses)[h]->feet.x, *r.judged_x) << r.view;
    }
  }
  room.history.clear();  // as after a re-staging: nothing to judge against
  seat.view_tick = 990;
  EXPECT_FALSE(rewound_poses(room, seat, 1000).has_value());
}

TEST(HuntSnapshot, MonsterWireAndHuntWire) {
  simulation::monster::Monster m = simulation::monster::Monster::spawn(MonsterKind::Matriarch, {1, 2, 3}, 0);
  m.hp = 700;
  // A yaw of 3.2 lies past pi and has to be wrapped before it is sent: 3.2 - 6.2832 = -3.083,
  // written in thousandths as -3083. Health goes out as a share, 700 of 1400 = 0.5, written as
  // 500.
  m.yaw = 3.2f;
  network_deathmatch::MonsterWire w = monster_wire(m);
  EXPECT_FLOAT_EQ(w.health, 0.5f);
  EXPECT_EQ(w.kind, 1);
  EXPECT_FALSE(w.dying);
  network_deathmatch::RoomState state;
  state.dm.map = MapId::LanternWilds;
  state.hunt = network_deathmatch::HuntWire{};
  state.hunt->monsters.push_back(w);
  const std::string text = network_deathmatch::write_room_state(state);
  EXPECT_NE(text.find("\"y\":-3083"), std::string::npos) << text;
  EXPECT_NE(text.find("\"h\":500"), std::string::npos) << text;

  HuntRoom room = make_room(0, false);
  const std::size_t me = seat_human(room, "me");
  const glm::vec3 at = room.hunt.dm.player(me).fighter.feet;
  // Trophies are sent only within 60 m of the recipient: the one at 59.9 m is in, the one at 60.1
  // m is out.
  room.hunt.trophies = {{0, 1, at + glm::vec3(59.9f, 0, 0), 2}, {0, 2, at + glm::vec3(0, 0, 60.1f), 2}};
  room.hunt.hunters[me].looting = simulation::hunt::Looting{1, room.hunt.dm.tick};
  // Looting takes 144 ticks and goes out as a share, so 72 ticks after its start it stands at 0.5.
  room.hunt.dm.tick += 72;
  const network_deathmatch::HuntWire hw = hunt_wire_for(room, me, false);
  ASSERT_EQ(hw.trophies.size(), 1u);
  EXPECT_EQ(hw.trophies[0].id, 1u);
  EXPECT_FLOAT_EQ(hw.me.looting, 0.5f);
  EXPECT_EQ(hw.monsters.size(), 2u);
  EXPECT_FALSE(hw.board.has_value());
}

TEST(HuntRoomWhole, SevenHouseHuntersAndOneHumanForTwoMinutes) {
  HuntRoom room = make_room(7, false);
  const std::size_t human = seat_human(room, "scripted");
  std::uint32_t lines = 0, monster_kills = 0, aiming_at_monsters = 0;
  for (int i = 0; i < 144 * 120; ++i) {
    network::InputPacket packet;
    packet.seq = static_cast<std::uint64_t>(i + 1);
    handle_event(room, network_deathmatch::InputArrived{human, packet});
    tick(room);
    lines += static_cast<std::uint32_t>(room.hunt.feed.size());
    for (const auto& l : room.hunt.feed) {
      if (std::holds_alternative<simulation::hunt::line::HunterKilledMonster>(l)) ++monster_kills;
    }
    for (std::size_t s = 0; s < room.bots.size(); ++s) {
      if (room.bots[s] && room.bots[s]->target.kind == hunter_ai::TargetKind::Monster) ++aiming_at_monsters;
    }
    ASSERT_EQ(room.hunt.dm.player_count(), 8u);
    ASSERT_LE(room.hunt.trophies.size(), simulation::hunt::MAX_TROPHIES);
    for (const auto& m : room.hunt.monsters) {
      ASSERT_GE(m.body.yaw, -std::numbers::pi_v<float>);
      ASSERT_LT(m.body.yaw, std::numbers::pi_v<float>);
    }
    for (const auto& e : room.hunt_feed) ASSERT_GE(e.tick + FEED_TICKS, room.hunt.dm.tick);
    if (room.hunt.dm.tick % 3 == 0) {
      // States are built on each third tick and the board is added on each 48th, which is a third
      // tick as well, so the size limit is tried with the board too.
      const std::string text = recipient_state(room, human, room.hunt.dm.tick % 48 == 0);
      ASSERT_LE(text.size(), 16383u);
      ASSERT_NE(text.find("\"me\""), std::string::npos);
    }
  }
  EXPECT_GT(lines, 0u);
  // The house hunters take on the monsters (the run is deterministic: no threads, no clock).
  EXPECT_GT(aiming_at_monsters, 0u);
  EXPECT_GT(monster_kills, 0u);
}

// Two rooms fed the same human inputs play the same hunt tick for tick: the house hunters' choices are
// functions of the hunt alone.
TEST(HuntRoomWhole, HouseHuntersRepeatTickForTick) {
  auto run = [](std::size_t ticks) {
    HuntRoom room = make_room(7, false);
    const std::size_t human = seat_human(room, "scripted");
    std::vector<std::uint64_t> hashes;
    for (std::size_t i = 0; i < ticks; ++i) {
      network::InputPacket packet;
      packet.seq = i + 1;
      packet.movement = {0.0f, 1.0f};
      packet.look = {0.002f * static_cast<float>(i), 0.0f};
      // This grows by one every 200 ticks: 0 for i = 199, 1 for i = 200.
      packet.fire = i / 200;
      handle_event(room, network_deathmatch::InputArrived{human, packet});
      tick(room);
      // One hash for each tick lets a difference be reported at the tick where it first shows, not
      // only at the end.
      hashes.push_back(simulation::hunt::state_hash(room.hunt));
    }
    return hashes;
  };
  const auto first = run(144 * 45);
  const auto second = run(144 * 45);
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "tick " << i;
}

}  // namespace
}  // namespace hunt_room
