/*
 * Drives pump_at with real loopback datagrams and checks both the events it returns and the
 * replies it sends. A typical test builds a Room, hands message texts to pass, then looks at the
 * events, the collected replies or the server's peer list. A client has to join with hello before
 * input can be built, because the token is read from the first peer. The test supplies the clock,
 * so time-outs need no waiting, while replies are gathered in real time.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <array>

#include "net/network/cookies.h"
#include "net/network_deathmatch/pump.h"
#include "net/network_deathmatch/sending.h"
#include "proto/network_deathmatch/messages.h"

namespace network_deathmatch {
namespace {

// Both pump_at and Room::cookie use this one second, so a cookie made by the test falls in the
// same window the server checks.
constexpr std::uint64_t UNIX_NOW = 1'800'000'000;

// Time-outs run on this clock, counted from a fixed base. It moves apart from UNIX_NOW, so a pass
// ten seconds later still sees the same cookie window.
network::Instant at(double seconds) { return network::add_seconds(network::Instant{1000, 0}, seconds); }

// A room socket on loopback and one client; every pass runs at an instant the test chooses.
struct Room {
  DmServer server;
  network::UdpSocket client;
  network::Address room_address;
  network::Address client_address;
  std::size_t next_seat = 0;
  // Unset means seats without limit; zero makes the seat taker refuse.
  std::optional<std::size_t> seats_left;
  std::vector<std::string> replies;

  // Port 0 lets the system pick free ports, so the real addresses are read back after binding.
  explicit Room(bool hunt = false) {
    server.socket = std::get<0>(network::bind_udp("127.0.0.1:0", MapId::GrandCourtyard, hunt));
    room_address = std::get<0>(network::local_address(server.socket.socket));
    client = std::get<0>(network::open_udp("127.0.0.1:0"));
    client_address = std::get<0>(network::local_address(client));
  }
  // Sends the texts and runs one pass once they have arrived.
  std::vector<DmEvent> pass(const std::vector<std::string>& texts, double seconds = 0.0) {
    for (const auto& text : texts) network::send_text(client, room_address, text);
    if (!texts.empty()) {
      pollfd fd{server.socket.socket.fd(), POLLIN, 0};
      ::poll(&fd, 1, 2000);
    }
    // Hands out seats 0, 1, 2 and so on; an empty result tells the pump that the room is full.
    const SeatTaker take = [this]() -> std::optional<std::size_t> {
      if (seats_left && *seats_left == 0) return std::nullopt;
      if (seats_left) --*seats_left;
      return next_seat++;
    };
    auto events = pump_at(server, take, at(seconds), UNIX_NOW);
    collect();
    return events;
  }
  // Gathers replies until the client socket has been quiet for 50 ms. A test that expects no reply
  // relies on that wait, and replies from earlier passes stay in the list until the test clears
  // it.
  void collect() {
    std::array<char, 16384> buffer{};
    pollfd fd{client.fd(), POLLIN, 0};
    while (::poll(&fd, 1, 50) > 0) {
      const auto got = network::receive(client, buffer);
      if (!got) break;
      replies.emplace_back(buffer.data(), got->length);
    }
  }
  // The cookie depends on this server's key and this client's address, so one made for another
  // Room does not fit here.
  std::string cookie() const {
    return network::hello_cookie(server.socket.cookie_key, client_address, UNIX_NOW / network::COOKIE_WINDOW_SECONDS);
  }
  // The defaults make a Hello that an ordinary deathmatch room accepts at once, with the cookie
  // already filled in; tests change one argument to provoke one refusal.
  std::string hello(std::string client_version = "0.7.12", bool deathmatch = true, bool hunt = false,
                    std::string outfit = "canopy") const {
    return write_dm_message(Hello{7, deathmatch, hunt, cookie(), "  ab c-d_!", outfit, client_version});
  }
  // Needs a joined peer: peers.at(0) throws when nobody holds a seat.
  std::string input(std::uint64_t seq, std::uint64_t fire = 0) const {
    network::InputPacket packet;
    packet.seq = seq;
    packet.fire = fire;
    return write_dm_message(network::Input{server.peers.at(0).token, packet});
  }
};

// Picks the events of one type and keeps their order.
template <class T>
std::vector<T> of(const std::vector<DmEvent>& events) {
  std::vector<T> out;
  for (const auto& e : events) {
    if (const auto* t = std::get_if<T>(&e)) out.push_back(*t);
  }
  return out;
}

TEST(DeathmatchPump, TwoHellosFromOneAddressGetOneSeatAndTheSameWelcome) {
  Room room;
  // Both Hellos are read in the same pass, as when a client repeats itself before the Welcome
  // arrives. The second must not take seat 1 or change the token, hence the byte-for-byte
  // comparison of the replies.
  const auto events = room.pass({room.hello(), room.hello()});
  const auto joined = of<Joined>(events);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].name, "AB C-D_");
  EXPECT_EQ(joined[0].outfit, OutfitId::Canopy);
  ASSERT_EQ(room.replies.size(), 2u);
  EXPECT_EQ(room.replies[0], room.replies[1]);
  const auto welcome = std::get<Welcome>(*read_dm_message(room.replies[0]));
  EXPECT_EQ(welcome.id, 0u);
  EXPECT_EQ(welcome.token, room.server.peers[0].token);
  EXPECT_EQ(room.replies[0].find("\"hunt\""), std::string::npos);
}

TEST(DeathmatchPump, RefusalCodesAndChallenges) {
  struct Case {
    bool hunt_room;
    std::string hello;
    std::string reply_part;
  };
  Room probe;
  // An empty client version is let in while an older one is refused. The last two rows show the
  // order of checks: a wrong cookie alone brings a Challenge, but a wrong protocol number is
  // refused even with no cookie.
  const std::vector<Case> cases = {
      {false, probe.hello("0.7.11"), "\"code\":\"protocol_mismatch\""},
      {false, probe.hello(""), "\"kind\":\"Welcome\""},
      {false, probe.hello("0.7.12", false), "\"code\":\"deathmatch_update_required\""},
      {true, probe.hello("0.7.12", false, false), "\"code\":\"hunt_update_required\""},
      {false, write_dm_message(Hello{7, true, false, "00", "x", "", ""}), "\"kind\":\"Challenge\""},
      {false, write_dm_message(Hello{8, true, false, "", "x", "", ""}), "\"code\":\"protocol_mismatch\""},
  };
  for (const Case& c : cases) {
    // A fresh room for each row keeps a seat or peer from one row out of the next.
    Room room(c.hunt_room);
    std::string hello = c.hello;
    // Cookies are bound to the sender: rewrite the probe's for this room and client.
    const std::string stale = probe.cookie();
    // The rows with a hand-written cookie do not contain the probe's, so they go out unchanged.
    if (const auto pos = hello.find(stale); pos != std::string::npos) hello.replace(pos, stale.size(), room.cookie());
    room.pass({hello});
    ASSERT_EQ(room.replies.size(), 1u) << c.hello;
    EXPECT_NE(room.replies[0].find(c.reply_part), std::string::npos) << c.hello << " -> " << room.replies[0];
  }
}

TEST(DeathmatchPump, AFullRoomRefusesAndUnknownOutfitsReadAsTheFirst) {
  Room room;
  // The Hello itself is valid, so the refusal comes from the seat taker alone.
  room.seats_left = 0;
  room.pass({room.hello()});
  ASSERT_EQ(room.replies.size(), 1u);
  EXPECT_NE(room.replies[0].find("room_full"), std::string::npos);

  Room other;
  const auto joined = of<Joined>(other.pass({other.hello("0.7.12", true, false, "ballgown")}));
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].outfit, OutfitId::Vanguard);
}

TEST(DeathmatchPump, InputsMustGrowInSequenceAndCountersStayClose) {
  Room room;
  room.pass({room.hello()});
  auto inputs = of<InputArrived>(room.pass({room.input(50, 7000)}));  // the first input sets any baseline
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_TRUE(of<InputArrived>(room.pass({room.input(50, 7000)})).empty());
  // Counter steps are measured from the last accepted input. Going from 7000 to 8025 is 1025 and
  // is dropped, which leaves 7000 as the base, so 8024 in the next packet is a step of exactly
  // 1024 and passes.
  EXPECT_TRUE(of<InputArrived>(room.pass({room.input(51, 7000 + 1025)})).empty());
  EXPECT_EQ(of<InputArrived>(room.pass({room.input(52, 7000 + 1024)})).size(), 1u);
  EXPECT_TRUE(of<InputArrived>(room.pass({room.input(53, 7000)})).empty());  // a counter went back
}

TEST(DeathmatchPump, SilenceOfExactlyTenSecondsStaysLongerLeaves) {
  Room room;
  room.pass({room.hello()}, 0.0);
  EXPECT_TRUE(of<Left>(room.pass({}, 10.0)).empty());
  // The Hello is read in the same pass that finds the silence too long, and the Left still comes,
  // as the last event.
  const auto events = room.pass({room.hello()}, 10.001);  // a re-Hello does not count as heard
  const auto left = of<Left>(events);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].seat, 0u);
  EXPECT_TRUE(std::holds_alternative<Left>(events.back()));
  EXPECT_TRUE(room.server.peers.empty());
}

// The time-out counts wall time between accepted inputs, not passes or steps: a client whose frames take
// a second each (one input a frame) keeps its seat however long it plays; one stalled past ten seconds
// leaves.
TEST(DeathmatchPump, OneInputASecondKeepsTheSeatAndAStallPastTenSecondsLeaves) {
  Room room;
  room.pass({room.hello()}, 0.0);
  // Fifteen frames run past ten seconds after the Hello, so the seat survives only if accepted
  // inputs restart the count. The last one is at 15, which makes 25.0 exactly ten seconds of
  // silence and 25.5 too many.
  for (std::uint64_t frame = 1; frame <= 15; ++frame) {
    const auto events = room.pass({room.input(frame)}, static_cast<double>(frame));
    ASSERT_TRUE(of<Left>(events).empty()) << frame;
    ASSERT_EQ(of<InputArrived>(events).size(), 1u) << frame;
  }
  EXPECT_TRUE(of<Left>(room.pass({}, 25.0)).empty());
  EXPECT_EQ(of<Left>(room.pass({}, 25.5)).size(), 1u);
}

TEST(DeathmatchPump, GoodbyeNeedsTheTokenAndStatusNeedsTheFullPad) {
  Room room;
  room.pass({room.hello()});
  EXPECT_TRUE(of<Left>(room.pass({write_dm_message(network::Goodbye{"feed"})})).empty());
  const auto left = of<Left>(room.pass({write_dm_message(network::Goodbye{room.server.peers[0].token})}));
  EXPECT_EQ(left.size(), 1u);

  room.replies.clear();
  // Measures the message with an empty pad, then adds one p for each byte still lacking, so the
  // whole text is exactly the asked length. The length must not be below that of the unpadded
  // message, or the unsigned subtraction wraps.
  auto status = [](std::size_t bytes) {
    std::string text = write_dm_message(network::Status{9, ""});
    return write_dm_message(network::Status{9, std::string(bytes - text.size(), 'p')});
  };
  room.pass({status(255)});
  EXPECT_TRUE(room.replies.empty());
  room.pass({status(256)});
  ASSERT_EQ(room.replies.size(), 1u);
  // The player count is back to 0 because the Goodbye above freed the seat; the nonce comes back
  // as sent.
  EXPECT_EQ(room.replies[0],
            R"({"kind":"StatusReply","nonce":9,"protocol":8,"players":0,"capacity":32,"map":"grand_courtyard","mode":"deathmatch"})");
}

TEST(DeathmatchPump, AHuntRoomHoldsEightAndSaysSo) {
  Room room(true);
  // Fills the peer list directly. The seat taker has no limit here, so room_full must come from
  // the pump's own count of peers.
  room.server.peers.resize(HUNT_CAPACITY);
  room.pass({room.hello("0.7.12", true, true)});
  ASSERT_EQ(room.replies.size(), 1u);
  EXPECT_NE(room.replies[0].find("room_full"), std::string::npos);

  Room open(true);
  open.pass({open.hello("0.7.12", true, true)});
  ASSERT_EQ(open.replies.size(), 1u);
  EXPECT_NE(open.replies[0].find(R"("deathmatch":true,"hunt":true,"id":0)"), std::string::npos) << open.replies[0];
  open.replies.clear();
  const std::string probe = write_dm_message(network::Status{1, ""});
  open.pass({write_dm_message(network::Status{1, std::string(300 - probe.size(), 'p')})});
  ASSERT_EQ(open.replies.size(), 1u);
  EXPECT_NE(open.replies[0].find(R"("protocol":9,"players":1,"capacity":8)"), std::string::npos) << open.replies[0];
  EXPECT_NE(open.replies[0].find(R"("mode":"hunt")"), std::string::npos);
}

TEST(DeathmatchSending, NothingLongerThanAReaderTakesLeaves) {
  Room room;
  // The longest text that goes out is 16383 bytes; one more is dropped without a datagram.
  for (const std::size_t length : {std::size_t{16383}, std::size_t{16384}}) {
    room.replies.clear();
    network_deathmatch::send_text(room.server.socket.socket, room.client_address, std::string(length, ' '));
    room.collect();
    EXPECT_EQ(room.replies.size(), length <= 16383 ? 1u : 0u) << length;
  }
  const std::string empty = write_dm_message(network::Goodbye{""});
  // The limit applies to the whole encoded message, so the token is sized to what the empty
  // message leaves over.
  EXPECT_TRUE(encode_message(network::Goodbye{std::string(16383 - empty.size(), 'a')}).has_value());
  EXPECT_FALSE(encode_message(network::Goodbye{std::string(16384 - empty.size(), 'a')}).has_value());
}

TEST(DeathmatchPump, GarbageAndOversizedDatagramsAreDropped) {
  Room room;
  std::string huge = room.hello();
  // Adds a long member before the closing brace, so the text is still well-formed JSON with a good
  // cookie and differs from an accepted Hello only in that member and its size.
  huge.insert(huge.size() - 1, ",\"x\":\"" + std::string(17000, 'a') + "\"");
  const auto events = room.pass({"{", "[1,2]", "\x01\x02\x03", huge, std::string(16384, ' ')});
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(room.replies.empty());
}

}  // namespace
}  // namespace network_deathmatch
