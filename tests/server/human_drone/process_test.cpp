/*
 * Runs the server as its own process in human-drone mode and talks to it through raw clients over
 * loopback. A sniper joins, then a pilot, then both leave and a newcomer sits down; after each
 * change the newest snapshot must show which seats the bots hold. The steps build on one another,
 * as the last one compares its tick with one read before the room emptied.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "server/dedicated_server/process.h"
#include "server/dedicated_server/raw_client.h"

namespace {

using namespace std::chrono_literals;

// The newest snapshot payload a client receives within `wait`.
std::optional<std::pair<std::uint64_t, wire::Value>> newest_snapshot(const RawClient& client,
                                                                    std::chrono::milliseconds wait) {
  // Each snapshot replaces the one before, so the last in the list wins and older ones still
  // queued do no harm. With none received the result is empty, which callers must check before
  // use.
  std::optional<std::pair<std::uint64_t, wire::Value>> newest;
  for (auto& message : client.listen(wait)) {
    if (auto* snapshot = std::get_if<network::Snapshot>(&message)) newest.emplace(snapshot->tick, snapshot->snapshot);
  }
  return newest;
}

std::uint64_t member(const wire::Value& payload, std::string_view key) {
  const wire::Value* value = payload.find(key);
  // 999 stands for an absent key. No check here expects that number, so an absent key shows up as
  // a plain mismatch and not as a null dereference.
  return value != nullptr ? value->as_unsigned() : 999;
}

TEST(HumanDroneProcess, BotsHoldTheOpenSeatsUntilHumansSit) {
  VantorProcess server({"--server", ANY_LOOPBACK_PORT, "--human-drone"});
  const std::uint16_t port = server.wait_for_port("Vantor 2v2 on ", 10s);
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(server.wait_for_output("Vantor 2v2 on " + address + " / COURTYARD / open seats are AI until a human sits",
                                     10s))
      << server.out_text << "\n" << server.ending();

  RawClient sniper(port);
  ASSERT_TRUE(sniper.join());
  EXPECT_TRUE(sniper.welcome->human_drone);
  EXPECT_EQ(sniper.welcome->id, 0u);
  sniper.say(network::Ready{sniper.token});  // the first message confirms the client
  auto snapshot = newest_snapshot(sniper, 400ms);
  ASSERT_TRUE(snapshot);
  const wire::Value* acks = snapshot->second.find("ack");
  ASSERT_TRUE(acks != nullptr && acks->is_array());
  EXPECT_EQ(acks->as_array().size(), 4u);
  // One bit for each seat a bot holds: 14 is binary 1110, so seats 1, 2 and 3 are bots and seat 0
  // is the sniper.
  EXPECT_EQ(member(snapshot->second, "ai"), 14u);
  EXPECT_EQ(member(snapshot->second, "players"), 1u);

  RawClient pilot(port);
  // The number asked for is not the seat number: a wish for 4 is answered with seat 2.
  ASSERT_TRUE(pilot.join(4));  // side A's drone
  EXPECT_EQ(pilot.welcome->id, 2u);
  pilot.say(network::Ready{pilot.token});
  snapshot = newest_snapshot(sniper, 400ms);
  ASSERT_TRUE(snapshot);
  // Seat 2 is now human, so its bit (4) goes: 14 - 4 = 10.
  EXPECT_EQ(member(snapshot->second, "ai"), 10u);
  EXPECT_EQ(member(snapshot->second, "players"), 2u);
  const std::uint64_t tick_before = snapshot->first;

  // Both leave; the room rebuilds and keeps counting its ticks; a newcomer finds the bots in three seats.
  pilot.say(network::Goodbye{pilot.token});
  sniper.say(network::Goodbye{sniper.token});
  // Gives the room time to handle both goodbyes; a newcomer who came sooner could find the seats
  // still taken.
  std::this_thread::sleep_for(200ms);
  RawClient next(port);
  ASSERT_TRUE(next.join());
  next.say(network::Ready{next.token});
  snapshot = newest_snapshot(next, 400ms);
  ASSERT_TRUE(snapshot);
  // A room that restarted its count when it rebuilt would report a lower tick here.
  EXPECT_GT(snapshot->first, tick_before);
  EXPECT_EQ(member(snapshot->second, "ai"), 14u);
  const wire::Value* sim = snapshot->second.find("sim");
  ASSERT_TRUE(sim != nullptr);
}

}  // namespace
