// The lobby client against a scripted service socket (the clock handed to poll) and against the real
// lobby service process.
#include <gtest/gtest.h>
#include <poll.h>

#include "net/lobby/client.h"
#include "proto/lobby/codes.h"
#include "server/dedicated_server/process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lobby::LobbyClient;
using lobby::LobbyEvent;

// A timeout and a poll error both come back as false.
bool readable(int fd, int wait_ms = 3000) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, wait_ms) > 0;
}

// A service socket the test answers by hand.
struct ScriptedLobby {
  // Port 0 lets the system pick a free port, and the address is then read back from the socket.
  // Members are initialised in declaration order, so the socket has to stand before the address.
  network::UdpSocket socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  network::Address address = std::get<0>(network::local_address(socket));
  // Filled in by next_datagram with the sender of the last datagram. answer() sends there, so a
  // test must receive something from the client before it can reply.
  network::Address client;

  // The next datagram the client sent, raw.
  std::optional<std::string> next_datagram(int wait_ms = 3000) {
    if (!readable(socket.fd(), wait_ms)) return std::nullopt;
    std::array<char, 4096> buffer{};
    const auto got = network::receive(socket, buffer);
    if (!got) return std::nullopt;
    client = got->from;
    return std::string(buffer.data(), got->length);
  }
  // Empty both on silence and on a datagram that does not parse. Tests that expect silence use
  // next_datagram instead, where an unreadable datagram would still count.
  std::optional<lobby::Request> next_request(int wait_ms = 3000) {
    const auto datagram = next_datagram(wait_ms);
    if (!datagram) return std::nullopt;
    auto request = lobby::read_request(*datagram);
    if (!request) return std::nullopt;
    return *request;
  }
  void answer(const lobby::Reply& reply) const { network::send_text(socket, client, lobby::write_reply(reply)); }
};

// Each entry of ready adds one member, so {false, false, false} is a room of three. The token ends
// in the member's own number, which keeps the tokens of different members apart.
lobby::LobbyView view(std::uint64_t you, std::uint32_t round, std::vector<bool> ready, std::optional<lobby::Go> go = {}) {
  lobby::LobbyView v{"K2MX", "00000000000000a" + std::to_string(you), you, 0, wire::LobbyMode::TwoVsTwo, round, {}, go};
  for (const bool r : ready) v.members.push_back({"P", r, false});
  return v;
}

lobby::Go order(std::uint32_t seq, std::uint8_t seat) {
  return lobby::Go{seq, wire::LobbyMode::TwoVsTwo, 7823, 4, 15, seat, 1'800'000'012, std::string(32, 'a')};
}

network::Instant later(const network::Instant& from, double seconds) { return network::add_seconds(from, seconds); }

// Polls at `now` once the client's socket holds what the script sent.
LobbyEvent poll_after_reply(LobbyClient& client, const network::Instant& now) {
  // Without this wait the poll could run before the datagram has arrived, and the test would see
  // no event.
  EXPECT_TRUE(readable(client.socket.fd()));
  return client.poll(now);
}

// The order of the members matters: join needs the service's address, and t0 is read from the
// client. Joining already sends the first request, so each test begins with one datagram waiting
// at the service. Times are given as offsets from t0, which lets seconds pass without sleeping.
struct ClientScript : ::testing::Test {
  ScriptedLobby service;
  LobbyClient client = std::get<0>(LobbyClient::join(service.address, "k2-mx", "Ace"));
  network::Instant t0 = client.last_send;

  // The opening exchange: cookie, resend, state.
  void enter(const lobby::LobbyView& v) {
    // Taking the join off the socket gives the service the client's address and keeps it from
    // being mistaken for a later request. The state is then sent straight away, without a cookie
    // round.
    ASSERT_TRUE(service.next_request());
    service.answer(v);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(poll_after_reply(client, t0)));
    ASSERT_TRUE(client.view);
  }
};

TEST_F(ClientScript, RequestsArePaddedTo640AndTheCookieIsEchoedWithTheSameNonce) {
  const auto first = service.next_datagram();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 640u);
  const auto join = std::get<lobby::LobbyJoin>(*lobby::read_request(*first));
  EXPECT_EQ(join.code, "k2-mx");
  EXPECT_EQ(join.cookie, "");
  EXPECT_EQ(join.build, "0.7.12");
  EXPECT_EQ(join.nonce.size(), 16u);
  // The expected padding is found by measuring the same request with an empty pad. If that came to
  // 200 bytes, the pad would have to be 440 spaces.
  lobby::LobbyJoin bare = join;
  bare.pad.clear();
  const std::size_t bare_size = wire::write_document(lobby::request_to_value(bare)).size();
  EXPECT_EQ(join.pad, std::string(640 - bare_size, ' '));

  service.answer(lobby::LobbyCookie{"c0ffee"});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(poll_after_reply(client, t0)));
  // The resend comes out of the poll that read the cookie, with the clock still at t0, so it does
  // not wait for the one-second timer.
  const auto again = std::get<lobby::LobbyJoin>(*service.next_request());
  EXPECT_EQ(again.cookie, "c0ffee");
  EXPECT_EQ(again.nonce, join.nonce);

  service.answer(view(1, 3, {false, false}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(poll_after_reply(client, t0)));
  EXPECT_FALSE(client.pending);
  ASSERT_TRUE(client.view);
  // Once a state has arrived, the timer sends beats instead of joins. One is due a full second
  // after the last send: not at 0.9, but at 1.0. It carries the round and token of the view the
  // client holds.
  client.poll(later(t0, 0.9));
  EXPECT_FALSE(service.next_datagram(100));  // nothing due yet
  client.poll(later(t0, 1.0));
  const auto beat = std::get<lobby::LobbyBeat>(*service.next_request());
  EXPECT_EQ(beat.round, 3u);
  EXPECT_EQ(beat.token, client.view->token);
}

TEST_F(ClientScript, AnUnansweredOpeningIsResentEachSecond) {
  ASSERT_TRUE(service.next_request());
  client.poll(later(t0, 1.0));
  EXPECT_TRUE(std::holds_alternative<lobby::LobbyJoin>(*service.next_request()));
  // The resend at 1.0 restarted the timer, so nothing is due again before 2.0.
  client.poll(later(t0, 1.5));
  EXPECT_FALSE(service.next_datagram(100));
}

TEST_F(ClientScript, RepliesFromAnotherAddressAreIgnored) {
  ASSERT_TRUE(service.next_request());
  // Both service sockets are on the loopback address and differ only in port, so the port must be
  // part of the comparison. The reply itself is a valid state that would have been accepted from
  // the real service.
  ScriptedLobby stranger;
  network::send_text(stranger.socket, service.client, lobby::write_reply(view(1, 0, {false, false})));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(poll_after_reply(client, t0)));
  EXPECT_FALSE(client.view);
  EXPECT_TRUE(client.pending);
}

TEST_F(ClientScript, StartsAreReportedOnceEachInOrderWithTheCode) {
  enter(view(2, 1, {false, false, false}, order(4, 1)));  // a start seen on arrival is not reported
  // The start seen on arrival is remembered by its number, 4, so that only a different one, such
  // as 5 below, is reported.
  EXPECT_EQ(client.last_start, 4u);
  // A new start and a refusal arrive before one poll: both are reported, in order.
  service.answer(view(2, 2, {false, false, false}, order(5, 1)));
  service.answer(lobby::Error{"not_leader"});
  ASSERT_TRUE(readable(client.socket.fd()));
  // readable() is already true after the first datagram, so this gives the second one time to
  // arrive before the poll. A poll returns one event, and the notice must come out of the next
  // call.
  std::this_thread::sleep_for(50ms);
  const LobbyEvent first = client.poll(t0);
  ASSERT_TRUE(std::holds_alternative<lobby::Start>(first));
  const auto& start = std::get<lobby::Start>(first);
  EXPECT_EQ(start.code, "K2MX");
  // A two-against-two start carries a seat. Seat 1 is on side b, whose party code is derived from
  // the lobby code, so both sides can work out their party without being sent it.
  ASSERT_TRUE(start.seat);
  EXPECT_EQ(start.seat->seat, 1);
  EXPECT_EQ(start.seat->party, lobby::next_code("K2MX"));  // side b's party
  EXPECT_EQ(start.port, 7823);
  EXPECT_EQ(start.seats, 15);
  EXPECT_EQ(start.pass, std::string(32, 'a'));
  EXPECT_EQ(client.poll(t0), LobbyEvent(lobby::Notice{"not_leader"}));
  EXPECT_TRUE(client.view);  // a soft refusal keeps the lobby
  // The same start again is not reported.
  service.answer(view(2, 2, {false, false, false}, order(5, 1)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(poll_after_reply(client, t0)));
}

TEST_F(ClientScript, ReadyIsResentOnlyWhileTheRoundStands) {
  enter(view(1, 1, {false, false}));
  client.set_ready(true);
  // This beat must be taken off the socket here, or the check below would pass on it instead of on
  // the correcting beat.
  ASSERT_TRUE(service.next_request());  // the beat of set_ready
  // Same round, shown not ready: a beat goes out at once.
  service.answer(view(1, 1, {false, false}));
  poll_after_reply(client, t0);
  const auto beat = service.next_request(500);
  ASSERT_TRUE(beat);
  EXPECT_TRUE(std::get<lobby::LobbyBeat>(*beat).ready);
  // Someone joined (a new round): the wish is cleared and no beat follows.
  service.answer(view(1, 2, {false, false, false}));
  poll_after_reply(client, t0);
  EXPECT_FALSE(client.ready);
  EXPECT_FALSE(service.next_datagram(100));
}

TEST_F(ClientScript, AHardRefusalClosesTheLobby) {
  enter(view(1, 1, {false, false}));
  service.answer(lobby::Error{"lobby_kicked"});
  EXPECT_EQ(poll_after_reply(client, t0), LobbyEvent(lobby::Closed{"lobby_kicked"}));
  EXPECT_FALSE(client.view);
  // With the view gone there is no lobby to report to, so even a direct call sends nothing.
  client.beat();
  EXPECT_FALSE(service.next_datagram(100));
  // A late state after the close does not reopen it.
  service.answer(view(1, 1, {false, false}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(poll_after_reply(client, t0)));
  EXPECT_FALSE(client.view);
}

TEST_F(ClientScript, SixSilentSecondsLoseTheLobbyOnce) {
  enter(view(0, 0, {false}));
  // The limit is inclusive: 5.9 seconds of silence still keep the lobby and 6.0 lose it. The poll
  // at 12.5 is more than another six seconds later and shows that the loss is not reported again.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(client.poll(later(t0, 5.9))));
  EXPECT_EQ(client.poll(later(t0, 6.0)), LobbyEvent(lobby::Closed{"lobby_lost"}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(client.poll(later(t0, 12.5))));
  EXPECT_FALSE(client.view);
}

TEST(LobbyAddress, TheHostIsASettingThatStaysOnThisMachineByDefault) {
  ::unsetenv("VANTOR_LOBBY");
  // The variable is cleared first because the test may inherit one from its surroundings, and
  // again at the end because the environment is shared by all tests in the process.
  EXPECT_EQ(lobby::lobby_host(), "127.0.0.1");
  ::setenv("VANTOR_LOBBY", "lobby.example", 1);
  EXPECT_EQ(lobby::lobby_host(), "lobby.example");
  ::unsetenv("VANTOR_LOBBY");
}

TEST(LobbyAddress, ResolvesOnTheLobbyPort) {
  const auto v4 = lobby::resolve_address("127.0.0.1");
  ASSERT_TRUE(network::ok(v4));
  EXPECT_EQ(std::get<0>(v4).text(), "127.0.0.1:7860");
  const auto v6 = lobby::resolve_address("::1");
  ASSERT_TRUE(network::ok(v6));
  EXPECT_EQ(std::get<0>(v6).text(), "[::1]:7860");
  // The .invalid ending is reserved and never resolves, so this lookup fails on any network.
  const auto none = lobby::resolve_address("no-such-host.invalid");
  ASSERT_FALSE(network::ok(none));
  EXPECT_EQ(std::get<network::NetError>(none).message(), "no lobby address");
}

// --- Against the real service -------------------------------------------------------------------------

// Polls with the real clock until `done` or the bound; every event is collected.
template <class Done>
bool poll_until(std::vector<LobbyClient*> clients, std::vector<LobbyEvent>& events, Done done,
                std::chrono::milliseconds bound = 5s) {
  // done is checked after each round of polls, so it sees the events just collected. A done that
  // is never true turns the call into a fixed run of length bound, which is how the test below
  // shows that nothing more arrives.
  const auto end = Clock::now() + bound;
  while (Clock::now() < end) {
    for (LobbyClient* c : clients) {
      const LobbyEvent event = c->poll(network::monotonic_now());
      if (!std::holds_alternative<std::monostate>(event)) events.push_back(event);
    }
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(LobbyClientWithService, TwoPlayersStartTogether) {
  VantorProcess process({"--lobby", ANY_LOOPBACK_PORT, "--lobby-dev-rooms"});
  // The service picks its own port and the test reads it from the service's output. A port of 0
  // means none was found, and the failure then prints how the process ended.
  const std::uint16_t port = process.wait_for_port("lobby service on ", 10s);
  ASSERT_NE(port, 0) << "\n" << process.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const auto service = std::get<0>(network::resolve(address)).front();

  LobbyClient leader = std::get<0>(LobbyClient::create(service, "Ace"));
  std::vector<LobbyEvent> events;
  // The second player needs the lobby code, which is known only once the leader has a view.
  ASSERT_TRUE(poll_until({&leader}, events, [&] { return leader.view.has_value(); }));
  LobbyClient second = std::get<0>(LobbyClient::join(service, leader.view->code, "Bee"));
  ASSERT_TRUE(poll_until({&leader, &second}, events, [&] {
    return second.view && leader.view->members.size() == 2;
  }));
  leader.set_mode(wire::LobbyMode::Duel);
  // A wish to be ready is dropped when the round changes, so the mode has to settle on both
  // clients before either one gets ready.
  ASSERT_TRUE(poll_until({&leader, &second}, events, [&] {
    return leader.view->mode == wire::LobbyMode::Duel && second.view->mode == wire::LobbyMode::Duel;
  }));
  leader.set_ready(true);
  second.set_ready(true);
  ASSERT_TRUE(poll_until({&leader, &second}, events, [&] {
    return leader.view->members[0].ready && leader.view->members[1].ready;
  }));
  // Creating, joining, changing the mode and getting ready only update the views. As events is
  // still empty here, the two counted next can only come from the start.
  EXPECT_TRUE(events.empty());
  leader.go(7901);
  ASSERT_TRUE(poll_until({&leader, &second}, events, [&] { return events.size() >= 2; }));
  // Both hear of the start exactly once, through the go's answer and a beat; nothing more in 2 s.
  poll_until({&leader, &second}, events, [] { return false; }, 2s);
  ASSERT_EQ(events.size(), 2u);
  for (const LobbyEvent& event : events) {
    ASSERT_TRUE(std::holds_alternative<lobby::Start>(event));
    const auto& start = std::get<lobby::Start>(event);
    EXPECT_EQ(start.code, leader.view->code);
    EXPECT_EQ(start.port, 7901);
    EXPECT_EQ(start.size, 2);
    EXPECT_EQ(start.mode, wire::LobbyMode::Duel);
    // A duel start names no seat, unlike a two-against-two start.
    EXPECT_FALSE(start.seat);
  }
  // A refused start is a notice.
  leader.go(7901);
  // The two starts must go first, or the wait below would end at once on old events.
  events.clear();
  ASSERT_TRUE(poll_until({&leader}, events, [&] { return !events.empty(); }));
  EXPECT_EQ(events.front(), LobbyEvent(lobby::Notice{"not_ready"}));
  second.leave();
  ASSERT_TRUE(poll_until({&leader}, events, [&] { return leader.view->members.size() == 1; }));

  // The service goes away: six seconds without a reply lose the lobby, once.
  ::kill(process.pid, SIGKILL);
  // An exit by signal is reported as 128 plus the signal number, here 128 + 9 = 137.
  ASSERT_EQ(process.wait_exit(20s), 128 + SIGKILL) << "\n" << process.ending();
  const network::Instant silent_from = network::monotonic_now();
  // This poll takes in a reply the service may have sent before it was killed, so last_receive no
  // longer moves. The six seconds are counted from that moment on a made-up clock, so the test
  // does not have to wait for them.
  leader.poll(silent_from);
  const network::Instant lost_at = network::add_seconds(leader.last_receive, 6.0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(leader.poll(network::add_seconds(lost_at, -0.1))));
  EXPECT_EQ(leader.poll(lost_at), LobbyEvent(lobby::Closed{"lobby_lost"}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(leader.poll(network::add_seconds(lost_at, 7.0))));
}

}  // namespace
