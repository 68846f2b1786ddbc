#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>

#include "net/network/room_server.h"
#include "room_fixture.h"

// What one hostile client can do to a room through its pump, and what the room keeps for the others.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ----- answers before the cookie check -----

TEST(RoomAbuse, ShortHelloGetsNoAnswerWhileAFullOneHearsWhy) {
  RoomFixture fixture;
  const auto client = RoomFixture::client_socket();
  const std::string tiny = R"(["Hello",0])";
  ASSERT_EQ(tiny.size(), 11u);
  const auto decoded = network::read_wire_message(tiny);
  ASSERT_TRUE(decoded && std::holds_alternative<network::Hello>(*decoded)) << "the short datagram is a Hello";
  fixture.send(client, tiny);
  fixture.pump();
  EXPECT_TRUE(RoomFixture::inbox(client).empty());

  wire::Value hello = base_hello();
  hello.set("protocol", wire::Value::unsigned_integer(5));
  fixture.send(client, text_of(hello));
  fixture.pump();
  EXPECT_EQ(error_of(RoomFixture::inbox(client)), "protocol_mismatch");
}

// Refusals ahead of the cookie draw on the Challenge's bucket: a burst gets at most its 8 answers.
TEST(RoomAbuse, RefusalsBeforeTheCookieShareTheChallengeBucket) {
  RoomFixture fixture;
  const auto client = RoomFixture::client_socket();
  wire::Value refused = base_hello();
  refused.set("client", wire::Value::string("0.7.11"));
  for (int i = 0; i < 12; ++i) fixture.send(client, text_of(refused));
  fixture.pump();
  const auto answers = RoomFixture::only<network::Error>(RoomFixture::inbox(client));
  EXPECT_EQ(answers.size(), 8u);
  // The bucket is the Challenge's own: it is empty for a cookieless Hello too.
  fixture.send(client, text_of(base_hello()));
  fixture.pump();
  EXPECT_TRUE(RoomFixture::inbox(client).empty());
}

// ----- the address hash -----

network::Address v6(const std::string& text) { return std::get<0>(network::resolve(text)).front(); }

TEST(RoomAbuse, SipHashMatchesItsReferenceVectors) {
  network::HashKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint8_t, 15> message{};
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
  const std::array<std::pair<std::size_t, std::uint64_t>, 3> vectors = {
      {{0, 0x726fdb47dd0e0e31ULL}, {8, 0x93f5f5799a932462ULL}, {15, 0xa129ca6149be45e5ULL}}};
  for (const auto& [length, expected] : vectors) {
    EXPECT_EQ(network::siphash24(key, std::span<const std::uint8_t>(message.data(), length)), expected) << length;
  }
}

// Peers of one /64 used to share a bucket: the hash must tell apart every byte, the port and the scope.
TEST(RoomAbuse, AddressHashSeparatesPeersOfOneNetwork) {
  const network::AddressHash hash;
  std::set<std::size_t> seen;
  constexpr int PEERS = 4096;
  for (int i = 0; i < PEERS; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "[2001:db8:1:2::%x:%x]:7777", i >> 8, i & 0xFF);
    seen.insert(hash(v6(text)));
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(PEERS));

  const std::vector<std::pair<std::string, std::string>> differ = {
      {"[2001:db8::1]:7777", "[2001:db8::1]:7778"},
      {"[fe80::1%1]:7777", "[fe80::1%2]:7777"},
      {"[::ffff:10.0.0.1]:7777", "[::ffff:10.0.0.2]:7777"},
      {"10.0.0.1:7777", "10.0.0.2:7777"},
      {"10.0.0.1:7777", "[::ffff:10.0.0.1]:7777"},
  };
  for (const auto& [a, b] : differ) EXPECT_NE(hash(v6(a)), hash(v6(b))) << a << " " << b;
  EXPECT_EQ(hash(v6("[2001:db8::1]:7777")), hash(v6("[2001:db8::1]:7777")));
}

}  // namespace
