#include <gtest/gtest.h>

#include <netinet/in.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "net/network/room_server.h"
#include "net/network/sources.h"
#include "net/registry/fake_registry.h"
#include "net/registry/names.h"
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

// Before the cookie an answer longer than its Hello draws on the Challenge's bucket: a burst of such
// Hellos gets at most the bucket's 8 answers. An answer no longer than its Hello takes nothing of it, so
// with the bucket empty a refused full Hello still hears why, and a Hello filled to the Challenge's size
// still gets its Challenge, while a short cookieless Hello waits for the bucket.
TEST(RoomAbuse, OnlyAnswersLongerThanTheirHelloDrawOnTheChallengeBucket) {
  RoomFixture fixture;
  const auto client = RoomFixture::client_socket();
  const std::string short_refused = R"({"kind":"Hello","protocol":5})";
  const std::string short_join = R"({"kind":"Hello","protocol":7,"supports_maps":true})";
  for (const std::string& text : {short_refused, short_join}) ASSERT_GE(text.size(), network::CHALLENGE_MIN_DATAGRAM);
  for (int i = 0; i < 12; ++i) fixture.send(client, short_refused);
  fixture.pump();
  EXPECT_EQ(RoomFixture::only<network::Error>(RoomFixture::inbox(client)).size(), 8u);
  fixture.send(client, short_join);
  fixture.pump();
  EXPECT_TRUE(RoomFixture::inbox(client).empty()) << "the bucket is the Challenge's own";

  wire::Value refused = base_hello();
  refused.set("client", wire::Value::string("0.7.11"));
  for (int i = 0; i < 12; ++i) fixture.send(client, text_of(refused));
  fixture.pump();
  EXPECT_EQ(RoomFixture::only<network::Error>(RoomFixture::inbox(client)).size(), 12u);
  const std::string filled = network::fill_hello(short_join);
  ASSERT_EQ(filled.size(), network::CHALLENGE_BYTES);
  for (int i = 0; i < 12; ++i) fixture.send(client, filled);
  fixture.pump();
  const auto challenges = RoomFixture::only<network::Challenge>(RoomFixture::inbox(client));
  ASSERT_EQ(challenges.size(), 12u);
  EXPECT_LE(network::write_wire_message(challenges.front()).size(), network::CHALLENGE_BYTES);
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

// ----- party code guessing -----

network::UdpSocket socket_on(const std::string& address) {
  auto socket = network::open_udp(address);
  network::set_non_blocking(std::get<0>(socket));
  return std::get<0>(std::move(socket));
}

// A four-seat room whose sniper in seat 0 plays with party code ABCD: its pilot seat 2 opens only to
// that code, and every wrong code is answered "seat_unavailable".
TEST(RoomAbuse, PartyCodeGuesserIsSilencedWhileTheTeammateStillJoins) {
  RoomFixture fixture(network::kind_config(network::KIND_UNRANKED_FOUR, 1, 1));
  const auto sniper = RoomFixture::client_socket();
  wire::Value sniper_hello = base_hello();
  sniper_hello.set("seat", wire::Value::unsigned_integer(0));
  sniper_hello.set("party", wire::Value::string("ABCD"));
  ASSERT_FALSE(token_of(join(fixture, sniper, sniper_hello)).empty());

  const auto guesser = socket_on("127.0.0.1:0");
  wire::Value guess = base_hello();
  guess.set("seat", wire::Value::unsigned_integer(2));
  guess.set("party", wire::Value::string("WXYZ"));
  ASSERT_EQ(error_of(join(fixture, guesser, guess)), "seat_unavailable");
  // The guesser keeps one cookie for all its guesses.
  fixture.send(guesser, text_of(guess));
  fixture.pump();
  auto answers = RoomFixture::inbox(guesser);
  ASSERT_EQ(RoomFixture::only<network::Challenge>(answers).size(), 1u);
  guess.set("cookie", wire::Value::string(RoomFixture::only<network::Challenge>(answers).front().cookie));
  const std::vector<std::string> codes = {"WXYA", "WXYB", "WXYC", "WXYD", "WXYE", "WXYF", "WXYG", "WXYH", "WXYJ"};
  for (const std::string& code : codes) {
    guess.set("party", wire::Value::string(code));
    fixture.send(guesser, text_of(guess));
    fixture.pump();
    EXPECT_EQ(error_of(RoomFixture::inbox(guesser)), "seat_unavailable") << code;
  }
  // The eleventh guess within the minute, even the right one, is met with silence.
  for (const char* code : {"WXYK", "ABCD"}) {
    guess.set("party", wire::Value::string(code));
    fixture.send(guesser, text_of(guess));
    fixture.pump();
    EXPECT_TRUE(RoomFixture::inbox(guesser).empty()) << code;
  }
  // Another source (another address) with the right code still takes the seat.
  const auto teammate = socket_on("127.0.0.2:0");
  wire::Value mate = base_hello();
  mate.set("seat", wire::Value::unsigned_integer(2));
  mate.set("party", wire::Value::string("ABCD"));
  std::vector<network::SeatEvent> events;
  EXPECT_FALSE(token_of(join(fixture, teammate, mate, &events)).empty());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, network::SeatEvent::Kind::PilotJoined);
}

TEST(RoomAbuse, StrikesCountPerNetworkAndEndAfterTheSilence) {
  network::StrikeTable table;
  const network::Instant start = network::monotonic_now();
  const auto a = v6("[2001:db8:1:2::1]:5000");
  const auto same_net = v6("[2001:db8:1:2::ffff]:6000");
  const auto other_net = v6("[2001:db8:1:3::1]:5000");
  for (std::uint32_t i = 0; i + 1 < network::STRIKES_BEFORE_SILENCE; ++i) network::strike(table, a, start);
  EXPECT_FALSE(network::silenced(table, a, start));
  network::strike(table, same_net, start);
  EXPECT_TRUE(network::silenced(table, a, start));
  EXPECT_TRUE(network::silenced(table, same_net, start));
  EXPECT_FALSE(network::silenced(table, other_net, start));
  EXPECT_TRUE(network::silenced(table, a, network::add_seconds(start, 59.0)));
  EXPECT_FALSE(network::silenced(table, a, network::add_seconds(start, 60.0)));
  // A fresh minute counts from zero.
  network::strike(table, a, network::add_seconds(start, 61.0));
  EXPECT_FALSE(network::silenced(table, a, network::add_seconds(start, 61.0)));
}

TEST(RoomAbuse, AFullStrikeTableMakesNewcomersShareOneRecord) {
  network::StrikeTable table;
  const network::Instant now = network::monotonic_now();
  for (std::size_t i = 0; i < network::STRIKE_SOURCES; ++i) {
    const std::string text = "10." + std::to_string(i >> 16 & 0xFF) + "." + std::to_string(i >> 8 & 0xFF) + "." +
                             std::to_string(i & 0xFF) + ":1";
    network::strike(table, v6(text), now);
  }
  ASSERT_EQ(table.sources.size(), network::STRIKE_SOURCES);
  for (std::uint32_t i = 0; i < network::STRIKES_BEFORE_SILENCE; ++i) {
    network::strike(table, v6("192.168.0." + std::to_string(i) + ":1"), now);
  }
  EXPECT_EQ(table.sources.size(), network::STRIKE_SOURCES);
  EXPECT_TRUE(network::silenced(table, v6("192.168.1.1:1"), now));
  EXPECT_FALSE(network::silenced(table, v6("10.0.0.1:1"), now));
}

// ----- seats and joins per source -----

TEST(RoomAbuse, SeatsPerSourceReadsAWholeNumberElseTheDefault) {
  const std::vector<std::pair<std::optional<std::string>, std::uint32_t>> cases = {
      {std::nullopt, 4}, {"", 4}, {"0", 0}, {" 2 ", 2}, {"+3", 3}, {"-1", 4}, {"2.5", 4}, {"many", 4},
      {"99999999999", 4}, {"32", 32},
  };
  for (const auto& [text, cap] : cases) {
    const auto view = text ? std::optional<std::string_view>(*text) : std::nullopt;
    EXPECT_EQ(network::seats_per_source(view), cap) << text.value_or("(unset)");
  }
}

TEST(RoomAbuse, ASourceIsAnAddressOrASlash64) {
  EXPECT_EQ(network::source_text(v6("10.0.0.1:5")), "10.0.0.1");
  EXPECT_EQ(network::source_text(v6("[::ffff:10.0.0.1]:5")), "10.0.0.1");
  EXPECT_EQ(network::source_text(v6("[2001:db8:1:2::5]:7")), "2001:db8:1:2::/64");
  EXPECT_TRUE(network::same_source(v6("10.0.0.1:5"), v6("10.0.0.1:6")));
  EXPECT_TRUE(network::same_source(v6("10.0.0.1:5"), v6("[::ffff:10.0.0.1]:6")));
  EXPECT_FALSE(network::same_source(v6("10.0.0.1:5"), v6("10.0.0.2:5")));
  EXPECT_TRUE(network::same_source(v6("[2001:db8:1:2::5]:7"), v6("[2001:db8:1:2:ffff::1]:8")));
  EXPECT_FALSE(network::same_source(v6("[2001:db8:1:2::5]:7"), v6("[2001:db8:1:3::5]:7")));
}

// The cap refuses at the limit (0: never); a burst of joins then one a second; each refusal is counted
// and said at most once a minute.
TEST(RoomAbuse, TheSourceGateCapsSeatsAndPacesJoins) {
  using network::JoinCheck;
  const network::Instant start = network::monotonic_now();
  const auto from = v6("10.0.0.1:5");
  std::vector<std::string> log;
  network::SourceGate gate;
  EXPECT_EQ(network::check_join(gate, from, 3, start, log), JoinCheck::Admit);
  EXPECT_EQ(network::check_join(gate, from, 4, start, log), JoinCheck::SourceFull);
  EXPECT_EQ(network::check_join(gate, from, 4, start, log), JoinCheck::SourceFull);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Joins refused from 10.0.0.1: 1 since the last line; it holds as many seats as one source may "
                    "(VANTOR_SEATS_PER_SOURCE=4)");
  gate.seats_per_source = 0;
  EXPECT_EQ(network::check_join(gate, from, 40, start, log), JoinCheck::Admit);

  const auto busy = v6("10.0.0.2:5");
  for (int i = 0; i < static_cast<int>(network::JOIN_BUCKET.burst); ++i) {
    EXPECT_EQ(network::check_join(gate, busy, 0, start, log), JoinCheck::Admit) << i;
  }
  EXPECT_EQ(network::check_join(gate, busy, 0, start, log), JoinCheck::TooOften);
  EXPECT_EQ(network::check_join(gate, busy, 0, network::add_seconds(start, 0.5), log), JoinCheck::TooOften);
  EXPECT_EQ(network::check_join(gate, busy, 0, network::add_seconds(start, 1.0), log), JoinCheck::Admit);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "Joins refused from 10.0.0.2: 1 since the last line; it joins faster than one source may (16 at "
                    "once, then 1 a second)");
  // A minute after the last line the next refusal says how many went unsaid (the one at 0.5 s and itself).
  EXPECT_EQ(network::check_join(gate, busy, 0, network::add_seconds(start, 61.0), log), JoinCheck::Admit);
  for (int i = 0; i < 16; ++i) network::check_join(gate, busy, 0, network::add_seconds(start, 61.0), log);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[2].find(": 2 since the last line"), std::string::npos) << log[2];
}

// A table full of busy sources makes newcomers share one record; once the sources are idle again,
// newcomers get their own.
TEST(RoomAbuse, AFullSourceTableMakesNewcomersShareOneRecord) {
  using network::JoinCheck;
  const network::Instant now = network::monotonic_now();
  std::vector<std::string> log;
  network::SourceGate gate;
  const auto address = [](std::size_t i) {
    return v6("10." + std::to_string(i >> 16 & 0xFF) + "." + std::to_string(i >> 8 & 0xFF) + "." +
              std::to_string(i & 0xFF) + ":1");
  };
  for (std::size_t i = 0; i < network::SOURCE_RECORDS; ++i) network::check_join(gate, address(i), 0, now, log);
  ASSERT_EQ(gate.sources.size(), network::SOURCE_RECORDS);
  for (int i = 0; i < static_cast<int>(network::JOIN_BUCKET.burst); ++i) {
    EXPECT_EQ(network::check_join(gate, v6("192.168.0." + std::to_string(i) + ":1"), 0, now, log), JoinCheck::Admit);
  }
  EXPECT_EQ(network::check_join(gate, v6("192.168.1.1:1"), 0, now, log), JoinCheck::TooOften);
  EXPECT_EQ(network::check_join(gate, address(0), 0, now, log), JoinCheck::Admit) << "known sources keep their own";
  const network::Instant later = network::add_seconds(now, 2.0);
  EXPECT_EQ(network::check_join(gate, v6("192.168.1.1:1"), 0, later, log), JoinCheck::Admit);
  EXPECT_LT(gate.sources.size(), network::SOURCE_RECORDS);
}

// ----- the registry hand-off -----

constexpr std::string_view SECRET = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::map<std::string, std::string> unknown_then_claimed() {
  return {{"/verify", FakeRegistry::reply(404, R"({"error":"unknown_name"})")},
          {"/claim", FakeRegistry::reply(200, R"({"player":{"name":"Ace","points":0,"rung":0}})")}};
}

network::RoomEnvironment with_registry(const CountingRegistry& registry) {
  network::RoomEnvironment environment;
  environment.registry = registry::settings_from(registry.url(), "test-key");
  return environment;
}

// A named Hello with a proof over the cookie and the claim of the secret.
wire::Value named_hello(const std::string& name, const std::string& cookie) {
  wire::Value hello = base_hello();
  hello.set("name", wire::Value::string(name));
  hello.set("cookie", wire::Value::string(cookie));
  hello.set("proof", wire::Value::string(*registry::login_proof(SECRET, cookie)));
  hello.set("claim", wire::Value::string(*registry::secret_claim(SECRET)));
  return hello;
}

// Pumps until the room has answered the client with a Welcome, or `limit` passed.
std::vector<network::WireMessage> pump_until_welcome(RoomFixture& fixture, const network::UdpSocket& client,
                                                     std::chrono::milliseconds limit) {
  std::vector<network::WireMessage> got;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end && RoomFixture::only<network::Welcome>(got).empty()) {
    fixture.pump();
    for (auto& m : RoomFixture::inbox(client)) got.push_back(std::move(m));
    std::this_thread::sleep_for(2ms);
  }
  return got;
}

// A seated client that changes its name in every Hello makes at most one registry check per cooldown.
TEST(RoomAbuse, FreshNamesInEveryHelloDoNotFloodTheRegistry) {
  CountingRegistry registry(unknown_then_claimed());
  RoomFixture fixture(network::kind_config(network::KIND_UNRANKED, 1, 1), with_registry(registry));
  const auto client = RoomFixture::client_socket();
  fixture.send(client, text_of(base_hello()));
  fixture.pump();
  const auto challenge = RoomFixture::only<network::Challenge>(RoomFixture::inbox(client));
  ASSERT_EQ(challenge.size(), 1u);
  const std::string cookie = challenge.front().cookie;
  fixture.send(client, text_of(named_hello("Ace", cookie)));
  const auto welcomed = pump_until_welcome(fixture, client, 5s);
  const std::string token = token_of(welcomed);
  ASSERT_FALSE(token.empty());
  ASSERT_EQ(registry.count("/verify"), 1);
  fixture.send(client, network::write_wire_message(network::Ready{token}));

  const auto started = Clock::now();
  for (int i = 0; i < 250; ++i) {
    wire::Value hello = named_hello("Fresh" + std::to_string(i), cookie);
    hello.set("session", wire::Value::string(token));
    fixture.send(client, text_of(hello));
    fixture.pump();
    RoomFixture::inbox(client);
    std::this_thread::sleep_for(8ms);
  }
  // Let every check the room started finish.
  for (const auto settle = Clock::now() + 3s; Clock::now() < settle;) {
    fixture.pump();
    RoomFixture::inbox(client);
    std::this_thread::sleep_for(10ms);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const int allowed = 1 + static_cast<int>(std::ceil(seconds / network::REGISTRY_CHECK_COOLDOWN_SECONDS));
  EXPECT_LE(registry.count("/verify"), allowed);
  EXPECT_LE(registry.count("/claim"), allowed);
  ASSERT_EQ(fixture.room.peers.size(), 1u);
  EXPECT_EQ(fixture.room.peers[0].token, token);
}

// The worker answers a request that waited past the room's deadline as failed, without asking the
// registry; a request in time is asked.
TEST(RoomAbuse, WorkerDropsRequestsTheRoomHasGivenUpOn) {
  CountingRegistry registry(unknown_then_claimed());
  RoomFixture fixture(network::kind_config(network::KIND_UNRANKED, 1, 1), with_registry(registry));
  ASSERT_TRUE(fixture.room.registry_auth);
  auto& auth = *fixture.room.registry_auth;
  const network::Instant now = network::monotonic_now();
  network::AuthRequest stale;
  stale.id = 7;
  stale.name = "Ace";
  stale.proof = std::string(64, 'a');
  stale.cookie = "c";
  stale.queued = network::add_seconds(now, -network::REGISTRY_CHECK_SECONDS);
  network::AuthRequest fresh = stale;
  fresh.id = 8;
  fresh.queued = now;
  ASSERT_TRUE(auth.requests->try_send(stale));
  ASSERT_TRUE(auth.requests->try_send(fresh));
  std::vector<network::AuthVerdict> verdicts;
  for (const auto end = Clock::now() + 10s; Clock::now() < end && verdicts.size() < 2;) {
    for (auto& v : auth.verdicts->drain()) verdicts.push_back(std::move(v));
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(verdicts.size(), 2u);
  EXPECT_EQ(verdicts[0].id, 7u);
  EXPECT_EQ(verdicts[0].outcome.verdict, registry::Verdict::Failed);
  EXPECT_EQ(verdicts[1].id, 8u);
  EXPECT_EQ(registry.count("/verify"), 1);
}

// With the worker's queue full, a named joiner is answered at once as if the registry had timed out.
TEST(RoomAbuse, AFullCheckQueueAnswersAsATimeOut) {
  CountingRegistry registry(unknown_then_claimed(), 2000ms);
  RoomFixture fixture(network::kind_config(network::KIND_UNRANKED, 1, 1), with_registry(registry));
  auto& requests = *fixture.room.registry_auth->requests;
  network::AuthRequest filler;
  filler.name = "Ace";
  filler.proof = std::string(64, 'a');
  filler.cookie = "c";
  filler.queued = network::monotonic_now();
  // The worker takes the first request and sits on the slow registry; then the queue is topped up.
  ASSERT_TRUE(requests.try_send(filler));
  for (const auto end = Clock::now() + 10s; Clock::now() < end && registry.count("/verify") == 0;) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(registry.count("/verify"), 1);
  std::size_t queued = 0;
  while (requests.try_send(filler)) ++queued;
  EXPECT_EQ(queued, network::REGISTRY_QUEUE);

  const auto client = RoomFixture::client_socket();
  fixture.send(client, text_of(base_hello()));
  fixture.pump();
  const auto challenge = RoomFixture::only<network::Challenge>(RoomFixture::inbox(client));
  ASSERT_EQ(challenge.size(), 1u);
  std::vector<network::SeatEvent> events;
  fixture.send(client, text_of(named_hello("Bea", challenge.front().cookie)));
  events = fixture.pump();
  const auto answer = RoomFixture::inbox(client);
  ASSERT_EQ(RoomFixture::only<network::Welcome>(answer).size(), 1u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, network::SeatEvent::Kind::Joined);
  ASSERT_EQ(fixture.room.peers.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<network::Named>(fixture.room.peers[0].account));
}

}  // namespace
