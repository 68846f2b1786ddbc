// The lobby service as a real process on loopback: its wiring, not its rules.
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "net/lobby/client.h"
#include "net/lobby/protocol.h"
#include "net/network/transport.h"
#include "proto/lobby/hold.h"
#include "proto/network/messages.h"
#include "server/dedicated_server/process.h"
#include "server/lobby/service.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Looks through all the error output gathered so far, so text that arrived before the call counts.
// The search comes before the time check, which means output read by the last pump is still
// considered.
bool wait_for_error_output(VantorProcess& process, const std::string& text, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (process.err_text.find(text) == std::string::npos) {
    if (Clock::now() > end) return false;
    process.pump_output(20ms);
  }
  return true;
}

// One datagram out and at most one back, with no retry. A timeout, a failed receive and an
// unreadable reply all come back as an empty result, so callers assert on it before looking at the
// kind.
std::optional<lobby::Reply> ask(const network::UdpSocket& socket, const network::Address& service, const std::string& datagram) {
  network::send_text(socket, service, datagram);
  pollfd fd{socket.fd(), POLLIN, 0};
  // poll gives 0 after three seconds of quiet and a negative number on error; both end the wait.
  if (::poll(&fd, 1, 3000) <= 0) return std::nullopt;
  std::array<char, 4096> buffer{};
  const auto got = network::receive(socket, buffer);
  if (!got) return std::nullopt;
  auto reply = lobby::read_reply(std::string_view(buffer.data(), got->length));
  if (!reply) return std::nullopt;
  return *reply;
}

TEST(LobbyProcess, ServesTheCookieRoundTripAndACreate) {
  ::unsetenv("LOBBY_SECRET");
  // The variable is cleared before this line because a child process takes its environment when it
  // starts. With a secret left over from the caller's shell, the notice expected below would not
  // appear.
  VantorProcess service({"--lobby", ANY_LOOPBACK_PORT});
  const std::uint16_t port = service.wait_for_port("lobby service on ", 10s);
  ASSERT_NE(port, 0) << "\n" << service.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // Includes the whole address and the line end, so a port that was cut short or misread does not
  // match.
  ASSERT_TRUE(wait_for_error_output(service, "lobby service on " + address + "\n", 10s)) << service.err_text;
  EXPECT_TRUE(wait_for_error_output(service, "no LOBBY_SECRET, so rooms will hold no seats for lobbies\n", 2s));

  const auto socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  const auto target = std::get<0>(network::resolve(address)).front();
  // The same object is sent again with only its cookie filled in. Its nonce stays "n1", so the
  // later create returns the lobby made first and the two codes can be compared.
  lobby::LobbyCreate create{"Ace", "", "n1", "0.7.12", ""};
  const auto cookie = ask(socket, target, lobby::write_request(create));
  ASSERT_TRUE(cookie && std::holds_alternative<lobby::LobbyCookie>(*cookie));
  create.cookie = std::get<lobby::LobbyCookie>(*cookie).cookie;
  const auto state = ask(socket, target, lobby::write_request(create));
  ASSERT_TRUE(state && std::holds_alternative<lobby::LobbyView>(*state));
  EXPECT_EQ(std::get<lobby::LobbyView>(*state).members.at(0).name, "ACE");
  // A datagram longer than the receive buffer is dropped whole; the service goes on.
  std::string oversized = lobby::write_request(create);
  // White space after a document is accepted in itself, so the added 3,000 blanks leave length as
  // the only reason to drop this datagram.
  oversized.append(3000, ' ');
  network::send_text(socket, target, oversized);
  const auto again = ask(socket, target, lobby::write_request(create));
  ASSERT_TRUE(again && std::holds_alternative<lobby::LobbyView>(*again));
  EXPECT_EQ(std::get<lobby::LobbyView>(*again).code, std::get<lobby::LobbyView>(*state).code);
}

TEST(LobbyProcess, APortAlreadyTakenEndsWithOneLineAndStatusOne) {
  // Must stay open until the loop ends, since the bound socket is what keeps the port occupied.
  const auto taken = std::get<0>(network::open_udp("127.0.0.1:0"));
  const std::uint16_t port = std::get<0>(network::local_address(taken)).port();
  // Two ways to fail at startup, a port in use and a port that is not a number, must end alike:
  // status 1 and a single line beginning with "lobby: ".
  for (const std::string& value : std::vector<std::string>{"127.0.0.1:" + std::to_string(port), "127.0.0.1:notaport"}) {
    VantorProcess service({"--lobby", value});
    EXPECT_EQ(service.wait_exit(10s), 1) << value << "\n" << service.ending();
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(service.err_text.rfind("lobby: ", 0), 0u) << service.err_text;
    EXPECT_EQ(std::count(service.err_text.begin(), service.err_text.end(), '\n'), 1) << service.err_text;
  }
}

// SIGINT or SIGTERM in the middle of a client's exchange: the service answers what it holds, says it
// stopped and exits 0.
TEST(LobbyProcess, AStopSignalMidExchangeEndsWithStatusZero) {
  ::unsetenv("LOBBY_SECRET");
  // Each signal gets a process of its own, since the one before has exited.
  for (const int signal : {SIGTERM, SIGINT}) {
    VantorProcess service({"--lobby", ANY_LOOPBACK_PORT});
    const std::uint16_t port = service.wait_for_port("lobby service on ", 10s);
    ASSERT_NE(port, 0) << service.err_text;
    const auto socket = std::get<0>(network::open_udp("127.0.0.1:0"));
    const auto target = std::get<0>(network::resolve("127.0.0.1:" + std::to_string(port))).front();
    // The client now holds a cookie but has not sent its create, which leaves the exchange half
    // done when the signal arrives.
    const auto cookie = ask(socket, target, lobby::write_request(lobby::LobbyCreate{"Ace", "", "n1", "0.7.12", ""}));
    ASSERT_TRUE(cookie && std::holds_alternative<lobby::LobbyCookie>(*cookie));
    const auto signalled = Clock::now();
    ::kill(service.pid, signal);
    EXPECT_EQ(service.wait_exit(10s), 0) << signal << ": " << service.err_text;
    // Printed for the log only; the test sets no limit on the time apart from the ten seconds of
    // the wait.
    std::printf("signal %d: exited %.3f s after it\n", signal, std::chrono::duration<double>(Clock::now() - signalled).count());
    EXPECT_NE(service.err_text.find("lobby service stopped\n"), std::string::npos) << service.err_text;
  }
}

// What a joiner's Hello carries here (built as a plain object: a written "spectator_key" marks a spectator).
struct Joiner {
  std::string name;
  // Empty for a stranger, whose Hello then has no lobby fields at all.
  std::optional<lobby::Start> hold;
};

// The cookie field is written even while it is empty, as in the first Hello of a join. The hold's
// fields are copied just as given, so a test can change one of them and send a Hello that no
// longer fits its pass.
std::string hello_text(const Joiner& joiner, const std::string& cookie) {
  wire::Value hello = wire::Value::object();
  hello.set("kind", wire::Value::string("Hello"));
  hello.set("protocol", wire::Value::unsigned_integer(network::PROTOCOL));
  hello.set("supports_maps", wire::Value::boolean(true));
  hello.set("name", wire::Value::string(joiner.name));
  hello.set("client", wire::Value::string("0.7.12"));
  hello.set("cookie", wire::Value::string(cookie));
  if (joiner.hold) {
    hello.set("lobby", wire::Value::string(joiner.hold->code));
    hello.set("lobby_size", wire::Value::unsigned_integer(joiner.hold->size));
    // A mask of zero is left out of the Hello instead of being sent as 0.
    if (joiner.hold->seats != 0) hello.set("lobby_seats", wire::Value::unsigned_integer(joiner.hold->seats));
    hello.set("lobby_until", wire::Value::unsigned_integer(joiner.hold->until));
    hello.set("lobby_pass", wire::Value::string(joiner.hold->pass));
  }
  return wire::write_document(hello);
}

// A joiner of a room speaking the game protocol by hand: the cookie round trip, then Welcome or Error.
std::variant<network::Welcome, network::Error, std::monostate> join_room(const network::Address& room, const Joiner& joiner) {
  // A new socket for each join means a new source port, so the room sees every joiner as a
  // separate sender.
  const auto socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  std::string cookie;
  // The first Hello goes out with an empty cookie and normally draws a Challenge; the second
  // repeats it with the cookie received. If nothing usable comes within two seconds, the second
  // round sends the same Hello again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    network::send_text(socket, room, hello_text(joiner, cookie));
    const auto end = Clock::now() + 2s;
    while (Clock::now() < end) {
      pollfd fd{socket.fd(), POLLIN, 0};
      // Short waits of 100 ms bring the loop back to its deadline, even when the room stays quiet.
      if (::poll(&fd, 1, 100) <= 0) continue;
      std::array<char, 16384> buffer{};
      const auto got = network::receive(socket, buffer);
      if (!got) continue;
      auto message = network::read_wire_message(std::string_view(buffer.data(), got->length));
      if (!message) continue;
      if (auto* challenge = std::get_if<network::Challenge>(&*message)) {
        cookie = challenge->cookie;
        // Leaves only the inner loop, so that the next attempt sends the Hello with the new
        // cookie.
        break;
      }
      if (auto* welcome = std::get_if<network::Welcome>(&*message)) {
        // Sent before returning, because the socket closes with this function and the room would
        // get no confirmation afterwards.
        network::send_message(socket, room, network::Ready{welcome->token});  // a confirmed player holds
        return *welcome;
      }
      if (auto* error = std::get_if<network::Error>(&*message)) return *error;
    }
  }
  // Reached when neither a Welcome nor an Error came in either attempt. Callers test for the kind
  // they expect, so this fails their assertion.
  return std::monostate{};
}

// A start from the lobby service holds the room named in it: the members get in, a stranger finds the
// room full while the hold lasts.
TEST(LobbyProcess, AStartHoldsTheRoomForItsMembers) {
  constexpr std::string_view SECRET = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  ::setenv("LOBBY_SECRET", std::string(SECRET).c_str(), 1);
  // Both processes start between setting and clearing the variable, so they share one secret: the
  // lobby service signs the hold with it and the room checks the signature.
  VantorProcess service({"--lobby", ANY_LOOPBACK_PORT, "--lobby-dev-rooms"});
  // The room's port is one the system hands out, far above 7900: a lobby with the dev switch may name it.
  VantorProcess room({"--server", ANY_LOOPBACK_PORT});
  ::unsetenv("LOBBY_SECRET");
  const std::uint16_t lobby_port = service.wait_for_port("lobby service on ", 10s);
  ASSERT_NE(lobby_port, 0) << "\n" << service.ending();
  const std::string lobby_address = "127.0.0.1:" + std::to_string(lobby_port);
  EXPECT_EQ(service.err_text.find("no LOBBY_SECRET"), std::string::npos);
  const std::uint16_t room_port = room.wait_for_port("listening on ", 10s);
  ASSERT_NE(room_port, 0) << room.out_text << "\n" << room.ending();
  // Even with the dev switch the lobby refuses ports below this bound. Checking here shows an
  // unlucky port at once, not later as a start that does not arrive.
  ASSERT_GE(room_port, lobby::DEV_ROOMS_FROM);
  const std::string room_address = "127.0.0.1:" + std::to_string(room_port);

  const auto lobby_at = std::get<0>(network::resolve(lobby_address)).front();
  std::vector<lobby::LobbyClient> members;
  members.push_back(std::get<0>(lobby::LobbyClient::create(lobby_at, "Ace")));
  std::vector<lobby::Start> starts;
  // Every pass polls all clients, so the other member keeps going while the test waits for one of
  // them. Starts are collected on the way, and `done` is asked once more after the deadline, so a
  // condition met in the last pass still counts.
  const auto poll_all = [&](auto done) {
    const auto end = Clock::now() + 5s;
    while (Clock::now() < end && !done()) {
      for (auto& m : members) {
        const auto event = m.poll(network::monotonic_now());
        if (const auto* start = std::get_if<lobby::Start>(&event)) starts.push_back(*start);
      }
      std::this_thread::sleep_for(10ms);
    }
    return done();
  };
  ASSERT_TRUE(poll_all([&] { return members[0].view.has_value(); }));
  members.push_back(std::get<0>(lobby::LobbyClient::join(lobby_at, members[0].view->code, "Bee")));
  // Waits for both sides: Bee has her view and the leader's view shows two members. Duel needs
  // exactly two, so the start would be refused before that.
  ASSERT_TRUE(poll_all([&] { return members[1].view && members[0].view->members.size() == 2; }));
  members[0].set_mode(wire::LobbyMode::Duel);
  // A change of mode clears everyone's readiness and begins a new round. Both clients must have
  // seen Duel before they say they are ready, or the ready flag would belong to the old round.
  ASSERT_TRUE(poll_all([&] { return members[0].view->mode == wire::LobbyMode::Duel && members[1].view->mode == wire::LobbyMode::Duel; }));
  for (auto& m : members) m.set_ready(true);
  ASSERT_TRUE(poll_all([&] { return members[0].view->members[0].ready && members[0].view->members[1].ready; }));
  members[0].go(room_port);
  ASSERT_TRUE(poll_all([&] { return starts.size() == 2; }));
  // It does not matter whose start came first. The Hello carries only the code, size, seats, end
  // time and pass, which are the same for both members; the seat of one's own is not sent.
  const lobby::Start start = starts[0];
  EXPECT_EQ(start.pass.size(), 32u);
  EXPECT_EQ(start.port, room_port);

  const auto room_at = std::get<0>(network::resolve(room_address)).front();
  const auto first = join_room(room_at, Joiner{"ACE", start});
  ASSERT_TRUE(std::holds_alternative<network::Welcome>(first))
      << first.index() << " " << (first.index() == 1 ? std::get<network::Error>(first).code : "") << room.err_text << room.out_text;
  // Only one player is in the room, so it is the hold on Bee's seat that makes it full for a
  // stranger.
  const auto refused = join_room(room_at, Joiner{"CAT", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<network::Error>(refused));
  EXPECT_EQ(std::get<network::Error>(refused).code, "room_full");
  // The held seat goes only to a Hello with the hold's valid signature: the lobby's code alone, a pass
  // signed by another secret, or one whose signed fields were changed, find the room full.
  const auto other_secret = lobby::secret_from(std::string(64, '7'));
  ASSERT_TRUE(other_secret.has_value());
  struct Forgery {
    const char* what;
    lobby::Start hold;
  };
  std::vector<Forgery> forgeries;
  forgeries.push_back({"the code alone", starts[1]});
  forgeries.back().hold.pass.clear();
  forgeries.push_back({"another secret", starts[1]});
  // Every signed field is right and only the key differs, so a refusal can come from the signature
  // alone.
  forgeries.back().hold.pass = lobby::hold_token(*other_secret, starts[1].code, room_port, starts[1].size, starts[1].seats,
                                                 starts[1].until);
  forgeries.push_back({"another seat mask", starts[1]});
  // Flipping the two lowest bits gives a different mask whatever the signed one was; 0 becomes 3,
  // for example. The pass stays the original one and no longer fits.
  forgeries.back().hold.seats = static_cast<std::uint8_t>(starts[1].seats ^ 0x3);
  forgeries.push_back({"another size", starts[1]});
  forgeries.back().hold.size = static_cast<std::uint8_t>(starts[1].size + 1);
  for (const Forgery& forgery : forgeries) {
    const auto guessed = join_room(room_at, Joiner{"DOG", forgery.hold});
    ASSERT_TRUE(std::holds_alternative<network::Error>(guessed)) << forgery.what;
    EXPECT_EQ(std::get<network::Error>(guessed).code, "room_full") << forgery.what;
  }
  // The true holder comes last, which shows that none of the refused attempts took the seat or
  // ended the hold. A hold runs for seconds only, so the joins above must not dawdle.
  EXPECT_TRUE(std::holds_alternative<network::Welcome>(join_room(room_at, Joiner{"BEE", starts[1]})));
}

}  // namespace
