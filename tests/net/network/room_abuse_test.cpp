#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
