/*
 * Pins down the rules of the transport layer at their edges: the datagram size limit, the cleaning
 * of player input, the step allowed to counters, address text, and the lifetime of hello cookies.
 * Nearly all cases call plain functions with fixed values, so no client or server runs. Cookie
 * tests pass in the time as a number and never wait for a clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "net/network/cookies.h"
#include "net/network/transport.h"

namespace {

using network::Address;

// Uses the first address resolved. Tests pass numeric addresses, so the result does not depend on
// a name server.
Address address_of(std::string_view text) {
  auto resolved = network::resolve(text);
  EXPECT_TRUE(network::ok(resolved));
  return std::get<0>(resolved).front();
}

TEST(Transport, HexAndConstantTimeEquality) {
  const std::array<std::uint8_t, 1> newline{0x0a};
  // A byte below 16 keeps its leading zero, so the hex text has two characters for each byte.
  EXPECT_EQ(network::hex(newline), "0a");
  EXPECT_EQ(network::hex(std::span<const std::uint8_t>()), "");
  EXPECT_EQ(network::session_token().size(), 32u);
  EXPECT_NE(network::session_token(), network::session_token());
  EXPECT_FALSE(network::ct_equal("ab", "abc"));
  EXPECT_FALSE(network::ct_equal("abd", "abc"));
  EXPECT_TRUE(network::ct_equal("", ""));
  EXPECT_TRUE(network::ct_equal("abc", "abc"));
}

TEST(Transport, DatagramSizeLimitIsInclusive) {
  // A Chat message's text around the limit: find the text length that makes exactly 16384 bytes.
  const std::size_t overhead = network::write_wire_message(network::Chat{"t", ""}).size();
  const std::string exact(network::MAX_SEND_BYTES - overhead, 'x');
  EXPECT_TRUE(network::encode_datagram(network::Chat{"t", exact}).has_value());
  EXPECT_EQ(network::encode_datagram(network::Chat{"t", exact})->size(), 16384u);
  EXPECT_FALSE(network::encode_datagram(network::Chat{"t", exact + "x"}).has_value());
}

// Input slightly out of range is corrected and input far out is refused. Yaw 7.0 loses one full
// turn and becomes about 0.717, pitch 2.0 stops at 1.55, and a movement of 3 stops at 1. A yaw of
// 1000001, a movement of 4.5, NaN, or button value 8 refuses the whole packet.
TEST(Transport, FighterInputRule) {
  struct Case {
    float yaw, pitch, mx, my;
    std::uint8_t buttons;
    bool accepted;
    float yaw_out, pitch_out, mx_out, my_out;
  };
  const Case cases[] = {
      {7.0f, 0.0f, 0, 0, 0, true, 7.0f - 6.2831855f, 0.0f, 0, 0},
      {-0.5f, 0.0f, 0, 0, 0, true, -0.5f, 0.0f, 0, 0},
      {1000001.0f, 0.0f, 0, 0, 0, false, 0, 0, 0, 0},
      {0.0f, 2.0f, 0, 0, 0, true, 0.0f, 1.55f, 0, 0},
      {0.0f, 0.0f, 3, -3, 0, true, 0.0f, 0.0f, 1, -1},
      {0.0f, 0.0f, 0, 0, 8, false, 0, 0, 0, 0},
      {0.0f, 0.0f, NAN, 0, 0, false, 0, 0, 0, 0},
      {0.0f, 0.0f, 4.5f, 0, 0, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    network::InputPacket packet;
    packet.look = {c.yaw, c.pitch};
    packet.movement = {c.mx, c.my};
    packet.buttons = c.buttons;
    const auto out = network::sanitize_input(packet);
    ASSERT_EQ(out.has_value(), c.accepted) << c.yaw << " " << c.pitch << " " << c.mx;
    // The output columns of a refused row are fillers and are not compared.
    if (!out) continue;
    EXPECT_FLOAT_EQ(out->look[0], c.yaw_out);
    EXPECT_FLOAT_EQ(out->look[1], c.pitch_out);
    EXPECT_FLOAT_EQ(out->movement[0], c.mx_out);
    EXPECT_FLOAT_EQ(out->movement[1], c.my_out);
  }
}

TEST(Transport, PilotInputRule) {
  network::PilotPacket packet;
  // Length 5, so the vector is scaled to length 1 and keeps its direction: 3/5 and 4/5. The
  // shorter vector below, about 0.71 long, passes unchanged.
  packet.mv = {3.0f, 4.0f, 0.0f};
  packet.look = {0.0f, -1.5f};
  const auto out = network::sanitize_pilot_input(packet);
  ASSERT_TRUE(out);
  EXPECT_FLOAT_EQ(out->mv[0], 0.6f);
  EXPECT_FLOAT_EQ(out->mv[1], 0.8f);
  // Pilot pitch stops at 1.45, tighter than the fighter's 1.55.
  EXPECT_FLOAT_EQ(out->look[1], -1.45f);
  packet.mv = {0.5f, -0.5f, 0.0f};
  EXPECT_FLOAT_EQ(network::sanitize_pilot_input(packet)->mv[1], -0.5f);
}

// From 10, a step to 1034 is exactly 1024 and passes, while 1035 is one too many. A counter that
// goes back, here to 9, is refused as well.
TEST(Transport, CountersMayGrowBy1024AtMost) {
  network::InputPacket last;
  last.fire = 10;
  network::InputPacket next = last;
  next.fire = 1034;
  EXPECT_TRUE(network::input_counters_advance(next, last));
  next.fire = 1035;
  EXPECT_FALSE(network::input_counters_advance(next, last));
  next.fire = 9;
  EXPECT_FALSE(network::input_counters_advance(next, last));
  network::PilotPacket p_last;
  network::PilotPacket p_next;
  p_next.mk = 1025;
  EXPECT_FALSE(network::pilot_counters_advance(p_next, p_last));
}

TEST(Transport, AddressTextAndLoopback) {
  // The IPv4 text is what the address parser reads back, zero digits inside a number included.
  for (const char* text : {"127.0.0.1:5000", "0.0.0.0:0", "255.255.255.255:65535", "10.0.100.7:1005", "1.20.3.40:10"}) {
    EXPECT_EQ(address_of(text).text(), text);
  }
  EXPECT_TRUE(address_of("127.0.0.1:5000").is_loopback());
  EXPECT_EQ(address_of("[::1]:6000").text(), "[::1]:6000");
  EXPECT_TRUE(address_of("[::1]:6000").is_loopback());
  EXPECT_FALSE(address_of("10.1.2.3:1").is_loopback());
  // Ports play no part in this comparison. Loopback does not count as a shared network, even for
  // the same host.
  EXPECT_TRUE(network::same_network(address_of("10.1.2.3:1"), address_of("10.1.2.200:9")));
  EXPECT_FALSE(network::same_network(address_of("127.0.0.1:1"), address_of("127.0.0.1:2")));
  EXPECT_FALSE(network::ok(network::open_udp("nonsense")));
}

// A service started on port 0 names the port it got; a chosen port, a host name and a bare port stay as given.
TEST(Transport, BoundAddressTextNamesThePortTaken) {
  const auto socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  const std::string taken = std::to_string(std::get<0>(network::local_address(socket)).port());
  const struct {
    const char* given;
    std::string named;
  } cases[] = {
      {"127.0.0.1:0", "127.0.0.1:" + taken},
      {"0", taken},
      {"localhost:0", "localhost:" + taken},
      {"127.0.0.1:7860", "127.0.0.1:7860"},
      {"0.0.0.0:10", "0.0.0.0:10"},
      {"7860", "7860"},
      {"[::1]:70", "[::1]:70"},
  };
  for (const auto& c : cases) EXPECT_EQ(network::bound_address_text(c.given, socket), c.named) << c.given;
}

// A window is 30 seconds long, and 59 / 30 is integer division, so the cookie belongs to window 1.
// It is valid in its own window and the next, from 30 to 89. At 90 the clock is in window 3, and
// at 29 it is in window 0, before the cookie's own.
TEST(Cookies, WindowEdges) {
  network::CookieKey key{};
  key[0] = 7;
  const Address peer = address_of("10.0.0.1:5000");
  const std::string issued = network::hello_cookie(key, peer, 59 / 30);
  EXPECT_EQ(issued.size(), 32u);
  struct Case {
    std::uint64_t now;
    bool valid;
  };
  for (const Case c : {Case{59, true}, Case{60, true}, Case{89, true}, Case{90, false}, Case{30, true}, Case{29, false}}) {
    EXPECT_EQ(network::check_hello_cookie(key, peer, issued, c.now), c.valid) << c.now;
  }
  // The pair is this window's cookie and the last one's, as signed one at a time.
  EXPECT_EQ(network::hello_cookie_pair(key, peer, 2), (std::array<std::string, 2>{network::hello_cookie(key, peer, 2), issued}));
  // Window 0 computes the same cookie twice.
  const std::string first = network::hello_cookie(key, peer, 0);
  EXPECT_TRUE(network::check_hello_cookie(key, peer, first, 0));
  EXPECT_TRUE(network::check_hello_cookie(key, peer, first, 29));
  // Bound to the exact source port; shape and case checked first.
  EXPECT_FALSE(network::check_hello_cookie(key, address_of("10.0.0.1:5001"), issued, 60));
  std::string upper = issued;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A cookie made only of digits has no upper-case form and would be the valid one again, so the
  // check is skipped then.
  if (upper != issued) {
    EXPECT_FALSE(network::check_hello_cookie(key, peer, upper, 60));
  }
  // One character short, one too many, and the right length with a character that is not hex.
  EXPECT_FALSE(network::check_hello_cookie(key, peer, issued.substr(1), 60));
  EXPECT_FALSE(network::check_hello_cookie(key, peer, issued + "0", 60));
  EXPECT_FALSE(network::check_hello_cookie(key, peer, "g" + issued.substr(1), 60));
}

TEST(Cookies, SpectatorKeys) {
  const auto key = network::spectator_key("secret", "0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 64u);
  EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos);
  // An empty second argument or a secret of only spaces gives no key at all.
  EXPECT_FALSE(network::spectator_key("secret", ""));
  EXPECT_FALSE(network::spectator_key("   ", "abc"));
  // Changing the last digit of the second argument must change the key.
  EXPECT_NE(*key, *network::spectator_key("secret", "0123456789abcdef0123456789abcdee"));
}

}  // namespace
