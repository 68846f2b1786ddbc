/*
 * Checks the bot-against-bot show match that a room plays while no player is seated: first the
 * pure decisions (switch value, watched-only value, display names), then whole rooms stepped by
 * hand. Settings reach a room through environment variables, so each environment object is built
 * before the room opens. Room tests then alter the loop's phase, scores and peers directly and
 * step it, reading the effects from the loop, the captured log and the requests the fake registry
 * received.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "net/registry/fake_registry.h"
#include "server/dedicated_server/exhibition.h"
#include "server/dedicated_server/ladder_room.h"
#include "server/dedicated_server/room_loop.h"
#include "server/room_log/room_log.h"

namespace {

using namespace std::chrono_literals;
using dedicated_server::RoomPlacement;
using simulation::MatchPhase;

// Going by the table, the plain value works just for pyramid 0, floor 5, while the ":force" form
// is refused there and works for the two placements on floor 0. Surrounding spaces are dropped and
// a blank value counts as unset, but letter case matters: "DASK-VS-PIRL" is reported as not
// recognised.
TEST(Exhibition, SwitchByValueAndRoom) {
  const RoomPlacement razevozud{0, 5, 1};
  const RoomPlacement duel_floor_4{0, 4, 1};
  const RoomPlacement payload_top{1, 5, 1};
  const RoomPlacement off_ladder{3, 0, 0};
  const RoomPlacement four_seat{5, 0, 0};
  const std::string ignored = "Razevozud exhibition: dask-vs-pirl:force is ignored on ladder ports";
  const std::string unknown = "Razevozud exhibition: EXHIBITION value not recognised; off";
  struct Case {
    std::optional<std::string_view> value;
    RoomPlacement placement;
    bool on;
    std::string line;
  };
  const Case cases[] = {
      {std::nullopt, razevozud, false, ""},         {"dask-vs-pirl", razevozud, true, ""},
      {" dask-vs-pirl ", razevozud, true, ""},      {"dask-vs-pirl", duel_floor_4, false, ""},
      {"dask-vs-pirl", payload_top, false, ""},     {"dask-vs-pirl", off_ladder, false, ""},
      {"dask-vs-pirl:force", razevozud, false, ignored}, {"dask-vs-pirl:force", off_ladder, true, ""},
      {"dask-vs-pirl:force", four_seat, true, ""},  {"   ", razevozud, false, ""},
      {"DASK-VS-PIRL", razevozud, false, unknown},
  };
  for (const Case& c : cases) {
    const auto decided = dedicated_server::exhibition_switch(c.value, c.placement);
    EXPECT_EQ(decided.on, c.on) << c.value.value_or("<unset>");
    // A decision without a log line compares as empty text, so "" in the table means that nothing
    // is to be logged.
    EXPECT_EQ(decided.line.value_or(""), c.line) << c.value.value_or("<unset>");
  }
  // Unlike the switch, this value ignores letter case. Leaving it unset means the same as "yes":
  // play while somebody watches.
  EXPECT_FALSE(dedicated_server::exhibition_watched_only(" OFF "));
  EXPECT_FALSE(dedicated_server::exhibition_watched_only("False"));
  EXPECT_FALSE(dedicated_server::exhibition_watched_only("0"));
  EXPECT_TRUE(dedicated_server::exhibition_watched_only("yes"));
  EXPECT_TRUE(dedicated_server::exhibition_watched_only("1"));
  EXPECT_TRUE(dedicated_server::exhibition_watched_only(std::nullopt));
}

TEST(Exhibition, BotNamesShowTheScriptedFallback) {
  dedicated_server::BotBrokers with_broker;
  // The broker just has to exist here: the name depends on how long ago it last answered, and the
  // test sets that moment by hand.
  with_broker.brain = dask::Broker::spawn("http://127.0.0.1:9/decide", "secret");
  ASSERT_TRUE(with_broker.brain);
  auto exhibition = dedicated_server::start_exhibition(std::move(with_broker), {}, true);
  EXPECT_EQ(exhibition.bots[0].commander.name, "Dask");
  EXPECT_EQ(exhibition.bots[1].commander.name, "Pirl");
  const network::Instant start = network::monotonic_now();
  // Instants are computed from one start, so the ten-second limit can be tested on both sides
  // without sleeping.
  auto at = [&](double seconds) { return network::add_seconds(start, seconds); };
  const auto& dask = exhibition.bots[0];
  EXPECT_EQ(dedicated_server::bot_display_name(dask, start, at(9.9)), "DaskBot");  // never answered: from the start
  EXPECT_EQ(dedicated_server::bot_display_name(dask, start, at(10.0)), "DaskBot-SCRIPTED");
  // An answer moves the reference: 20.0 + 10 puts the change of name at 30.0, so 29.9 still shows
  // the plain name.
  exhibition.bots[0].engaged_at = at(20.0);
  EXPECT_EQ(dedicated_server::bot_display_name(dask, start, at(29.9)), "DaskBot");
  EXPECT_EQ(dedicated_server::bot_display_name(dask, start, at(30.0)), "DaskBot-SCRIPTED");
  // The later of the two moments counts. Measured from engaged_at (20) the bot would be scripted
  // at 30, but the start at 40 wins, and a negative age is not a time-out.
  EXPECT_EQ(dedicated_server::bot_display_name(dask, at(40.0), at(30.0)), "DaskBot");  // a reference ahead of now
  // Without a broker a bot is always scripted.
  EXPECT_EQ(dedicated_server::bot_display_name(exhibition.bots[1], start, start), "PirlBot-SCRIPTED");
}

// Puts the room settings into the process environment and clears them again, so that a later test
// does not open its room with this test's registry port. Turning EXHIBITION_WATCHED off lets the
// match run in an empty room.
struct ExhibitionEnv {
  explicit ExhibitionEnv(std::uint16_t registry_port) {
    ::setenv("EXHIBITION", "dask-vs-pirl", 1);
    ::setenv("EXHIBITION_WATCHED", "off", 1);
    ::setenv("REGISTRY_URL", ("http://127.0.0.1:" + std::to_string(registry_port) + "/").c_str(), 1);
    ::setenv("REGISTRY_KEY", "test-key", 1);
  }
  ~ExhibitionEnv() {
    for (const char* name : {"EXHIBITION", "EXHIBITION_WATCHED", "REGISTRY_URL", "REGISTRY_KEY"}) ::unsetenv(name);
  }
};

// Opens a room at the one placement in the switch table that accepts the plain value. Port 0 lets
// the system choose a free port, so test runs do not collide.
dedicated_server::RoomLoop razevozud(MapId map = MapId::Courtyard) {
  dedicated_server::ServerPlan plan;
  plan.socket_address = "127.0.0.1:0";
  plan.placement = {0, 5, 1};
  plan.map = map;
  return dedicated_server::open_room(plan);
}

TEST(Exhibition, PlaysReportsRestartsAndGivesWayToAPlayer) {
  // One reply for each expected request: two name claims, then the match report.
  FakeRegistry fake({{FakeRegistry::reply(200, "{}")}, {FakeRegistry::reply(200, "{}")}, {FakeRegistry::reply(200, "{}")}});
  const ExhibitionEnv env(fake.port);
  // Capturing begins before the room opens, because the start-up line is among the texts checked
  // at the end.
  testing::internal::CaptureStdout();
  dedicated_server::RoomLoop loop = razevozud();
  for (int i = 0; i < 20; ++i) dedicated_server::step(loop);
  EXPECT_TRUE(loop.exhibition.running);
  ASSERT_TRUE(loop.room.roster_override);
  // No broker is configured, so the suffix is there from the first steps. The registry requests
  // below still carry the plain names.
  EXPECT_EQ(loop.room.roster_override->names[0], "DaskBot-SCRIPTED");
  EXPECT_EQ(loop.room.roster_override->outfits[1], 3);

  // The match ends 1-3: one result line, one report after both names are claimed.
  loop.sim.phase = MatchPhase::MatchOver;
  loop.sim.scores = {1, 3};
  dedicated_server::step(loop);
  dedicated_server::step(loop);
  const auto requests = fake.taken(3, 10s);
  // Stops the test here if a request is missing, as the lines below index all three.
  ASSERT_EQ(requests.size(), 3u);
  // Searching backwards from position 0 can match just at the start, so this tests a prefix.
  EXPECT_EQ(requests[0].rfind("POST /claim ", 0), 0u);
  EXPECT_NE(requests[0].find(R"("name":"DaskBot")"), std::string::npos);
  EXPECT_NE(requests[1].find(R"("name":"PirlBot")"), std::string::npos);
  EXPECT_EQ(requests[2].rfind("POST /match ", 0), 0u);
  EXPECT_NE(requests[2].find(R"("exhibition":true)"), std::string::npos);
  EXPECT_NE(requests[2].find(R"("winner":"PirlBot")"), std::string::npos);
  EXPECT_NE(requests[2].find(R"("id":")" + loop.room_name + "-exh-"), std::string::npos);
  EXPECT_NE(requests[2].find(R"("tier":5)"), std::string::npos);

  // Ten seconds after its end the next match starts.
  for (int i = 0; i < 1436; ++i) dedicated_server::step(loop);
  // Ten seconds are 1440 ticks. The two steps above and these 1436 make 1438, still too few; the
  // next four pass the limit.
  EXPECT_EQ(loop.sim.phase, MatchPhase::MatchOver);
  for (int i = 0; i < 4; ++i) dedicated_server::step(loop);
  EXPECT_NE(loop.sim.phase, MatchPhase::MatchOver);
  EXPECT_EQ(loop.exhibition.matches, 1u);

  // A player takes a seat: the exhibition stops at once and the room starts fresh.
  const std::string before = dedicated_server::match_id(loop);
  network::RoomPeer peer;
  peer.addr = std::get<0>(network::resolve("127.0.0.1:41999")).front();
  peer.seat = 0;
  peer.confirmed = true;
  // The peer is listed by hand because no real client joins; the event itself carries little more
  // than the seat number.
  loop.room.peers.push_back(peer);
  network::SeatEvent joined;
  joined.seat = 0;
  dedicated_server::apply_event(loop, joined);
  // The comma operator flushes the log before capturing ends; otherwise lines still waiting in the
  // log could be absent from the text.
  const std::string printed = (room_log::flush(), testing::internal::GetCapturedStdout());
  EXPECT_NE(printed.find("Razevozud exhibition: on, DaskBot scripted (DASK_BROKER_URL / DASK_BROKER_SECRET not set or "
                         "not loopback) vs PirlBot scripted"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Razevozud exhibition: playing on COURTYARD while the room is empty"), std::string::npos);
  EXPECT_NE(printed.find("Exhibition result: DaskBot 1 - 3 PirlBot on COURTYARD"), std::string::npos);
  EXPECT_NE(printed.find("Razevozud exhibition: stopped"), std::string::npos);
  EXPECT_FALSE(loop.exhibition.running);
  EXPECT_FALSE(loop.room.roster_override);
  EXPECT_EQ(loop.sim.scores[0] + loop.sim.scores[1], 0);
  EXPECT_NE(dedicated_server::match_id(loop), before);
}

TEST(Exhibition, NeverOnValleyAndWaitsForASpectatorWhenWatched) {
  FakeRegistry fake({});
  {
    // The inner block ends this environment before the next one is built. If they overlapped, this
    // destructor would clear the variables the second room needs.
    const ExhibitionEnv env(fake.port);
    ::setenv("EXHIBITION", "dask-vs-pirl:force", 1);
    dedicated_server::ServerPlan plan;
    plan.socket_address = "127.0.0.1:0";
    plan.map = MapId::Valley;
    testing::internal::CaptureStdout();
    auto loop = dedicated_server::open_room(plan);
    for (int i = 0; i < 5; ++i) dedicated_server::step(loop);
    (room_log::flush(), testing::internal::GetCapturedStdout());
    // Enabled but not running: the forced switch was accepted, and it is the map that keeps the
    // match from starting.
    EXPECT_TRUE(loop.exhibition.enabled);
    EXPECT_FALSE(loop.exhibition.running);
  }
  const ExhibitionEnv env(fake.port);
  ::unsetenv("EXHIBITION_WATCHED");
  testing::internal::CaptureStdout();
  auto loop = razevozud();
  // With the variable unset the room waits for a watcher, so a step with no peers must start
  // nothing.
  dedicated_server::step(loop);
  EXPECT_FALSE(loop.exhibition.running);
  network::RoomPeer watcher;
  watcher.addr = std::get<0>(network::resolve("127.0.0.1:41998")).front();
  watcher.spectator = true;
  watcher.seat = 4;
  loop.room.peers.push_back(watcher);
  dedicated_server::step(loop);
  EXPECT_TRUE(loop.exhibition.running);
  // The match depends on the watcher staying, and one step is enough to notice that the list is
  // empty.
  loop.room.peers.clear();
  dedicated_server::step(loop);
  EXPECT_FALSE(loop.exhibition.running);
  (room_log::flush(), testing::internal::GetCapturedStdout());
}

}  // namespace
