/*
 * Runs a deathmatch room inside the test process: the tests build a room, feed it events, step it
 * and inspect its fields, with no client connected. Humans enter by taking a seat first and then
 * sending the Joined event that names it. The snapshot tests go through snapshot_parts, then
 * viewer_state, which assembles one viewer's text within a byte budget, and often back through
 * decode. The parts hold what the room held when they were built, so a later change to the room
 * needs fresh parts. What a viewer may see also depends on the room's seen table and on the
 * current tick.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <limits>

#include "proto/network_deathmatch/room_wire.h"
#include "proto/wire/value.h"
#include "server/deathmatch_room/room.h"

namespace deathmatch_room {
namespace {

using simulation::Fighter;
using simulation::MatchPhase;

// The target counts seats, not extra bots: a human who joins afterwards takes a bot's place and
// the player count stays at the target.
DeathmatchRoom room_with_bots(std::size_t target) {
  DeathmatchRoom room = make_room(MapId::GrandCourtyard, target);
  fill_with_bots(room);
  return room;
}

// Seats a human as the pump would: a seat from the joiner, then the Joined event.
std::size_t join_human(DeathmatchRoom& room, const std::string& name) {
  // The seat has to be taken before the event is handled, because Joined carries the seat number
  // and does not choose one.
  const auto seat = seat_joiner(room);
  EXPECT_TRUE(seat.has_value());
  handle_event(room, network_deathmatch::Joined{name, *seat, OutfitId::Vanguard});
  return *seat;
}

// Reads the text in two stages, first into a generic document and then into the room record, so a
// failure shows whether the syntax or the fields were at fault. Only the first 200 characters are
// printed, since a crowded state runs to thousands.
network_deathmatch::RoomState decode(const std::string& text) {
  auto document = wire::parse_text(text);
  EXPECT_TRUE(document.has_value()) << text.substr(0, 200);
  auto state = network_deathmatch::read_room_state(*document);
  EXPECT_TRUE(state.has_value()) << state.error();
  return *state;
}

// ----- seats -----

TEST(DeathmatchSeats, BotsFillToTheTargetAndAHumanPushesOutTheHighest) {
  // Sixteen bots hold seats 0 to 15, so the first human displaces the bot in 15 and the second the
  // one in 14.
  DeathmatchRoom room = room_with_bots(16);
  ASSERT_EQ(room.sim.player_count(), 16u);
  EXPECT_EQ(room.names[3], "BOT 03");
  EXPECT_EQ(room.names[12], "BOT 12");
  EXPECT_EQ(join_human(room, "ANNA"), 15u);
  EXPECT_EQ(room.sim.player_count(), 16u);
  EXPECT_EQ(room.names[15], "ANNA");
  EXPECT_FALSE(room.bots[15].has_value());

  // An empty name is replaced by PLAYER and the seat number.
  const std::size_t unnamed = join_human(room, "");
  EXPECT_EQ(unnamed, 14u);
  EXPECT_EQ(room.names[14], "PLAYER 14");
}

TEST(DeathmatchSeats, TargetZeroSeatsHumansWithoutBotsAndDoesNotReplaceThem) {
  // With no bots to displace, seats are handed out from the bottom, 0 and then 1. After seat 0
  // leaves, no bot moves in: the count drops to 1 and the name is blanked.
  DeathmatchRoom room = room_with_bots(0);
  EXPECT_EQ(room.sim.player_count(), 0u);
  EXPECT_EQ(join_human(room, "A"), 0u);
  EXPECT_EQ(join_human(room, "B"), 1u);
  handle_event(room, network_deathmatch::Left{0});
  EXPECT_EQ(room.sim.player_count(), 1u);
  EXPECT_TRUE(room.names[0].empty());
}

TEST(DeathmatchSeats, ThirtyTwoHumansFillTheRoom) {
  DeathmatchRoom room = room_with_bots(32);
  // Each join swaps one bot for one human, so after 31 joins the room still counts 32 players, one
  // of them a bot. Once that bot is gone too, a joiner gets no seat.
  for (int i = 0; i < 31; ++i) join_human(room, "H");
  EXPECT_EQ(room.sim.player_count(), 32u);
  EXPECT_EQ(std::ranges::count_if(room.bots, [](const auto& b) { return b.has_value(); }), 1);
  join_human(room, "LAST");  // frees the remaining bot
  EXPECT_EQ(seat_joiner(room), std::nullopt);
}

TEST(DeathmatchSeats, ALeavingHumanLeavesNoTracesAndABotTakesTheSeat) {
  DeathmatchRoom room = room_with_bots(4);
  const std::size_t human = join_human(room, "GONE");
  // The human holds seat 3, the highest of four. The first entry names that seat as killer and
  // must vanish; the second involves only seats 1 and 0 and must survive.
  room.feed.push_back(FeedEntry{5, static_cast<std::uint8_t>(human), 0, false, false});
  room.feed.push_back(FeedEntry{6, 1, 0, false, false});
  // Two bots are made to refer to the leaver, one through its decision and one through its
  // remembered attacker. Both references must be dropped, or they would point at the bot that
  // takes over the seat.
  room.bots[0]->decision = deathmatch_play::DmBotDecision{1, human};
  room.bots[1]->attacker_known = true;
  room.bots[1]->attacker = human;
  handle_event(room, network_deathmatch::Left{human});
  ASSERT_EQ(room.feed.size(), 1u);
  EXPECT_EQ(room.feed[0].killer, 1);
  EXPECT_EQ(room.bots[0]->decision->kind, 0);
  EXPECT_TRUE(room.bots[0]->replan);
  EXPECT_FALSE(room.bots[1]->attacker_known);
  EXPECT_TRUE(room.bots[human].has_value());
  // Joining the digit to "BOT 0" works because the seat is below 10; here it gives BOT 03.
  EXPECT_EQ(room.names[human], "BOT 0" + std::to_string(human));
  EXPECT_TRUE(room.board_dirty);
}

// The named set has eight entries, so seat 8 starts again at the first name with the suffix 2.
// Seat 31 is 3 * 8 + 7, the last name on its fourth round, hence the 4.
TEST(DeathmatchSeats, BotNamesFollowTheController) {
  EXPECT_EQ(bot_name(3, false), "BOT 03");
  EXPECT_EQ(bot_name(0, true), "DASK CANOPY");
  EXPECT_EQ(bot_name(1, true), "DASK FREIGHT");
  EXPECT_EQ(bot_name(7, true), "DASK WRAITH");
  EXPECT_EQ(bot_name(8, true), "DASK CANOPY 2");
  EXPECT_EQ(bot_name(31, true), "DASK WRAITH 4");
}

TEST(DeathmatchSocket, TheSendBufferHoldsAFullRoomsBurstOrTheRoomSaysSo) {
  auto socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  const std::optional<std::string> warning = widen_send_buffer(socket);
  int granted = 0;
  socklen_t length = sizeof granted;
  ::getsockopt(socket.fd(), SOL_SOCKET, SO_SNDBUF, &granted, &length);
  // Linux reports twice the size that was set, to cover its own bookkeeping, so half of the figure
  // is compared. The host's limits decide which branch runs; the test passes when the warning
  // agrees with what was granted.
  if (granted / 2 >= SEND_BUFFER_BYTES) {
    EXPECT_FALSE(warning.has_value());
  } else {
    ASSERT_TRUE(warning.has_value());
    EXPECT_NE(warning->find(std::to_string(granted / 2 / 1024) + " KiB, not the 1024 KiB asked for"), std::string::npos);
  }
}

TEST(DeathmatchSeats, TheBotTargetReadsLikeTheCommandLine) {
  using Args = std::vector<std::string>;
  // A number above the seat count is cut to 32, while a missing, negative or unreadable value
  // falls back to 16. The last value is ten times 2^64: it does not fit the integer type, so it
  // gets the default and not the cap.
  EXPECT_EQ(target_from_arguments(Args{"vantor"}), 16u);
  EXPECT_EQ(target_from_arguments(Args{"--bots", "0"}), 0u);
  EXPECT_EQ(target_from_arguments(Args{"--bots", "+7"}), 7u);
  EXPECT_EQ(target_from_arguments(Args{"--bots", "99"}), 32u);
  EXPECT_EQ(target_from_arguments(Args{"--bots", "-1"}), 16u);
  EXPECT_EQ(target_from_arguments(Args{"--bots"}), 16u);
  EXPECT_EQ(target_from_arguments(Args{"--bots", "184467440737095516160"}), 16u);
}

// ----- the tick -----

TEST(DeathmatchTick, AfterTheMatchOverPauseEveryoneRespawnsAndTheBoardIsDue) {
  DeathmatchRoom room = room_with_bots(4);
  room.sim.phase = MatchPhase::MatchOver;
  room.feed.push_back(FeedEntry{1, 0, 1, false, false});
  room.board_dirty = false;
  // The two loops bracket the end of the pause: after pause - 2 ticks the match must still be
  // over, and after pause + 2 it must have restarted. The margin absorbs rounding in the division
  // and in the summed time steps.
  const int pause = static_cast<int>(RESTART_SECONDS / STEP_DT);
  for (int i = 0; i < pause - 2; ++i) tick(room);
  EXPECT_EQ(room.sim.phase, MatchPhase::MatchOver);
  for (int i = 0; i < 4; ++i) tick(room);
  EXPECT_EQ(room.sim.phase, MatchPhase::Warmup);
  EXPECT_TRUE(room.feed.empty());
  EXPECT_EQ(room.sim.player_count(), 4u);
}

TEST(DeathmatchTick, TheRewindWindow) {
  struct Case {
    std::uint64_t view, echo;
    std::optional<float> delay;
    std::optional<std::uint64_t> judged_at;  // none: the present
  };
  // At tick 100: 36 ticks back at most, 16 with a delay figure of 10; the echo keeps a view within 24.
  for (const Case& c : {Case{50, 0, std::nullopt, 64}, Case{90, 0, std::nullopt, 90}, Case{50, 0, 10.0f, 84},
                        Case{0, 0, std::nullopt, std::nullopt}, Case{100, 0, std::nullopt, std::nullopt},
                        Case{50, 95, std::nullopt, 71}}) {
    // View 50 is raised to 64, which is 100 - 36, or to 84 with the delay figure. An echo of 95
    // sets a tighter floor, 95 - 24 = 71. A view of 0 or of the current tick means no rewind.
    HumanLink link;
    link.view_tick = c.view;
    link.echo = c.echo;
    link.stats.display_delay = c.delay;
    EXPECT_EQ(rewind_tick(link, 100), c.judged_at) << c.view;
  }
}

// Both runs aim at the spot the target has just left, and only the view tick differs. Rewound, the
// shot finds the old pose and kills; otherwise it meets the present pose, three units aside, and
// misses.
TEST(DeathmatchTick, AShotIsJudgedAgainstThePosesTheShooterSaw) {
  for (const bool rewound : {true, false}) {
    DeathmatchRoom room = make_room(MapId::GrandCourtyard, 0);
    room.sim.phase = MatchPhase::Active;
    room.sim.countdown = 600.0f;
    room.arena = world::Arena{};
    room.arena.hx = room.arena.hz = 300.0f;
    room.sim.tick = 10;
    const std::size_t shooter = join_human(room, "SHOOTER");
    const std::size_t target = join_human(room, "TARGET");
    const glm::vec3 seen_at{0.0f, 0.0f, -20.0f};
    // Applied before each tick, so movement during the step cannot carry either fighter away, and
    // spawn protection cannot spare the target.
    auto place = [&](glm::vec3 at) {
      room.sim.player(shooter).fighter.feet = glm::vec3(0.0f);
      room.sim.player(shooter).fighter.scope = 1;
      room.sim.player(target).fighter.feet = at;
      for (const std::size_t s : {shooter, target}) room.sim.player(s).spawn_protection = 0.0f;
    };
    // Fills the pose history with the target at seen_at, so a view ten ticks back falls well
    // inside that stretch.
    for (int i = 0; i < 50; ++i) {
      place(seen_at);
      tick(room);
    }
    place(glm::vec3(3.0f, 0.0f, -20.0f));  // it has since stepped aside
    const glm::vec3 d = seen_at + glm::vec3(0.0f, 1.2f, 0.0f) - simulation::eye_point(room.sim.player(shooter).fighter);
    network::InputPacket packet;
    packet.seq = 1;
    packet.fire = 1;
    // Yaw 0 looks down negative z, which is why both components are negated before atan2; pitch
    // comes from the height share of the normalized direction.
    packet.look = {std::atan2(-d.x, -d.z), std::asin(d.y / glm::length(d))};
    // A view tick ahead of the room cannot be rewound to, so that run is judged in the present.
    packet.view_tick = rewound ? room.sim.tick - 10 : room.sim.tick + 5;
    // The event only delivers the input; the tick that follows fires the shot.
    handle_event(room, network_deathmatch::InputArrived{shooter, packet});
    tick(room);
    EXPECT_EQ(room.sim.player(target).fighter.health, rewound ? 0 : 100) << rewound;
  }
}

// ----- snapshots -----

TEST(DeathmatchSnapshots, TheBoardGoesOutOnMultiplesOf48AndAtOnceAfterAChange) {
  DeathmatchRoom room = room_with_bots(4);
  const std::size_t viewer = join_human(room, "VIEW");
  std::vector<std::uint64_t> board_ticks;
  room.board_dirty = false;
  room.sim.tick = 0;
  for (int i = 0; i < 100; ++i) {
    room.sim.tick += 1;
    if (room.sim.tick % SNAPSHOT_EVERY != 0) continue;
    const bool due = room.board_dirty || room.sim.tick % BOARD_EVERY == 0;
    SnapshotParts parts = snapshot_parts(room);
    const auto state = decode(viewer_state(room, viewer, parts, due, 16000));
    if (state.dm.board) board_ticks.push_back(room.sim.tick);
    // Cleared after the snapshot is written and before the frag is marked below. The flag raised
    // at tick 60 therefore misses that tick's snapshot and brings the board at 63, the next one
    // three ticks later.
    if (due) room.board_dirty = false;
    if (room.sim.tick == 60) room.board_dirty = true;  // a frag
  }
  EXPECT_EQ(board_ticks, (std::vector<std::uint64_t>{48, 63, 96}));
}

TEST(DeathmatchSnapshots, AViewerSeesItselfItsKillerAndRunnersBehindWalls) {
  DeathmatchRoom room = room_with_bots(3);
  const std::size_t viewer = join_human(room, "VIEW");
  room.sim.tick = 1;  // the staggered body check stays off for these pairs
  std::vector<Seen> row;
  Fighter me = room.sim.player(viewer).fighter;
  auto mask = sight_mask(viewer, room.sim, row, me, room.sight_arena);
  EXPECT_EQ(mask[viewer], 1);

  // A wall between the viewer and a runner 10 m away.
  world::Arena walled;
  walled.hx = walled.hz = 100.0f;
  // The wall spans z from -6 to -4, across the line from the viewer at the origin to the runner at
  // z = -10, so sight alone cannot reveal the runner.
  walled.boxes.push_back(world::ColliderBox{{-20, 0, -6}, {20, 5, -4}, false});
  me.feet = glm::vec3(0.0f);
  Fighter& runner = room.sim.player(0).fighter;
  struct Case {
    float speed;
    bool crouched, grounded;
    std::uint8_t scope;
    bool seen;
  };
  // Standing on the ground, a runner shows through the wall at 3.9 but not at 3.8. Crouching or
  // being airborne hides even 5.0, and with scope 1 half the speed, 1.95, is enough.
  for (const Case& c : {Case{3.9f, false, true, 0, true}, Case{3.8f, false, true, 0, false}, Case{5.0f, true, true, 0, false},
                        Case{5.0f, false, false, 0, false}, Case{1.95f, false, true, 1, true}}) {
    runner.feet = glm::vec3(0.0f, 0.0f, -10.0f);
    runner.velocity = glm::vec3(c.speed, 0.0f, 0.0f);
    runner.crouched = c.crouched;
    runner.grounded = c.grounded;
    runner.scope = c.scope;
    room.sim.player(1).fighter.feet = glm::vec3(50.0f, 0.0f, -50.0f);
    // An empty memory for each case, so that a runner revealed in one case is not still remembered
    // in the next.
    std::vector<Seen> fresh;
    // Steps to the next snapshot and on past one whose body check covers this pair. With the
    // viewer in seat 2, tick 13 gives (2 + 0 + 4) % 6 == 0, so the fourth case runs at tick 16.
    room.sim.tick += 3;
    while ((viewer + room.sim.tick / SNAPSHOT_EVERY) % 6 == 0) room.sim.tick += 3;
    mask = sight_mask(viewer, room.sim, fresh, me, walled);
    EXPECT_EQ(mask[0], c.seen ? 1 : 0) << c.speed << " crouched " << c.crouched << " scope " << int(c.scope);
  }

  // Seen once, kept for 44 ticks (on snapshots whose staggered body check skips the pair).
  auto body_check = [&](std::uint64_t t) { return (viewer + 0 + t / SNAPSHOT_EVERY) % 6 == 0; };
  std::uint64_t seen_at = room.sim.tick;
  while (body_check(seen_at + 43) || body_check(seen_at + 44)) ++seen_at;
  std::vector<Seen> memory(room.sim.players.size());
  memory[0] = Seen{true, seen_at};
  // Standing still, the runner gives no new reason to be seen, so only the memory entry can keep
  // it in the mask.
  runner.velocity = glm::vec3(0.0f);
  room.sim.tick = seen_at + 43;
  // Being remembered must not renew the entry: both calls share one memory, and if this one
  // restamped it, the runner would still show one tick later.
  EXPECT_EQ(sight_mask(viewer, room.sim, memory, me, walled)[0], 1);
  room.sim.tick = seen_at + 44;
  EXPECT_EQ(sight_mask(viewer, room.sim, memory, me, walled)[0], 0);
}

// A room at its most crowded: 32 seats, every value at its widest, a full feed, marks and knives.
struct Crowd {
  DeathmatchRoom room = room_with_bots(32);
  std::size_t viewer = 0;

  Crowd() {
    viewer = join_human(room, "VVVVVVVVVVVVVVVV");
    // Near the top of the range, so the tick is written with its full 20 digits.
    room.sim.tick = std::numeric_limits<std::uint64_t>::max() - 2;
    room.sim.countdown = -1e30f;
    room.sim.elapsed = -1e30f;
    for (std::size_t slot = 0; slot < room.sim.players.size(); ++slot) {
      auto& p = room.sim.player(slot);
      Fighter& f = p.fighter;
      f.shots = f.hits_taken = f.knives_thrown = f.knife_hits_taken = f.blast_hits_taken =
          std::numeric_limits<std::uint64_t>::max();
      // At this magnitude adding the slot number does not change the float, so the seats share one
      // position until the viewer is moved to the origin below.
      f.feet = glm::vec3(-1e30f + static_cast<float>(slot));
      f.velocity = glm::vec3(-1e30f);
      f.yaw = f.pitch = f.bolt_timer = f.reload_timer = f.scope_settle = f.recoil = f.stride = f.sway = f.swap_timer =
          f.throw_cooldown = -1e30f;
      f.last_shot_from = f.last_shot_to = glm::vec3(-1e30f);
      f.health = 65535;
      f.reserve = 65535;
      f.magazine = 255;
      f.scope = f.scope_after_bolt = 255;
      f.crouched = f.grounded = f.last_hit_head = f.knife_out = f.netted = true;
      p.respawn_timer = p.spawn_protection = -1e30f;
      // Pairs the seats from both ends: the viewer, in seat 31, has seat 0 as its killer.
      p.killed_by = 31 - slot;
      p.kills = p.deaths = p.shots_fired = p.hits = p.headshots = p.streak = p.best_streak = 65535;
      p.last_kill_tick = std::numeric_limits<std::uint64_t>::max();
      room.names[slot] = "WWWWWWWWWWWWWWWW";
      for (int k = 0; k < 3; ++k) {
        room.sim.knives.push_back(simulation::Knife{std::numeric_limits<std::uint64_t>::max(),
                                                    std::numeric_limits<std::uint64_t>::max(), glm::vec3(-1e30f),
                                                    glm::vec3(-1e30f), -1e30f});
      }
    }
    room.sim.player(viewer).fighter.health = 0;  // a dead viewer keeps its killer
    room.sim.player(viewer).fighter.feet = glm::vec3(0.0f);
    for (std::uint8_t i = 0; i < 32; ++i) {
      room.feed.push_back(FeedEntry{std::numeric_limits<std::uint64_t>::max(), 31, i, true, true});
    }
    for (std::uint64_t i = 0; i < 8; ++i) {
      room.sim.knife_marks.push_back(simulation::KnifeMark{std::numeric_limits<std::uint64_t>::max(),
                                                           std::numeric_limits<std::uint64_t>::max(), glm::vec3(-1e30f),
                                                           glm::vec3(-1.0f)});
    }
    room.links[viewer]->buffer.last.seq = std::numeric_limits<std::uint64_t>::max();
    // Everyone was seen this tick.
    room.seen.assign(room.sim.players.size(), std::vector<Seen>(room.sim.players.size(), Seen{true, room.sim.tick}));
  }
  // Depends on the current tick as well as on the 32-character token, so ask again after the tick
  // has moved.
  std::size_t budget() const { return state_budget("0123456789abcdef0123456789abcdef", room.sim.tick); }
};

// viewer_state assembles its text from prepared parts, while write_room_state writes a whole
// record. Decoding the one and rewriting it with the other must give the same bytes, so a change
// of field order or number format in one needs the same change in the other.
TEST(DeathmatchSnapshots, AssemblyEqualsTheRecordWriterByteForByte) {
  DeathmatchRoom room = room_with_bots(8);
  const std::size_t viewer = join_human(room, "EQUAL");
  room.sim.knife_marks.push_back(simulation::KnifeMark{3, 4, {1.5f, 2.25f, -3.125f}, {0.0f, 0.6f, -0.8f}});
  room.sim.knives.push_back(simulation::Knife{viewer, 9, {0.5f, 1.0f, 2.0f}, {1.0f, -2.0f, 3.0f}, 0.25f});
  room.feed.push_back(FeedEntry{77, 2, 3, true, false});
  // Marks each pair as just seen, so walls hide nobody and all eight seats reach the text.
  room.seen.assign(room.sim.players.size(), std::vector<Seen>(room.sim.players.size(), Seen{true, room.sim.tick}));
  SnapshotParts parts = snapshot_parts(room);
  const std::string text = viewer_state(room, viewer, parts, true, 16000);
  const auto state = decode(text);
  EXPECT_EQ(network_deathmatch::write_room_state(state), text);
  EXPECT_EQ(state.dm.seats.size(), 8u);
  ASSERT_TRUE(state.dm.board.has_value());
  EXPECT_EQ(state.dm.board->size(), 8u);
  EXPECT_EQ(state.dm.knives.size(), 1u);
  EXPECT_EQ(state.dm.knife_marks.size(), 1u);
  EXPECT_EQ(state.dm.feed.size(), 1u);
}

TEST(DeathmatchSnapshots, TheWorstCaseKeptPartsAndBoardFit) {
  Crowd crowd;
  // Only the kept parts are visible (the own seat and the killer, at their widest), with the board due:
  // the others stand far off and the viewer is shut in a box.
  const std::size_t killer = *crowd.room.sim.player(crowd.viewer).killed_by;
  for (std::size_t slot = 0; slot < crowd.room.sim.players.size(); ++slot) {
    if (slot == crowd.viewer || slot == killer) continue;
    crowd.room.sim.player(slot).fighter.feet = glm::vec3(500.0f + 10.0f * static_cast<float>(slot), 0.0f, 500.0f);
    // Without this their speed would reveal them through the walls, as running does.
    crowd.room.sim.player(slot).fighter.velocity = glm::vec3(0.0f);
  }
  world::Arena shut;
  shut.hx = shut.hz = 1000.0f;
  // Floor, ceiling and four walls, leaving a hollow from -2 to 2 in x and z and from 0 to 3 in y
  // around the viewer at the origin.
  shut.boxes = {world::ColliderBox{{-3, -1, -3}, {3, 0, 3}}, world::ColliderBox{{-3, 3, -3}, {3, 4, 3}},
                world::ColliderBox{{-3, 0, -3}, {-2, 3, 3}}, world::ColliderBox{{2, 0, -3}, {3, 3, 3}},
                world::ColliderBox{{-3, 0, -3}, {3, 3, -2}}, world::ColliderBox{{-3, 0, 2}, {3, 3, 3}}};
  crowd.room.sight_arena = shut;
  // Blank entries replace the ones Crowd stamped as seen this tick, which would otherwise keep the
  // far seats visible.
  crowd.room.seen.assign(crowd.room.sim.players.size(), std::vector<Seen>(crowd.room.sim.players.size()));
  SnapshotParts parts = snapshot_parts(crowd.room);
  crowd.room.sim.knives.clear();
  // The parts were built while the knives still existed, so clearing the simulation alone would
  // leave them in the text.
  parts.knives.clear();
  const std::string text = viewer_state(crowd.room, crowd.viewer, parts, true, crowd.budget());
  EXPECT_LE(text.size(), crowd.budget());
  const auto state = decode(text);
  EXPECT_EQ(network_deathmatch::write_room_state(state), text);
  ASSERT_TRUE(state.dm.board.has_value());
  EXPECT_EQ(state.dm.board->size(), 32u);
  EXPECT_EQ(state.dm.feed.size(), 32u);
  EXPECT_EQ(state.dm.knife_marks.size(), 8u);
  EXPECT_TRUE(std::ranges::any_of(state.dm.seats, [&](const auto& s) { return s.seat == crowd.viewer; }));
  EXPECT_TRUE(std::ranges::any_of(state.dm.seats, [&](const auto& s) { return s.seat == killer; }));
}

TEST(DeathmatchSnapshots, EveryBudgetAboveTheKeptPartsIsKeptToTheByte) {
  Crowd crowd;
  SnapshotParts parts = snapshot_parts(crowd.room);
  // A budget of 0 sheds whatever can be shed, so the size that remains is the smallest budget that
  // can be honoured and the start of the sweep.
  const std::size_t kept = viewer_state(crowd.room, crowd.viewer, parts, true, 0).size();
  for (std::size_t budget = kept; budget < 16383; budget += 211) {
    // A call that leaves the board out records the debt on the link; resetting it gives each
    // budget the same starting state.
    crowd.room.links[crowd.viewer]->board_owed_since.reset();
    EXPECT_LE(viewer_state(crowd.room, crowd.viewer, parts, true, budget).size(), budget);
  }
}

TEST(DeathmatchSnapshots, ACrowdedViewShedsKnivesThenTheBoardThenFarSeats) {
  Crowd crowd;
  SnapshotParts parts = snapshot_parts(crowd.room);
  const std::size_t killer = *crowd.room.sim.player(crowd.viewer).killed_by;
  std::string text = viewer_state(crowd.room, crowd.viewer, parts, true, crowd.budget());
  EXPECT_LE(text.size(), crowd.budget());
  auto state = decode(text);
  EXPECT_TRUE(state.dm.knives.empty());
  EXPECT_FALSE(state.dm.board.has_value());
  EXPECT_EQ(state.dm.feed.size(), 32u);
  EXPECT_EQ(state.dm.knife_marks.size(), 8u);
  EXPECT_LT(state.dm.seats.size(), 32u);
  // Captures state by reference, so after the second decode the same lambda looks at the new
  // seats.
  auto has = [&](std::size_t seat) {
    return std::ranges::any_of(state.dm.seats, [&](const auto& s) { return s.seat == seat; });
  };
  EXPECT_TRUE(has(crowd.viewer));
  EXPECT_TRUE(has(killer));
  EXPECT_TRUE(has(0));  // the nearest seats stay
  ASSERT_TRUE(crowd.room.links[crowd.viewer]->board_owed_since.has_value());

  // Owed for 48 ticks, the board outranks the seats.
  crowd.room.sim.tick += BOARD_EVERY;
  // Sightings last 44 ticks, so after 48 they are stamped afresh to keep the view crowded.
  crowd.room.seen.assign(crowd.room.sim.players.size(),
                         std::vector<Seen>(crowd.room.sim.players.size(), Seen{true, crowd.room.sim.tick}));
  parts = snapshot_parts(crowd.room);
  // The board is not flagged as due in this call, so only the debt on the link can bring it in;
  // sending it clears that debt.
  text = viewer_state(crowd.room, crowd.viewer, parts, false, crowd.budget());
  EXPECT_LE(text.size(), crowd.budget());
  state = decode(text);
  ASSERT_TRUE(state.dm.board.has_value());
  EXPECT_EQ(state.dm.board->size(), 32u);
  EXPECT_TRUE(has(crowd.viewer));
  EXPECT_TRUE(has(killer));
  EXPECT_FALSE(crowd.room.links[crowd.viewer]->board_owed_since.has_value());
}

}  // namespace
}  // namespace deathmatch_room
