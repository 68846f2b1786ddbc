// The front door in simulated time: size, cookies, budgets and reply lengths.
#include <gtest/gtest.h>

#include "server/lobby/admission.h"

namespace {

using lobby::Now;
using lobby::Reply;

// PLAYER and PLAYER_OTHER_PORT call this while the program's globals are being set up, so it stays
// above them. The text always holds a numeric IP and port.
network::Address at(const std::string& text) { return std::get<0>(network::resolve(text)).front(); }

// Shares its IP with PLAYER_OTHER_PORT and differs only in port, which lets a test tell a rule
// kept per address from one kept per IP.
const network::Address PLAYER = at("10.0.0.1:5000");
const network::Address PLAYER_OTHER_PORT = at("10.0.0.1:5001");
constexpr std::uint64_t UNIX = 1'800'000'010;  // 10 s into a cookie window

// Each test gets a fresh service without a secret and without dev rooms, so no budget, cookie or
// lobby carries over from one test to the next.
struct FrontDoor : ::testing::Test {
  lobby::LobbyService service = lobby::new_service(std::nullopt, false);
  // The two clocks are moved separately. Budgets and expiry tests add to `ms` alone, so cookies
  // stay valid; the cookie test adds to `unix` alone, so no lobby expires meanwhile.
  Now now{50'000, UNIX};

  // Every reply in this fixture passes through the length check here, so each test also proves
  // that an answer is no longer than its request. An empty result normally means silence; an
  // unreadable reply gives one too, but records a failure first.
  std::optional<Reply> send(const network::Address& from, const std::string& datagram) {
    const auto text = lobby::handle_datagram(service, now, from, datagram);
    if (!text) return std::nullopt;
    EXPECT_LE(text->size(), datagram.size());
    auto reply = lobby::read_reply(*text);
    EXPECT_TRUE(reply) << *text;
    return reply ? std::optional<Reply>(*reply) : std::nullopt;
  }
  std::optional<Reply> send(const network::Address& from, const lobby::Request& request) {
    return send(from, lobby::write_request(request));
  }
  // A create with an empty cookie is answered with one bound to `from`. That answer counts towards
  // the IP's twenty a second, as the refusal test below shows.
  std::string cookie_for(const network::Address& from) {
    const auto reply = send(from, lobby::LobbyCreate{"Ace", "", "", "0.7.12", ""});
    EXPECT_TRUE(reply && std::holds_alternative<lobby::LobbyCookie>(*reply));
    return reply ? std::get<lobby::LobbyCookie>(*reply).cookie : "";
  }
  // Takes two datagrams, one for the cookie and one for the create. With an empty nonce each call
  // makes a lobby of its own.
  lobby::LobbyView create(const network::Address& from, const std::string& nonce = "") {
    const auto reply = send(from, lobby::LobbyCreate{"Ace", cookie_for(from), nonce, "0.7.12", ""});
    EXPECT_TRUE(reply && std::holds_alternative<lobby::LobbyView>(*reply));
    return reply ? std::get<lobby::LobbyView>(*reply) : lobby::LobbyView{};
  }
};

bool is_view(const std::optional<Reply>& reply) { return reply && std::holds_alternative<lobby::LobbyView>(*reply); }
bool is_cookie(const std::optional<Reply>& reply) { return reply && std::holds_alternative<lobby::LobbyCookie>(*reply); }
// Silence and replies of another kind both give "", so comparing with an error code fails for
// either.
std::string code_of(const std::optional<Reply>& reply) {
  return reply && std::holds_alternative<lobby::Error>(*reply) ? std::get<lobby::Error>(*reply).code : "";
}

TEST_F(FrontDoor, RequestsShorterThan640BytesAreIgnored) {
  const lobby::Request create = lobby::LobbyCreate{"Ace", "", "", "0.7.12", ""};
  const std::string padded = lobby::write_request(create);
  ASSERT_EQ(padded.size(), 640u);
  EXPECT_TRUE(is_cookie(send(PLAYER, padded)));
  std::string short_one = padded;
  // The 7 skips the characters of "pad":" so that one padding character goes. The JSON stays well
  // formed, and only its length of 639 can be the reason for the silence.
  short_one.erase(short_one.find("\"pad\":\"") + 7, 1);
  ASSERT_EQ(short_one.size(), 639u);
  EXPECT_FALSE(send(PLAYER, short_one));
}

TEST_F(FrontDoor, MalformedDatagramsAreDropped) {
  const std::string padded = lobby::write_request(lobby::LobbyCreate{"Ace", "", "", "0.7.12", ""});
  EXPECT_TRUE(is_cookie(send(PLAYER, "  \n" + padded + " \t")));  // white space around is fine
  // Each entry is longer than 640 bytes, so the size rule cannot be what drops it. The list covers
  // bytes before or after the document, blanks only, unclosed nesting, an unknown kind, a number
  // where the code's text belongs, and an array at the top.
  const std::string junk[] = {
      padded + "x",
      "x" + padded,
      std::string(700, ' '),
      std::string(700, '{'),
      "{\"kind\":\"LobbyFly\",\"pad\":\"" + std::string(640, ' ') + "\"}",
      "{\"kind\":\"LobbyBeat\",\"code\":7,\"token\":\"t\",\"ready\":true,\"pad\":\"" + std::string(640, ' ') + "\"}",
      "[" + std::string(700, ' ') + "]",
  };
  // Calls the service directly, because `send` would also return nothing for a reply it could not
  // read.
  for (const std::string& datagram : junk) EXPECT_FALSE(lobby::handle_datagram(service, now, PLAYER, datagram)) << datagram.substr(0, 40);
}

TEST_F(FrontDoor, CookiesAreBoundToTheSenderAddressAndTwoWindows) {
  const std::string cookie = cookie_for(PLAYER);
  EXPECT_EQ(cookie.size(), 32u);
  // The nonce makes a repeat return the first lobby, which is how the check one window later can
  // compare codes.
  const lobby::Request with_cookie = lobby::LobbyCreate{"Ace", cookie, "n1", "0.7.12", ""};
  EXPECT_TRUE(is_cookie(send(PLAYER_OTHER_PORT, with_cookie)));  // another port: a fresh cookie
  const auto served = send(PLAYER, with_cookie);
  ASSERT_TRUE(is_view(served));
  now.unix += 30;  // the next window still takes it
  EXPECT_EQ(std::get<lobby::LobbyView>(*send(PLAYER, with_cookie)).code, std::get<lobby::LobbyView>(*served).code);
  now.unix += 30;  // the one after does not
  EXPECT_TRUE(is_cookie(send(PLAYER, with_cookie)));
  // A join is checked the same way.
  EXPECT_TRUE(is_cookie(send(PLAYER, lobby::LobbyJoin{"ABCD", "Bee", "", "", "0.7.12", ""})));
  // The right length is not enough: 32 characters the service did not issue get a new cookie, just
  // as an empty field does.
  EXPECT_TRUE(is_cookie(send(PLAYER, lobby::LobbyJoin{"ABCD", "Bee", std::string(32, 'f'), "", "0.7.12", ""})));
}

TEST_F(FrontDoor, EightRequestsASecondPerAddressOrToken) {
  const std::string cookie = cookie_for(PLAYER);
  // Repeating one nonce keeps this at a single lobby; separate lobbies would meet the limit of
  // four per IP first. The earlier cookie request came in the same second and is not one of the
  // eight.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(is_view(send(PLAYER, lobby::LobbyCreate{"Ace", cookie, "same", "0.7.12", ""}))) << i;
  EXPECT_FALSE(send(PLAYER, lobby::LobbyCreate{"Ace", cookie, "same", "0.7.12", ""}));
  now.ms += 1000;
  const auto view = std::get<lobby::LobbyView>(*send(PLAYER, lobby::LobbyCreate{"Ace", cookie, "same", "0.7.12", ""}));
  const lobby::Request beat = lobby::LobbyBeat{view.code, view.token, view.round, true, false, ""};
  // Eight addresses send one beat each with the same token, so no address is near its limit. The
  // ninth beat's silence therefore comes from the token's count.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(is_view(send(at("10.9.9." + std::to_string(i) + ":1"), beat))) << i;
  EXPECT_FALSE(send(PLAYER, beat));
  now.ms += 1000;
  EXPECT_TRUE(is_view(send(PLAYER, beat)));
}

// Failed joins count per IP, whatever source port each comes from (each with its own cookie).
TEST_F(FrontDoor, FailedJoinsCountPerIpAcrossSourcePorts) {
  // Each call uses two datagrams from one port: the first fetches that port's cookie, the second
  // is the join that can fail. Ten calls plus one take eleven cookies, below the cap of twenty
  // answers per IP.
  const auto joins_from = [&](int port, const std::string& code) {
    const auto from = at("10.0.0.7:" + std::to_string(port));
    const auto cookie = std::get<lobby::LobbyCookie>(*send(from, lobby::LobbyJoin{code, "x", "", "", "0.7.12", ""}));
    return send(from, lobby::LobbyJoin{code, "Bee", cookie.cookie, "", "0.7.12", ""});
  };
  const auto leader = create(PLAYER);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(code_of(joins_from(7000 + i, "QQQQ")), "lobby_unknown") << i;
  // The code is right and the port is new, yet the ten failures from this IP already fill the
  // second.
  EXPECT_EQ(code_of(joins_from(7100, leader.code)), "lobby_busy");
  now.ms += 1000;
  EXPECT_TRUE(is_view(joins_from(7101, leader.code)));
}

TEST_F(FrontDoor, PreCheckRefusalsAreCappedPerIpAndInAll) {
  const lobby::Request stray = lobby::LobbyBeat{"QQQQ", "0123456789abcdef", 0, false, false, ""};
  // Changing ports keeps every address below eight requests, so only the IP's count can end the
  // answers. All twenty share one token, so a token refused here does not use up the budget of
  // eight either.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(code_of(send(at("10.0.0.1:" + std::to_string(6000 + i)), stray)), "lobby_unknown");
  EXPECT_FALSE(send(PLAYER, stray));
  EXPECT_FALSE(send(PLAYER, lobby::LobbyCreate{"Ace", "", "", "0.7.12", ""}));  // cookies share the cap
  EXPECT_TRUE(is_cookie(send(at("10.0.0.2:1"), lobby::LobbyCreate{"Ace", "", "", "0.7.12", ""})));
  now.ms += 1000;
  EXPECT_EQ(code_of(send(PLAYER, stray)), "lobby_unknown");
  // 2,000 answers a second across all senders.
  now.ms += 1000;
  int answered = 0;
  for (int i = 0; i < 2100; ++i) {
    if (send(at("10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200) + ":1"), stray)) ++answered;
  }
  EXPECT_EQ(answered, 2000);
}

TEST_F(FrontDoor, LeavesAreNeverAnsweredAndKickedTokensAreTold) {
  const auto view = create(PLAYER);
  EXPECT_FALSE(send(PLAYER, lobby::LobbyLeave{view.code, "0000000000000000", ""}));
  EXPECT_FALSE(send(PLAYER, lobby::LobbyLeave{"QQQQ", view.token, ""}));
  // Both leaves above got silence, as a successful one does, so only the lobby count shows that a
  // wrong token or a wrong code removed nobody.
  EXPECT_EQ(service.lobbies.size(), 1u);
  EXPECT_FALSE(send(PLAYER, lobby::LobbyLeave{view.code, view.token, ""}));
  EXPECT_TRUE(service.lobbies.empty());
  EXPECT_EQ(code_of(send(PLAYER, lobby::LobbyMode{view.code, view.token, wire::LobbyMode::Duel, ""})), "lobby_unknown");
}

// No reply may be longer than its request; a padded request always has room for the largest view.
TEST_F(FrontDoor, APaddedRequestHasRoomForAFullLobbysView) {
  const auto view = create(PLAYER);
  for (int i = 0; i < 3; ++i) {
    const auto joiner = at("10.0.1." + std::to_string(i) + ":1");
    const auto cookie = std::get<lobby::LobbyCookie>(*send(joiner, lobby::LobbyJoin{view.code, "x", "", "", "0.7.12", ""}));
    ASSERT_TRUE(is_view(send(joiner, lobby::LobbyJoin{view.code, std::string(16, 'W'), cookie.cookie, "", "0.7.12", ""})));
  }
  // The widest numbers a start order can carry.
  auto& members = service.lobbies.at(view.code).members;
  ASSERT_EQ(members.size(), 4u);
  for (auto& m : members) {
    // Written straight into the members because ordinary play would not reach these values. The
    // time is set to now so that the order is still shown in the view.
    m.start_order = lobby::Go{4294967295u, wire::LobbyMode::Deathmatch, 65535, 4, 15, 3, UINT64_MAX, std::string(32, 'f')};
    m.start_order_ms = now.ms;
  }
  const auto reply = send(PLAYER, lobby::LobbyBeat{view.code, view.token, 4294967295u, true, true, ""});
  ASSERT_TRUE(is_view(reply));
  // Without the start order the view would be much shorter, and the length check inside `send`
  // would prove little.
  EXPECT_TRUE(std::get<lobby::LobbyView>(*reply).go);
}

TEST_F(FrontDoor, TheIdleSweepEndsALobbyTenSecondsAfterItsLastBeat) {
  const auto view = create(PLAYER);
  // The create counts as the last sign of life: 9,999 ms later the lobby stands, and at exactly
  // 10,000 ms the sweep removes it.
  now.ms += 9'999;
  lobby::sweep(service, now.ms);
  EXPECT_EQ(service.lobbies.size(), 1u);
  now.ms += 1;
  lobby::sweep(service, now.ms);
  EXPECT_TRUE(service.lobbies.empty());
  EXPECT_EQ(code_of(send(PLAYER, lobby::LobbyBeat{view.code, view.token, 0, false, false, ""})), "lobby_unknown");
}

}  // namespace
