/*
 * Runs a room of one idle human and four bots against a local fake HTTP service, then reads the
 * room's tallies to tell whether the service's answers or the built-in script drove the bots. Both
 * tests go through play_two_minutes, which hands back the room by value after its last tick, so
 * names, tallies and shot counts are read when nothing moves any more.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bots/dask/fake_service.h"
#include "server/deathmatch_room/room.h"

namespace deathmatch_room {
namespace {

using namespace std::chrono_literals;

// Two simulated minutes of a room with one human and four bots whose controller talks to `url`. Every 36
// ticks the test waits (in real time) until no question is in flight, so answers never race the ticks.
DeathmatchRoom play_two_minutes(const std::string& url) {
  DeathmatchRoom room = make_room(MapId::Breakwater, 5);
  room.ai = deathmatch_ai::DeathmatchAi::create(deathmatch_ai::Endpoint{url, "secret"});
  fill_with_bots(room);
  rename_bots(room);
  const std::size_t human = *seat_joiner(room);
  handle_event(room, network_deathmatch::Joined{"WATCHER", human, OutfitId::Vanguard});
  // At 144 ticks a simulated second, 120 seconds make 17280 ticks, with a pause about 480 times.
  for (int i = 0; i < 144 * 120; ++i) {
    tick(room);
    if (room.sim.tick % 36 != 0) continue;
    // One deadline serves all slots, so hung questions cost a pause about 10 s in total, not 10 s
    // per bot; after that the ticks go on.
    const auto end = std::chrono::steady_clock::now() + 10s;
    for (const auto& slot : room.ai.slots) {
      while (slot && slot->client && slot->client->in_flight() != 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
      }
    }
  }
  return room;
}

TEST(DeathmatchService, AnsweringServicePlaysTheBots) {
  fake::Service service;
  service.set(fake::answer_with([](const std::string&) {
    return R"({"answers":{"plan":{"choice":"hunt"},"target":{"choice":"none"},"crouch":{"noul":0.9}}})";
  }));
  const DeathmatchRoom room = play_two_minutes(service.url());
  EXPECT_EQ(room.names[0], "DASK CANOPY");
  EXPECT_GT(room.ai.tally.asked, 100u);
  EXPECT_GT(room.ai.tally.used, 100u);
  EXPECT_EQ(room.ai.tally.failed, 0u);
  const std::string request = service.requests().front();
  EXPECT_NE(request.find("Authorization: Bearer secret"), std::string::npos);
  EXPECT_NE(request.find(R"("questions":{"crouch":)"), std::string::npos);
}

TEST(DeathmatchService, FailingOrAbsentServicesLeaveTheScriptPlaying) {
  fake::Service failing;
  failing.set(fake::raw("HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"));
  for (const std::string& url :
       {failing.url(), "http://127.0.0.1:" + std::to_string(fake::closed_port()) + "/v1/decide"}) {
    const DeathmatchRoom room = play_two_minutes(url);
    EXPECT_GT(room.ai.tally.failed, 0u) << url;
    EXPECT_EQ(room.ai.tally.used, 0u);
    std::uint32_t shots = 0;
    // A seat can be empty, hence the test before the read.
    for (const auto& p : room.sim.players) {
      if (p) shots += p->shots_fired;
    }
    EXPECT_GT(shots, 0u) << url;  // the script still fights
  }
}

}  // namespace
}  // namespace deathmatch_room
