/*
 * Drives a real DmClient against a room played by hand on a loopback socket. A test usually
 * connects, lets the room hear the first Hello, sends replies, polls the client for events, and
 * then checks both the client's state and what it sent back. The room must hear something before
 * it can speak, because that is how it learns the client's address. Timeouts are tested by passing
 * later instants to poll_at instead of waiting.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <thread>

#include "net/network_deathmatch/client.h"
#include "net/network_deathmatch/sending.h"
#include "proto/network_deathmatch/messages.h"

namespace {

namespace dm = network_deathmatch;
using namespace std::chrono_literals;

// A room played by the test: a loopback socket that reads what the client sends and answers by hand.
struct FakeRoom {
  network::UdpSocket socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  // Taken from the latest datagram in heard() and used by say(). The stranger test sets it by
  // hand, because that socket never hears the client.
  network::Address client_address;

  std::string address() const { return "127.0.0.1:" + std::to_string(std::get<0>(network::local_address(socket)).port()); }
  // Every message that arrives within `wait` (stops early after the first burst once one has arrived).
  std::vector<dm::DmMessage> heard(std::chrono::milliseconds wait = 300ms) {
    std::vector<dm::DmMessage> out;
    std::array<char, 16384> buffer{};
    pollfd fd{socket.fd(), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return out;
    // Ends after three empty reads in a row, each followed by a wait of up to 20 ms, so about 60
    // ms of silence closes the burst. A datagram that cannot be read as a message still resets the
    // count and updates the address, but is not returned.
    for (int quiet = 0; quiet < 3;) {
      if (const auto got = network::receive(socket, buffer)) {
        client_address = got->from;
        if (auto m = dm::read_dm_message(std::string_view(buffer.data(), got->length))) out.push_back(std::move(*m));
        quiet = 0;
      } else {
        ++quiet;
        pollfd again{socket.fd(), POLLIN, 0};
        ::poll(&again, 1, 20);
      }
    }
    return out;
  }
  void say(const dm::DmMessage& m) const { dm::send_datagram(socket, client_address, m); }
};

template <class T>
std::size_t count_of(const std::vector<dm::DmMessage>& messages) {
  std::size_t n = 0;
  for (const auto& m : messages) n += std::holds_alternative<T>(m) ? 1 : 0;
  return n;
}

// Polls until the client has taken at least one event (the datagrams are on loopback: they come at once,
// the bound is generous for a loaded machine).
std::vector<dm::DmClientEvent> poll_for_events(dm::DmClient& client) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  std::vector<dm::DmClientEvent> all;
  // Returns after the first poll that yields events, so datagrams arriving later stay for the next
  // call. Tests expecting several events sleep briefly first. On timeout the list comes back
  // empty.
  while (all.empty() && std::chrono::steady_clock::now() < end) {
    for (auto& e : dm::poll(client)) all.push_back(std::move(e));
    if (all.empty()) std::this_thread::sleep_for(5ms);
  }
  return all;
}

// The client has said Hello but has no session yet; that comes with the Welcome a test sends.
// Listening here also gives the room the client's address, and takes the Hello out of the way so
// that later counts start from nothing.
dm::DmClient joined_client(FakeRoom& room, bool hunt) {
  auto made = dm::connect(room.address(), "ace", 1, hunt);
  EXPECT_TRUE(network::ok(made));
  dm::DmClient client = std::move(std::get<dm::DmClient>(made));
  EXPECT_EQ(count_of<dm::Hello>(room.heard()), 1u);
  return client;
}

TEST(DmClient, TheFirstHelloNamesTheClientAndItsOutfit) {
  FakeRoom room;
  auto made = dm::connect(room.address(), "  ace of*spades ", 2, true);
  ASSERT_TRUE(network::ok(made));
  const auto heard = room.heard();
  ASSERT_EQ(heard.size(), 1u);
  const auto& hello = std::get<dm::Hello>(heard[0]);
  EXPECT_EQ(hello.protocol, 7);
  EXPECT_TRUE(hello.supports_deathmatch);
  EXPECT_TRUE(hello.supports_hunt);
  EXPECT_EQ(hello.cookie, "");
  // The name is trimmed and upper-cased and the '*' is dropped without leaving a space, which
  // joins OF and SPADES.
  EXPECT_EQ(hello.name, "ACE OFSPADES");
  EXPECT_EQ(hello.outfit, "glacier");
  EXPECT_EQ(hello.client, "0.7.12");
  EXPECT_EQ(std::get<dm::DmClient>(made).status, "connecting");
}

TEST(DmClient, AChallengeBeforeTheWelcomeIsAnsweredAtOnceAndOneAfterItIsIgnored) {
  FakeRoom room;
  dm::DmClient client = joined_client(room, false);
  // The challenge and the welcome are both waiting when the client first polls. The challenge
  // produces no event, only a second Hello with the cookie, so the single event below is the
  // welcome.
  room.say(network::Challenge{"c00kie"});
  room.say(dm::Welcome{true, false, 4, "tok", MapId::Breakwater});
  const auto events = poll_for_events(client);
  const auto answer = room.heard();
  ASSERT_EQ(count_of<dm::Hello>(answer), 1u);
  EXPECT_EQ(std::get<dm::Hello>(answer[0]).cookie, "c00kie");
  ASSERT_EQ(events.size(), 1u);
  const auto& welcome = std::get<dm::client_event::Welcome>(events[0]);
  EXPECT_EQ(welcome.id, 4u);
  EXPECT_EQ(welcome.map, MapId::Breakwater);
  EXPECT_EQ(client.status, "connected");
  room.say(network::Challenge{"later"});
  room.say(dm::Welcome{true, false, 9, "other", MapId::Courtyard});
  // Gives the datagrams time to arrive. Without it, an empty poll could just mean that they had
  // not come yet.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(dm::poll(client).empty());
  EXPECT_TRUE(room.heard(200ms).empty());
  // A second Welcome must not replace the seat or the token already held.
  EXPECT_EQ(client.my_id, 4u);
  EXPECT_EQ(client.session, "tok");
}

// The deathmatch flag is checked before the kind of room: without it even a hunt client gets
// "not_a_deathmatch_room". With it, the room's hunt flag must equal the client's own, and the
// status names the kind the client wanted.
TEST(DmClient, AWelcomeOfTheWrongKindRefusesTheRoomAndEndsTheHellos) {
  struct Case {
    bool hunt_client;
    bool deathmatch;
    bool hunt;
    const char* status;
  };
  const Case cases[] = {
      {false, true, true, "not_a_deathmatch_room"},   // a deathmatch client in a hunt room
      {true, true, false, "not_a_hunt_room"},         // a hunt client in a deathmatch room
      {true, false, true, "not_a_deathmatch_room"},   // a room that plays no deathmatch at all
      {false, false, false, "not_a_deathmatch_room"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status + std::string(c.hunt_client ? " (hunt client)" : ""));
    FakeRoom room;
    dm::DmClient client = joined_client(room, c.hunt_client);
    room.say(dm::Welcome{c.deathmatch, c.hunt, 1, "offered", MapId::LanternWilds});
    const auto events = poll_for_events(client);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<dm::client_event::Text>(events[0]).text, c.status);
    EXPECT_EQ(client.status, c.status);
    EXPECT_FALSE(client.session);
    const auto said = room.heard();
    ASSERT_EQ(said.size(), 1u);
    // The client gives back the offered token with a Goodbye although it never stored it as its
    // session.
    EXPECT_EQ(std::get<network::Goodbye>(said[0]).token, "offered");
    // Well past the Hello period: a refused client stays quiet.
    dm::poll_at(client, network::add_seconds(network::monotonic_now(), 5.0));
    EXPECT_TRUE(room.heard(200ms).empty());
  }
}

// Of ticks 3, 3, 7, 4 and 2, only 3 and 4 get through. The second 3 and the 2 are not newer than
// the last one taken. The 7 carries a wrong token and must not move last_tick, or the 4 after it
// would be dropped too.
TEST(DmClient, EverySnapshotNewerThanTheLastIsHandedOnAndOthersAreDropped) {
  FakeRoom room;
  dm::DmClient client = joined_client(room, false);
  room.say(dm::Welcome{true, false, 0, "tok", MapId::GrandCourtyard});
  poll_for_events(client);
  const auto snap = [&](const char* token, std::uint64_t tick) {
    wire::Value v = wire::Value::object();
    v.set("n", wire::Value::unsigned_integer(tick));
    room.say(network::Snapshot{token, tick, v});
  };
  snap("tok", 3);
  snap("tok", 3);
  snap("wrong", 7);
  snap("tok", 4);
  snap("tok", 2);
  std::this_thread::sleep_for(50ms);
  std::vector<std::uint64_t> ticks;
  for (const auto& e : poll_for_events(client)) ticks.push_back(std::get<dm::client_event::Snapshot>(e).tick);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{3, 4}));
  EXPECT_EQ(client.last_tick, 4u);
}

TEST(DmClient, AnErrorKeepsTheSessionAndStrangersAreIgnored) {
  FakeRoom room;
  dm::DmClient client = joined_client(room, false);
  room.say(dm::Welcome{true, false, 2, "tok", MapId::GrandCourtyard});
  poll_for_events(client);
  // Another socket, so its datagrams come from a different port than the room's. It speaks first,
  // so an error accepted from it would show up ahead of "kicked".
  FakeRoom stranger;
  stranger.client_address = room.client_address;
  stranger.say(dm::Error{"room_full"});
  room.say(dm::Error{"kicked"});
  const auto events = poll_for_events(client);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<dm::client_event::Text>(events[0]).text, "kicked");
  EXPECT_EQ(client.status, "kicked");
  // An error changes only the status text here; the token stays.
  EXPECT_EQ(client.session, "tok");
}

TEST(DmClient, OnePollReadsAtMost512Datagrams) {
  FakeRoom room;
  dm::DmClient client = joined_client(room, false);
  room.say(dm::Welcome{true, false, 0, "tok", MapId::GrandCourtyard});
  poll_for_events(client);
  // The default receive buffer holds about 256 such datagrams: make room for all 600.
  int wanted = 4 << 20;
  ::setsockopt(client.socket.fd(), SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
  // The system may grant less than was asked for, so the real size is read back. Below 1 MiB the
  // test is skipped, as lost datagrams would spoil the counts.
  int got = 0;
  socklen_t size = sizeof got;
  ::getsockopt(client.socket.fd(), SOL_SOCKET, SO_RCVBUF, &got, &size);
  if (got < 1 << 20) GTEST_SKIP() << "the system keeps receive buffers too small for 600 datagrams";
  for (std::uint64_t tick = 1; tick <= 600; ++tick) room.say(network::Snapshot{"tok", tick, wire::Value::object()});
  std::this_thread::sleep_for(100ms);
  // One poll stops at 512 even with more waiting, which bounds the time a flood can take from one
  // call. The remaining 88 are not lost and come with the next poll.
  EXPECT_EQ(dm::poll(client).size(), 512u);
  EXPECT_EQ(dm::poll(client).size(), 88u);
}

TEST(DmClient, ASilentRoomIsDisconnectedButTheTokenStillSends) {
  FakeRoom room;
  dm::DmClient client = joined_client(room, false);
  room.say(dm::Welcome{true, false, 0, "tok", MapId::GrandCourtyard});
  poll_for_events(client);
  const network::Instant heard = client.last_heard;
  dm::poll_at(client, network::add_seconds(heard, 10.0));
  EXPECT_EQ(client.status, "connected");  // exactly ten seconds is not yet silence
  // Silence is counted from last_heard, and the limit is strict: 10.0 seconds still counts as
  // connected, 10.5 does not.
  dm::poll_at(client, network::add_seconds(heard, 10.5));
  EXPECT_EQ(client.status, "disconnected");
  EXPECT_EQ(client.session, "tok");
  network::InputPacket packet;
  packet.seq = 5;
  // Set by hand to a value that cannot be mistaken for the default echo of 0.
  client.last_tick = 77;
  dm::send_input(client, packet);
  const auto said = room.heard();
  ASSERT_EQ(said.size(), 1u);
  const auto& input = std::get<network::Input>(said[0]);
  EXPECT_EQ(input.token, "tok");
  EXPECT_EQ(input.packet.seq, 5u);
  EXPECT_EQ(input.packet.echo, 77u);
  // The echo is filled in on a copy, so the caller's packet is left as it was.
  EXPECT_EQ(packet.echo, 0u);
}

TEST(DmClient, DroppingSaysGoodbyeOnlyWithASession) {
  // The inner block ends the client's life without a Welcome. With no token there is nothing to
  // give back, so the room hears nothing.
  FakeRoom joining;
  { dm::DmClient client = joined_client(joining, false); }
  EXPECT_TRUE(joining.heard(200ms).empty());

  FakeRoom room;
  {
    dm::DmClient client = joined_client(room, false);
    room.say(dm::Welcome{true, false, 0, "tok", MapId::GrandCourtyard});
    poll_for_events(client);
    // Both objects are destroyed at the closing brace, yet the room must hear one Goodbye. The
    // move therefore has to take the session away from the source, or the token would be given
    // back twice.
    dm::DmClient moved = std::move(client);
    // Input without a session sends nothing: the moved-from client has none.
    dm::send_input(client, network::InputPacket{});
  }
  const auto said = room.heard();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(std::get<network::Goodbye>(said[0]).token, "tok");
}

TEST(DmClient, AnAddressThatDoesNotResolveIsAnError) {
  // Names under .invalid are reserved and never resolve. The second address fails for lack of a
  // port.
  EXPECT_FALSE(network::ok(dm::connect("no-such-host.invalid:7000", "a", 0, false)));
  EXPECT_FALSE(network::ok(dm::connect("127.0.0.1", "a", 0, false)));
}

TEST(DmClient, AnIpv6RoomIsReachedFromAnIpv6Socket) {
  auto opened = network::open_udp("[::1]:0");
  if (!network::ok(opened)) GTEST_SKIP() << "no IPv6 loopback here";
  // The opened socket only supplies a free port and proves that IPv6 works here; nothing answers
  // on it. The client must choose its own socket's family from the room's address, as an IPv4
  // socket cannot send there.
  auto made = dm::connect("[::1]:" + std::to_string(std::get<0>(network::local_address(std::get<0>(opened))).port()), "a", 0, false);
  ASSERT_TRUE(network::ok(made));
  EXPECT_TRUE(std::get<0>(network::local_address(std::get<dm::DmClient>(made).socket)).is_ipv6());
}

}  // namespace
