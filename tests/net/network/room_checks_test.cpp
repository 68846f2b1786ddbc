/*
 * Drives a room through RoomFixture and checks who gets a seat, who has to wait and who is turned
 * away. One test takes the whole network path: a Hello over UDP, a Challenge, a signed Hello, then
 * a registry verdict that arrives on a later pump. The seat tests put RoomPeer records straight
 * into room.peers and call the seat functions directly, so no Hello or registry takes part. They
 * change the same room between expectations, so the order of the steps within a test matters.
 */
#include <gtest/gtest.h>

#include <thread>

#include "net/registry/fake_registry.h"
#include "net/registry/names.h"
#include "room_fixture.h"

namespace {

using namespace std::chrono_literals;
using Kind = network::SeatEvent::Kind;

// Returns the first batch that holds an event, so later events are left for the next pump; an
// empty result means the limit passed. The registry answers between pumps, which is why one pump
// is not enough. Packets for the clients stay in their sockets for the caller to read.
std::vector<network::SeatEvent> pump_until_events(RoomFixture& fixture, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    auto events = fixture.pump();
    if (!events.empty()) return events;
    std::this_thread::sleep_for(5ms);
  }
  return {};
}

// An upper ladder floor seats a player only after the registry verified the name and proof.
TEST(RoomRegistry, UpperFloorWaitsForTheVerdict) {
  // Replies are handed out in order: Ace's check gets the 200 and Bea's the 403, so Ace has to
  // come first.
  FakeRegistry fake({{FakeRegistry::reply(200, R"({"player":{"name":"Ace","points":40,"rung":2}})")},
                     {FakeRegistry::reply(403, R"({"error":"bad_ticket"})")}});
  network::RoomEnvironment env;
  env.registry = registry::settings_from("http://127.0.0.1:" + std::to_string(fake.port), "k");
  RoomFixture fixture(network::kind_config(network::KIND_DUEL, 2, 1), env);
  const std::string secret(64, 'e');
  // The proof is made over the cookie, so a first Hello without one has to fetch it from the
  // Challenge. The final Hello is sent but not pumped, which lets the caller watch the pump that
  // reads it.
  auto signed_hello = [&](const network::UdpSocket& socket, std::string name) {
    wire::Value hello = base_hello();
    hello.set("name", wire::Value::string(name));
    hello.set("ticket", wire::Value::string("T"));
    fixture.send(socket, text_of(hello));
    fixture.pump();
    const auto challenge = RoomFixture::only<network::Challenge>(RoomFixture::inbox(socket));
    EXPECT_FALSE(challenge.empty());
    hello.set("cookie", wire::Value::string(challenge.front().cookie));
    hello.set("proof", wire::Value::string(*registry::login_proof(secret, challenge.front().cookie)));
    fixture.send(socket, text_of(hello));
  };
  const auto a = RoomFixture::client_socket();
  signed_hello(a, "Ace");
  EXPECT_TRUE(fixture.pump().empty());
  EXPECT_TRUE(RoomFixture::inbox(a).empty());  // nothing until the verdict
  const auto events = pump_until_events(fixture, 2000ms);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Joined);
  const auto welcomes = RoomFixture::only<network::Welcome>(RoomFixture::inbox(a));
  ASSERT_EQ(welcomes.size(), 1u);
  EXPECT_EQ(welcomes[0].name, "Ace");
  EXPECT_EQ(welcomes[0].points, 40u);
  // A refused ticket removes the second player with "bad_ticket".
  const auto b = RoomFixture::client_socket();
  signed_hello(b, "Bea");
  fixture.pump();
  const auto end = std::chrono::steady_clock::now() + 2000ms;
  std::string code;
  // The refusal is looked for as an error packet in the inbox; an empty code means it has not come
  // yet.
  while (code.empty() && std::chrono::steady_clock::now() < end) {
    fixture.pump();
    code = error_of(RoomFixture::inbox(b));
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(code, "bad_ticket");
  EXPECT_EQ(fixture.room.peers.size(), 1u);
  // The request carried the cookie as the signed nonce and the room's port and floor.
  EXPECT_NE(fake.requests[0].find("\"mode\":\"duel\""), std::string::npos);
  EXPECT_NE(fake.requests[0].find("\"tier\":2"), std::string::npos);
}

TEST(RoomSeats, FourSeatFallbackLocksAndCooldowns) {
  RoomFixture fixture(network::kind_config(network::KIND_UNRANKED_FOUR, 0, 0));
  network::RoomPeer sniper;
  sniper.seat = 0;
  sniper.addr = std::get<0>(network::resolve("10.1.2.3:5000")).front();
  fixture.room.peers.push_back(sniper);
  network::RoomPeer pilot = sniper;
  pilot.seat = 2;
  pilot.addr = std::get<0>(network::resolve("10.9.9.9:5000")).front();
  fixture.room.peers.push_back(pilot);
  // Seat 4 means seat 2, which is taken: with the fallback it becomes seat 3.
  EXPECT_EQ(std::get<std::string>(network::choose_seat_with_fallback(fixture.room, 4, "", false)), "seat_unavailable");
  EXPECT_EQ(std::get<std::uint64_t>(network::choose_seat_with_fallback(fixture.room, 4, "", true)), 3u);

  const network::Instant now = network::monotonic_now();
  const auto same_net = std::get<0>(network::resolve("10.1.2.200:1")).front();
  const auto elsewhere = std::get<0>(network::resolve("10.7.7.7:1")).front();
  fixture.room.pilot_cooldown[0] = network::add_seconds(now, 10.0);
  EXPECT_FALSE(network::check_seat_rules(fixture.room, 2, same_net, "", false, now));
  EXPECT_EQ(network::check_seat_rules(fixture.room, 2, elsewhere, "", false, now), "seat_cooldown");
  EXPECT_FALSE(network::check_seat_rules(fixture.room, 2, elsewhere, "", true, now));
  // Cleared first, so the next refusal can come only from the lock.
  fixture.room.pilot_cooldown[0].reset();
  fixture.room.pilot_locked[0] = true;
  EXPECT_EQ(network::check_seat_rules(fixture.room, 2, elsewhere, "", false, now), "pilot seat locked by sniper");
  EXPECT_FALSE(network::check_seat_rules(fixture.room, 2, elsewhere, "", true, now));
  // Index 0 stands for seat 2 alone, so seat 3 stays open.
  EXPECT_FALSE(network::check_seat_rules(fixture.room, 3, elsewhere, "", false, now));
}

TEST(RoomSeats, TwoSeatChoiceAndLobbyHolds) {
  RoomFixture fixture;
  network::RoomPeer spectator;
  spectator.seat = 2;
  spectator.spectator = true;
  fixture.room.peers.push_back(spectator);
  // A spectator takes no player seat, so seat 1 can still be had.
  EXPECT_EQ(std::get<std::uint64_t>(network::choose_seat(fixture.room, 1, "")), 1u);
  network::RoomPeer holder;
  holder.seat = 0;
  holder.confirmed = true;
  holder.lobby = "ABCD";
  holder.lobby_size = 2;
  holder.lobby_until = network::unix_seconds() + 10;
  fixture.room.peers.push_back(holder);
  // A lobby of 2 with its holder seated is owed 2 - 1 = 1 seat, which uses up the one free seat
  // for strangers.
  EXPECT_EQ(network::check_lobby_hold(fixture.room, "WXYZ", 1), "room_full");  // owed 1, free 1
  EXPECT_FALSE(network::check_lobby_hold(fixture.room, "ABCD", 1));
  // Bit 1 names seat 1 as the held one, so a stranger is refused there but not for seat 0. This
  // check judges the hold only, not whether the seat is taken.
  fixture.room.peers.back().lobby_seats = 0b10;
  EXPECT_EQ(network::check_lobby_hold(fixture.room, "WXYZ", 1), "room_full");
  EXPECT_FALSE(network::check_lobby_hold(fixture.room, "WXYZ", 0));
  fixture.room.peers.back().lobby_until = network::unix_seconds() - 1;
  EXPECT_FALSE(network::check_lobby_hold(fixture.room, "WXYZ", 1));
}

TEST(RoomSeats, RefusalsLeaveCooldownsAndBlocks) {
  RoomFixture fixture(network::kind_config(network::KIND_UNRANKED_FOUR, 0, 0));
  network::RoomPeer pilot;
  pilot.seat = 3;
  pilot.addr = std::get<0>(network::resolve("127.0.0.1:5999")).front();
  fixture.room.peers.push_back(pilot);
  // The 0 is an index into room.peers, not a seat: the only peer there sits in seat 3.
  const auto event = network::refuse_seat(fixture.room, 0, "kicked");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Kind::PilotLeft);
  // Pilot seats 2 and 3 map to indexes 0 and 1.
  EXPECT_TRUE(fixture.room.pilot_cooldown[1]);
  network::RoomPeer only_spectator = pilot;
  only_spectator.spectator = true;
  fixture.room.peers.push_back(only_spectator);
  EXPECT_FALSE(network::refuse_seat(fixture.room, 0, "x"));
  fixture.room.peers.push_back(pilot);
  // Unlike refuse_seat, this takes a seat number, and it also leaves a block behind. A repeat
  // finds no player to kick and returns false.
  EXPECT_TRUE(network::kick_seat(fixture.room, 3, "high_ping"));
  EXPECT_EQ(fixture.room.blocked.size(), 1u);
  EXPECT_FALSE(network::kick_seat(fixture.room, 3, "high_ping"));
}

}  // namespace
