/*
 * Plays the room with a plain loopback UDP socket, so each test decides exactly what the client
 * hears and reads back what it sent. Nothing runs in the background here: a client is driven by
 * poll_client, and the usual order is connect, poll to send the first Hello, heard(), say(), poll
 * again. heard() has to come before the first say(), because it is what learns the client's
 * address. The later tests also write client fields directly, to reach a state such as a held
 * session without the whole exchange.
 */
#include <gtest/gtest.h>

#include "net/network/room_client.h"
#include "net/network/transport.h"
#include "net/registry/names.h"
#include "room_fixture.h"

namespace {

using network::RoomClient;

// A bare socket standing in for the room: the test writes what the room would say.
struct FakeRoom {
  network::UdpSocket socket = RoomFixture::client_socket();
  network::Address address = std::get<0>(network::local_address(socket));
  // Unset until heard() has read a datagram. With two clients on one room, say() goes to the one
  // whose datagram was read last.
  network::Address client;

  std::string port_text() const { return "127.0.0.1:" + std::to_string(address.port()); }
  // The datagrams the client sent, as text; remembers the client's address.
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    std::array<char, 16384> buffer{};
    // Runs until nothing is waiting, so a call also empties the queue and the next call reports
    // only newer datagrams. It relies on the socket being non-blocking, which client_socket() sees
    // to.
    while (const auto got = network::receive(socket, buffer)) {
      client = got->from;
      out.emplace_back(buffer.data(), got->length);
    }
    return out;
  }
  void say(const network::WireMessage& message) const { network::send_message(socket, client, message); }
};

RoomClient connected(FakeRoom& room, std::string secret = "") {
  auto client = network::connect(room.port_text(), 1, "Ace", std::move(secret), "", "", "", false);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that has a result.
  EXPECT_TRUE(network::ok(client));
  return std::get<0>(std::move(client));
}

// The result is dereferenced unchecked, so the text must be known to parse.
wire::Value parsed(const std::string& text) { return *wire::parse_document(text); }

// The default token, 32 times 'a', is the one the snapshot test repeats in its snapshots; the two
// have to stay equal.
network::Welcome welcome(std::uint64_t id, std::string token = std::string(32, 'a')) {
  network::Welcome w;
  w.id = id;
  w.token = std::move(token);
  return w;
}

TEST(RoomClient, FirstHelloAndClaims) {
  FakeRoom room;
  RoomClient client = connected(room, std::string(64, 'b'));
  network::poll_client(client);
  auto heard = room.heard();
  ASSERT_EQ(heard.size(), 1u);
  const wire::Value hello = parsed(heard[0]);
  EXPECT_EQ(hello.find("cookie")->as_string(), "");
  EXPECT_EQ(hello.find("session")->as_string(), "");
  // The seat is written as an explicit null, while the four fields below are left out altogether,
  // which find shows as nullptr.
  EXPECT_TRUE(hello.find("seat")->is_null());
  EXPECT_EQ(hello.find("proof"), nullptr);
  EXPECT_EQ(hello.find("claim"), nullptr);
  EXPECT_EQ(hello.find("spectator_key"), nullptr);
  EXPECT_EQ(hello.find("lobby"), nullptr);
  EXPECT_EQ(hello.find("drone_skin")->as_string(), "saber");
  // Two Challenges with the same cookie cause one Hello, now with a proof over the cookie.
  room.say(network::Challenge{"c1"});
  room.say(network::Challenge{"c1"});
  network::poll_client(client);
  heard = room.heard();
  ASSERT_EQ(heard.size(), 1u);
  // The expected proof is computed from the same secret and cookie, so this pins what goes into it
  // and not a fixed text.
  EXPECT_EQ(parsed(heard[0]).find("proof")->as_string(), *registry::login_proof(std::string(64, 'b'), "c1"));
  // This error does not end the attempt: the client answers with one more Hello, carrying a claim
  // made from the secret alone, and stays in "connecting".
  room.say(network::Error{"claim_needed"});
  network::poll_client(client);
  heard = room.heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(parsed(heard[0]).find("claim")->as_string(), *registry::secret_claim(std::string(64, 'b')));
  EXPECT_TRUE(client.status == "connecting");
}

TEST(RoomClient, ShortSecretNeverSigns) {
  FakeRoom room;
  // One character fewer than the secret above. The client still answers the Challenge with a
  // Hello, but leaves the proof out.
  RoomClient client = connected(room, std::string(63, 'b'));
  network::poll_client(client);
  room.heard();
  room.say(network::Challenge{"c1"});
  network::poll_client(client);
  const auto heard = room.heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(parsed(heard[0]).find("proof"), nullptr);
}

TEST(RoomClient, WelcomeSeatRules) {
  FakeRoom room;
  RoomClient client = connected(room);
  client.requested_seat = 4;
  network::poll_client(client);
  room.heard();
  network::Welcome pilot = welcome(3);
  // Seat 4 was asked for and seat 3 is granted with this flag set: the client accepts. The second
  // half asks for 4 and is granted 1 without the flag, and the client turns it down.
  pilot.human_drone = true;
  room.say(pilot);
  network::poll_client(client);
  EXPECT_EQ(client.status, "connected");
  EXPECT_EQ(client.my_seat, 3u);

  RoomClient other = connected(room);
  other.requested_seat = 4;
  network::poll_client(other);
  // Besides emptying the queue, this points say() at the second client; without it the next
  // Welcome would go to the first.
  room.heard();
  room.say(welcome(1, std::string(32, 'c')));
  network::poll_client(other);
  EXPECT_EQ(other.status, "seat_unavailable");
  EXPECT_FALSE(other.session);
  // The refused seat is given back with a Goodbye that carries the token just received, so the
  // room need not hold it for nobody.
  const auto heard = room.heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(parsed(heard[0]).find("kind")->as_string(), "Goodbye");
  EXPECT_EQ(parsed(heard[0]).find("token")->as_string(), std::string(32, 'c'));
  network::poll_client(other);
  EXPECT_TRUE(room.heard().empty());  // the next Hello waits 10 s
}

TEST(RoomClient, SnapshotsRosterChatAndErrors) {
  FakeRoom room;
  RoomClient client = connected(room);
  network::poll_client(client);
  room.heard();
  room.say(welcome(0));
  network::poll_client(client);
  const std::string token(32, 'a');
  auto snapshot = [&](std::uint64_t tick, std::string payload) {
    room.say(network::Snapshot{token, tick, parsed(payload)});
  };
  snapshot(5, R"({"ai":300})");
  snapshot(7, R"({"ai":300})");
  // Ticks 5, 7 and 6 are read in one poll. The newest, 7, is returned, and the late 6 must not
  // count: its single player would have changed the status to "waiting for opponent".
  snapshot(6, R"({"ai":0,"players":1})");
  auto got = network::poll_client(client);
  ASSERT_TRUE(got) << client.status;
  EXPECT_EQ(got->tick, 7u);
  // 300 is clamped to the top of a byte; wrapping would have given 44.
  EXPECT_EQ(client.ai_value, 255);
  EXPECT_EQ(client.status, "connected");
  snapshot(8, R"({"ai":0,"players":1})");
  network::poll_client(client);
  EXPECT_EQ(client.status, "waiting for opponent");

  network::Roster roster;
  // Each slot is judged by itself: "ab" becomes an empty name while "Bob" stays, and the
  // 40-character outfit falls back to 0 while "arctic" is recognised.
  roster.names = {"ab", "Bob"};
  roster.rifles = {"LUNAR-50", "heirloom"};
  roster.outfits = {"arctic", std::string(40, 'x')};
  room.say(roster);
  room.say(network::ChatLine{2, "ignored"});
  for (int i = 0; i < 33; ++i) room.say(network::ChatLine{1, "line " + std::to_string(i)});
  room.say(network::ChatLine{0, "go\x1B[1m now\x07"});  // taken in without its control characters
  room.say(network::Error{"name_taken"});
  room.say(network::Notice{"hi"});
  network::poll_client(client);
  EXPECT_EQ(client.roster_names, (std::array<std::string, 2>{"", "Bob"}));
  EXPECT_EQ(client.roster_rifles, (std::array<std::uint8_t, 2>{2, 1}));
  EXPECT_EQ(client.roster_outfits, (std::array<std::uint8_t, 2>{7, 0}));
  ASSERT_EQ(client.chat_lines.size(), 32u);
  EXPECT_EQ(client.chat_lines.front().second, "line 2");
  EXPECT_EQ(client.chat_lines.back(), (std::pair<std::uint64_t, std::string>{0, "go[1m now"}));
  // A name error has its own field and leaves the status as it was.
  EXPECT_EQ(client.name_error, "name_taken");
  EXPECT_EQ(client.status, "waiting for opponent");
}

TEST(RoomClient, SilenceTimesOut) {
  FakeRoom room;
  RoomClient client = connected(room);
  network::poll_client(client);
  room.heard();
  room.say(welcome(0));
  network::poll_client(client);
  const network::Instant heard = client.last_heard;
  // The time is passed in, so the limit is tested without waiting: exactly 10 s of silence is
  // still connected, 10.001 s is not.
  network::poll_client_at(client, network::add_seconds(heard, 10.0));
  EXPECT_EQ(client.status, "connected");
  EXPECT_TRUE(room.heard().empty());
  network::poll_client_at(client, network::add_seconds(heard, 10.001));
  EXPECT_EQ(client.status, "disconnected");
  EXPECT_FALSE(client.session);
  // The poll that gives up the session also sends one datagram, where the poll at 10 s sent none.
  EXPECT_EQ(room.heard().size(), 1u);
}

TEST(RoomClient, SendersNeedASession) {
  FakeRoom room;
  RoomClient client = connected(room);
  EXPECT_FALSE(network::send_map_pick(client, MapId::Valley));
  network::InputPacket packet;
  packet.look = {0.0f, 9.0f};
  client.last_tick = 44;
  network::send_input(client, packet);
  EXPECT_EQ(packet.echo, 0u);  // nothing happens without a session
  client.session = std::string(32, 'a');
  network::send_input(client, packet);
  // The echo is filled in from last_tick before the pitch is checked, so it changes even though
  // this packet is refused.
  EXPECT_EQ(packet.echo, 44u);
  EXPECT_TRUE(room.heard().empty());  // pitch 9 is refused, not sent
  EXPECT_FALSE(network::send_chat(client, "   "));
  EXPECT_TRUE(network::send_map_pick(client, MapId::Valley));
  // Only the second map pick was sent; the one without a session and the blank chat line left
  // nothing on the wire.
  EXPECT_EQ(room.heard().size(), 0u + 1u);
  network::LobbyEntry entry{"ab2c", "pass", 9, 100, 0x3f};
  client = network::set_lobby_seat(std::move(client), entry);
  // The entry is brought into range on the way in: the size ends at 4, the seat bits 0x3f keep
  // their low four, 0x0f, and the code is put in capitals.
  EXPECT_EQ(client.lobby_size, 4);
  EXPECT_EQ(client.lobby_seats, 0x0f);
  EXPECT_EQ(client.lobby_code, "AB2C");
}

TEST(RoomClient, Ipv6RoomIsReachable) {
  // client_socket() binds an IPv4 address, so this test opens its own socket, and skips on
  // machines without IPv6.
  auto bound = network::open_udp("[::1]:0");
  if (!network::ok(bound)) GTEST_SKIP() << "no IPv6 loopback";
  const network::UdpSocket room = std::get<0>(std::move(bound));
  // Lets the receive at the end fail at once if no Hello came, instead of hanging the test.
  network::set_non_blocking(room);
  const auto port = std::get<0>(network::local_address(room)).port();
  auto made = network::connect("[::1]:" + std::to_string(port), 0, "Ace", "", "", "", "", false);
  ASSERT_TRUE(network::ok(made));
  RoomClient client = std::get<0>(std::move(made));
  EXPECT_TRUE(client.room.is_ipv6());
  network::poll_client(client);
  std::array<char, 16384> buffer{};
  EXPECT_TRUE(network::receive(room, buffer));  // the Hello arrived
}

}  // namespace
