// The lobby's request logic in simulated time: every "now" is handed in, nothing waits.
#include <gtest/gtest.h>

#include <set>

#include "proto/lobby/codes.h"
#include "server/lobby/service.h"

namespace {

using lobby::LobbyView;
using lobby::Now;
using lobby::Reply;
using lobby::SenderIp;
using wire::LobbyMode;

// Builds the key directly, without resolving text: a zero byte, then the four parts of the
// address, with `length` covering all five. Equal parts give equal keys, so the limits per IP see
// repeated calls as one sender.
SenderIp ip4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  SenderIp ip;
  ip.bytes = {0, a, b, c, d};
  ip.length = 5;
  return ip;
}

const SenderIp HOST_A = ip4(10, 0, 0, 1);
const SenderIp HOST_B = ip4(10, 0, 0, 2);
const SenderIp HOST_C = ip4(10, 0, 0, 3);
const SenderIp HOST_D = ip4(10, 0, 0, 4);
const SenderIp HOST_E = ip4(10, 0, 0, 5);
constexpr std::uint64_t UNIX = 1'800'000'000;

// Gives the same bytes on every call (1, 8, 15 and so on), so a test can check a pass with the key
// the service signed it with.
lobby::SecretKey test_secret() {
  lobby::SecretKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return key;
}

// Silence and replies that are not errors get texts of their own, so a failed comparison tells
// which of them happened.
std::string error_of(const std::optional<Reply>& reply) {
  if (!reply) return "(no reply)";
  if (const auto* e = std::get_if<lobby::Error>(&*reply)) return e->code;
  return "(not an error)";
}

// Records a failure and hands back an empty view when the reply is something else. The failure is
// not fatal, so the test runs on with that empty view.
LobbyView view_of(const std::optional<Reply>& reply) {
  if (!reply || !std::holds_alternative<LobbyView>(*reply)) {
    ADD_FAILURE() << "expected a view, got " << error_of(reply);
    return {};
  }
  return std::get<LobbyView>(*reply);
}

// Requests go straight to `serve_request`, behind the checks on size, cookies and request rate.
// That is why every cookie here is empty and a test may send as many requests as it likes in one
// instant.
struct LobbyFixture : ::testing::Test {
  lobby::LobbyService service = lobby::new_service(test_secret(), false);
  std::uint64_t ms = 100'000;

  // Both clocks come from `ms`, so moving it on moves the Unix time too: 100,000 ms gives UNIX +
  // 100.
  Now now() const { return Now{ms, UNIX + ms / 1000}; }
  std::optional<Reply> serve(const SenderIp& ip, const lobby::Request& request) {
    return lobby::serve_request(service, now(), ip, request);
  }
  LobbyView create(const SenderIp& ip, std::string nonce = "", std::string name = "Ace") {
    return view_of(serve(ip, lobby::LobbyCreate{name, "", nonce, "0.7.12", ""}));
  }
  std::optional<Reply> join(const SenderIp& ip, std::string code, std::string nonce = "", std::string build = "0.7.12") {
    return serve(ip, lobby::LobbyJoin{code, "Bee", "", nonce, build, ""});
  }
  // Sent from HOST_A whichever member it is for, because a member is known by its token and not by
  // its IP. The round is read from the service at that moment, so a ready flag sent this way is
  // not stale.
  std::optional<Reply> beat(const LobbyView& v, bool ready, bool drone = false) {
    return serve(HOST_A, lobby::LobbyBeat{v.code, v.token, current_round(v.code), ready, drone, ""});
  }
  std::optional<Reply> go(const LobbyView& v, std::uint16_t port) { return serve(HOST_A, lobby::LobbyGo{v.code, v.token, port, ""}); }
  std::optional<Reply> mode(const LobbyView& v, LobbyMode m) { return serve(HOST_A, lobby::LobbyMode{v.code, v.token, m, ""}); }
  // Takes the current round unless the test names an older one.
  std::optional<Reply> kick(const LobbyView& v, std::uint64_t member, std::optional<std::uint32_t> round = std::nullopt) {
    return serve(HOST_A, lobby::LobbyKick{v.code, v.token, round.value_or(current_round(v.code)), member, ""});
  }
  // A leave gets no answer whether or not it removed anyone, so tests look at the lobby
  // afterwards.
  void leave(const LobbyView& v) { EXPECT_FALSE(serve(HOST_A, lobby::LobbyLeave{v.code, v.token, ""})); }
  // Gives 0 for a lobby that is gone, so `beat` can still be sent to one and show its error.
  std::uint32_t current_round(const std::string& code) const {
    const auto it = service.lobbies.find(code);
    return it == service.lobbies.end() ? 0 : it->second.round;
  }
  const lobby::Lobby& at(const std::string& code) const { return service.lobbies.at(code); }

  // A lobby of `count` members from hosts A, B, C, D; the views in member order.
  std::vector<LobbyView> party(std::size_t count) {
    // Members get IPs of their own so that a kick, which bars an IP, touches one of them only.
    // There are four hosts, so `count` may be at most 4. Every join raises the round, and a party
    // of two is therefore in round 1.
    const SenderIp hosts[] = {HOST_A, HOST_B, HOST_C, HOST_D};
    std::vector<LobbyView> views{create(HOST_A)};
    for (std::size_t i = 1; i < count; ++i) views.push_back(view_of(join(hosts[i], views[0].code)));
    return views;
  }
  void all_ready(const std::vector<LobbyView>& views) {
    // `v.you` is the position at the time of joining, so this holds only while nobody ahead of
    // that member has left. The beat also carries a drone wish of false and so withdraws an
    // earlier one.
    for (const LobbyView& v : views) ASSERT_TRUE(view_of(beat(v, true)).members[v.you].ready);
  }
  // Moves the clock on, the members beating (not ready) every 5 s so that none expires.
  void pass_time(const std::vector<LobbyView>& views, std::uint64_t until) {
    while (ms < until) {
      // The last step is cut to land exactly on `until`: for 29,900 ms there are five steps of
      // 5,000 and one of 4,900. Because these beats say not ready, everyone has to be made ready
      // again afterwards.
      ms = std::min(until, ms + 5'000);
      for (const LobbyView& v : views) ASSERT_TRUE(std::holds_alternative<LobbyView>(*beat(v, false)));
    }
  }
  bool anyone_ready(const std::string& code) const {
    for (const auto& m : at(code).members) {
      if (m.ready) return true;
    }
    return false;
  }
};

TEST_F(LobbyFixture, CreateRetriedWithItsNonceReturnsTheFirstLobby) {
  const LobbyView first = create(HOST_A, "n1");
  EXPECT_EQ(first.code.size(), 4u);
  EXPECT_EQ(first.token.size(), 16u);
  EXPECT_EQ(first.members.at(0).name, "ACE");
  const LobbyView again = create(HOST_A, "n1");
  EXPECT_EQ(again.code, first.code);
  EXPECT_EQ(again.token, first.token);
  EXPECT_EQ(service.lobbies.size(), 1u);
  // Another IP with the same nonce, or an empty nonce, makes a lobby of its own.
  EXPECT_NE(create(HOST_B, "n1").code, first.code);
  // Two creates without a nonce are two lobbies even from one IP. Together with the first lobby
  // and HOST_B's, that makes the four counted next.
  EXPECT_NE(create(HOST_A).code, create(HOST_A).code);
  EXPECT_EQ(service.lobbies.size(), 4u);
  // A join retried with its nonce returns its membership, whatever code the retry names.
  const LobbyView joined = view_of(join(HOST_C, first.code, "j1"));
  // "ZZZZ" is not looked up, because the nonce finds the membership first. The member count stays
  // at two.
  const LobbyView retried = view_of(join(HOST_C, "ZZZZ", "j1"));
  EXPECT_EQ(retried.token, joined.token);
  EXPECT_EQ(at(first.code).members.size(), 2u);
}

TEST_F(LobbyFixture, MemberNamesAreSanitizedWithADefault) {
  // Blanks at both ends, the accented letter's two bytes and the exclamation mark go, and the rest
  // is put in capitals.
  EXPECT_EQ(create(HOST_A, "", "  zed-9 \xC3\xA9!").members[0].name, "ZED-9");
  // Nothing is left of this name, so the default takes its place.
  EXPECT_EQ(create(HOST_A, "", "\xC3\xA9\xC3\xA9").members[0].name, "PLAYER");
}

TEST_F(LobbyFixture, AnIpLeadsAtMostFourLobbiesUntilOneExpires) {
  for (int i = 0; i < 4; ++i) create(HOST_A);
  EXPECT_EQ(error_of(serve(HOST_A, lobby::LobbyCreate{"Ace", "", "", "0.7.12", ""})), "lobby_busy");
  EXPECT_EQ(create(HOST_B).members.size(), 1u);  // other IPs are not held back
  ms += 10'000;                                   // all five leaders fall silent
  // The create sweeps before it counts. All five lobbies have just reached 10,000 ms of silence,
  // so only the new one remains.
  EXPECT_EQ(create(HOST_A).members.size(), 1u);
  EXPECT_EQ(service.lobbies.size(), 1u);
}

TEST_F(LobbyFixture, TwoThousandLobbiesWithCodesAndSuccessorsAllDistinct) {
  for (int i = 0; i < 2000; ++i) create(ip4(10, 1, static_cast<std::uint8_t>(i / 200), static_cast<std::uint8_t>(i % 200)));
  EXPECT_EQ(error_of(serve(HOST_A, lobby::LobbyCreate{"Ace", "", "", "0.7.12", ""})), "lobby_busy");
  std::set<std::string> codes;
  for (const auto& [code, l] : service.lobbies) codes.insert(code);
  // The code that follows a lobby's code must not belong to another lobby. Asking this of every
  // code covers the code before it as well.
  for (const auto& code : codes) EXPECT_FALSE(codes.contains(lobby::next_code(code))) << code;
}

TEST_F(LobbyFixture, JoinNormalizesTheCodeAndChecksItsBuild) {
  const LobbyView leader = create(HOST_A);
  std::string spaced;
  // Turns a code such as ABCD into "a -b -c -d -", so case, blanks and dashes are all tested at
  // once.
  for (const char c : leader.code) spaced += std::string(1, static_cast<char>(std::tolower(c))) + " -";
  const LobbyView joined = view_of(join(HOST_B, spaced));
  EXPECT_EQ(joined.code, leader.code);
  EXPECT_EQ(joined.you, 1u);
  EXPECT_EQ(error_of(join(HOST_C, "AB1C")), "lobby_unknown");
  EXPECT_EQ(error_of(join(HOST_C, leader.code, "", "0.7.11")), "lobby_update_required");
  // The unknown code and the outdated build both count as failed joins.
  EXPECT_EQ(service.failed_joins.at(HOST_C).count, 2u);
}

TEST_F(LobbyFixture, FailedJoinBudgetPerIpAndSecond) {
  const LobbyView leader = create(HOST_A);
  // Set to the beginning of a whole second, so that 105,999 is the last instant of the same second
  // and 106,000 the first of the next.
  ms = 105'000;
  // Every join here has the outdated build, yet the unknown code is reported as unknown, so the
  // code is looked up before the build is compared. Both kinds add to the same count of ten.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(error_of(join(HOST_B, i % 2 == 0 ? "QQQQ" : leader.code, "", "old")),
              i % 2 == 0 ? "lobby_unknown" : "lobby_update_required");
  }
  EXPECT_EQ(error_of(join(HOST_B, leader.code)), "lobby_busy");  // even a join that would succeed
  EXPECT_EQ(error_of(join(HOST_B, "QQQQ")), "lobby_busy");       // and busy is not counted up
  EXPECT_EQ(view_of(join(HOST_C, leader.code)).you, 1u);         // other IPs are judged apart
  ms = 105'999;
  EXPECT_EQ(error_of(join(HOST_B, leader.code)), "lobby_busy");
  ms = 106'000;
  EXPECT_EQ(view_of(join(HOST_B, leader.code)).you, 2u);
}

TEST_F(LobbyFixture, AFifthJoinerFindsNoLobby) {
  const auto views = party(4);
  // A full lobby answers exactly as one that does not exist.
  EXPECT_EQ(error_of(join(HOST_E, views[0].code)), "lobby_unknown");
}

TEST_F(LobbyFixture, BeatsSetReadyOnlyForTheCurrentRound) {
  const auto views = party(2);
  const std::uint32_t round = current_round(views[0].code);
  // The party of two is in round 1, so this beat names round 0. The view sent back carries the
  // current round, from which a client can catch up.
  const auto stale = view_of(serve(HOST_A, lobby::LobbyBeat{views[1].code, views[1].token, round - 1, true, true, ""}));
  EXPECT_FALSE(stale.members[1].ready);
  EXPECT_TRUE(stale.members[1].drone);  // the drone wish is taken whatever the round
  EXPECT_EQ(stale.round, round);
  EXPECT_TRUE(view_of(beat(views[1], true, true)).members[1].ready);
}

TEST_F(LobbyFixture, EveryChangeClearsReadyButAnUnchangedModeDoesNot) {
  auto views = party(2);
  const std::string code = views[0].code;
  // Everyone is made ready first, since otherwise finding nobody ready would prove nothing. Each
  // change must raise the round by exactly one, and a ready beat sent before it then names an old
  // round.
  const auto change = [&](const std::function<void()>& act) {
    all_ready(views);
    const std::uint32_t before = current_round(code);
    act();
    EXPECT_FALSE(anyone_ready(code));
    EXPECT_EQ(current_round(code), before + 1);
  };
  change([&] { views.push_back(view_of(join(HOST_C, code))); });
  // The last member is the one to go, here and in the kick, so the positions stored in the other
  // views stay right for `all_ready`.
  change([&] { leave(views[2]); views.pop_back(); });
  change([&] { views.push_back(view_of(join(HOST_C, code))); });
  change([&] { EXPECT_TRUE(std::holds_alternative<LobbyView>(*kick(views[0], 2))); views.pop_back(); });
  change([&] { EXPECT_EQ(view_of(mode(views[0], LobbyMode::Duel)).mode, LobbyMode::Duel); });
  // Duel was set one step earlier and two members are left, which is what this start needs to be
  // accepted.
  change([&] { EXPECT_TRUE(view_of(go(views[0], 7777)).go); });

  all_ready(views);
  const std::uint32_t before = current_round(code);
  // Setting the mode already in force is answered with a view but is no change: the round stays,
  // and so does everyone's readiness.
  EXPECT_EQ(view_of(mode(views[0], LobbyMode::Duel)).round, before);
  EXPECT_TRUE(at(code).members[0].ready && at(code).members[1].ready);
}

TEST_F(LobbyFixture, KicksRoundsAndTheKickedList) {
  const auto views = party(3);
  const std::string code = views[0].code;
  const std::uint32_t round = current_round(code);
  // Position 0 is the leader, who cannot be kicked; position 3 is one past the end of a party of
  // three.
  EXPECT_EQ(error_of(kick(views[0], 0)), "kick_stale");
  EXPECT_EQ(error_of(kick(views[0], 3)), "kick_stale");
  // Members are kicked by position, and positions shift when somebody leaves. The round ties the
  // number to the list the leader was looking at, so an old round is refused.
  EXPECT_EQ(error_of(kick(views[0], 1, round - 1)), "kick_stale");
  EXPECT_EQ(error_of(kick(views[1], 2)), "not_leader");
  const LobbyView after = view_of(kick(views[0], 1));
  EXPECT_EQ(after.members.size(), 2u);
  EXPECT_EQ(after.you, 0u);
  // A kicked token is remembered and told so, whereas a token the lobby does not know gets
  // "lobby_unknown".
  EXPECT_EQ(error_of(beat(views[1], false)), "lobby_kicked");
  EXPECT_EQ(lobby::check_member(service, code, views[1].token), "lobby_kicked");
  // The kicked IP stays out for ten minutes (the others keep beating meanwhile); it counts as a failed join.
  EXPECT_EQ(error_of(join(HOST_B, code)), "lobby_unknown");
  const std::uint64_t kicked_at = ms;
  // Stops on the last millisecond of the ban, where the join is still refused; one more lets the
  // IP in again, as third member.
  pass_time({views[0], views[2]}, kicked_at + lobby::KICK_BAN_MS - 1);
  EXPECT_EQ(error_of(join(HOST_B, code)), "lobby_unknown");
  ms += 1;
  EXPECT_EQ(view_of(join(HOST_B, code)).you, 2u);
}

TEST_F(LobbyFixture, TheNinthKickDropsTheOldestKickedToken) {
  const LobbyView leader = create(HOST_A);
  std::vector<std::string> kicked;
  for (int i = 0; i < 9; ++i) {
    // Each joiner has a new IP because the one before it is now barred. It always stands at
    // position 1, next to the leader.
    const LobbyView joined = view_of(join(ip4(10, 2, 0, static_cast<std::uint8_t>(i)), leader.code));
    kicked.push_back(joined.token);
    ASSERT_TRUE(view_of(kick(leader, 1)).members.size() == 1);
  }
  EXPECT_EQ(at(leader.code).kicked.size(), 8u);
  // Eight kicked tokens are kept. The ninth pushes out the first, which is from then on treated
  // like any unknown token.
  EXPECT_EQ(lobby::check_member(service, leader.code, kicked[0]), "lobby_unknown");
  EXPECT_EQ(lobby::check_member(service, leader.code, kicked[1]), "lobby_kicked");
}

TEST_F(LobbyFixture, GoChecksInOrder) {
  struct Case {
    std::size_t members;
    LobbyMode mode;
    bool ready;
    std::uint16_t port;
    bool dev_rooms;
    std::string expected;  // empty: accepted
  };
  // The rows sit at the edges of what is accepted: TwoVsTwo takes 7823 and 7830 but not 7831, and
  // Deathmatch 7850 but not 7851. With dev rooms on, 7900 is accepted and 7899 is not, while the
  // head count still decides first.
  const Case cases[] = {
      {3, LobbyMode::Duel, true, 7777, false, "lobby_size"},
      {2, LobbyMode::Crossload, true, 7808, false, "lobby_size"},
      {1, LobbyMode::TwoVsTwo, true, 7823, false, "lobby_size"},
      {1, LobbyMode::TwoVsTwo, false, 7000, false, "lobby_size"},  // the head count comes first
      {2, LobbyMode::Duel, false, 7000, false, "not_ready"},        // then readiness
      {2, LobbyMode::Duel, true, 7793, false, "bad_room"},          // floor 2 is not the entry floor
      {2, LobbyMode::Duel, true, 7792, false, ""},
      {2, LobbyMode::Duel, true, 7776, false, "bad_room"},
      {4, LobbyMode::TwoVsTwo, true, 7823, false, ""},
      {4, LobbyMode::TwoVsTwo, true, 7830, false, ""},
      {4, LobbyMode::TwoVsTwo, true, 7831, false, "bad_room"},
      {4, LobbyMode::TwoVsTwo, true, 7777, false, "bad_room"},
      {1, LobbyMode::Deathmatch, true, 7850, false, ""},
      {1, LobbyMode::Deathmatch, true, 7851, false, "bad_room"},
      {1, LobbyMode::Deathmatch, true, 7900, false, "bad_room"},
      {1, LobbyMode::Deathmatch, true, 7900, true, ""},
      {2, LobbyMode::Duel, true, 7900, true, ""},
      {2, LobbyMode::Duel, true, 7899, true, "bad_room"},
      {2, LobbyMode::Crossload, true, 7900, true, "lobby_size"},
  };
  for (const Case& c : cases) {
    // A new service for each row, so that no lobby, start or count per IP from an earlier row
    // affects the next.
    service = lobby::new_service(test_secret(), c.dev_rooms);
    const auto views = party(c.members);
    // A new lobby begins in TwoVsTwo, so that mode needs no request.
    if (c.mode != LobbyMode::TwoVsTwo) { ASSERT_TRUE(mode(views[0], c.mode)); }
    if (c.ready) all_ready(views);
    const auto reply = go(views[0], c.port);
    if (c.expected.empty()) {
      EXPECT_TRUE(view_of(reply).go) << c.port;
    } else {
      EXPECT_EQ(error_of(reply), c.expected) << c.members << " members, port " << c.port;
    }
  }
}

TEST_F(LobbyFixture, StartOrdersCarryTheSeatsAndASignedHold) {
  auto views = party(3);
  ASSERT_TRUE(beat(views[2], false, true));
  all_ready(views);
  // Sent again because `all_ready` has just beaten for this member with the drone wish off.
  ASSERT_TRUE(beat(views[2], true, true));
  EXPECT_EQ(error_of(go(views[1], 7823)), "not_leader");
  const LobbyView started = view_of(go(views[0], 7825));
  ASSERT_TRUE(started.go);
  const lobby::Go& order = *started.go;
  EXPECT_EQ(order.seq, 1u);
  EXPECT_EQ(order.port, 7825);
  EXPECT_EQ(order.size, 3);
  // The mask 15 is 1111 in binary, so all four seats are held although the party has three
  // members.
  EXPECT_EQ(order.seats, 15);
  EXPECT_EQ(order.seat, 0);
  // The hold ends 12 seconds after the start, in Unix time. The clock has not moved since, so
  // `now()` still gives the moment of the start.
  EXPECT_EQ(order.until, now().unix + 12);
  EXPECT_EQ(order.mode, LobbyMode::TwoVsTwo);
  EXPECT_TRUE(lobby::check_hold(test_secret(), started.code, 7825, 3, 15, order.until, order.pass, now().unix));
  // Only the port differs from the line above, which shows that a pass is good for the one room it
  // was signed for.
  EXPECT_FALSE(lobby::check_hold(test_secret(), started.code, 7824, 3, 15, order.until, order.pass, now().unix));
  // Each member sees its own seat under the same pass.
  const auto third = lobby::view_for(service, views[2].code, views[2].token, ms);
  ASSERT_TRUE(third && third->go);
  EXPECT_EQ(third->go->seat, 3);
  EXPECT_EQ(third->go->pass, order.pass);

  // Without a secret the start goes on with an empty pass.
  service = lobby::new_service(std::nullopt, false);
  views = party(1);
  ASSERT_TRUE(mode(views[0], LobbyMode::Deathmatch));
  all_ready(views);
  const LobbyView bare = view_of(go(views[0], 7850));
  ASSERT_TRUE(bare.go);
  EXPECT_EQ(bare.go->pass, "");
  // Deathmatch hands out no seats, so the member has none and the mask is 0.
  EXPECT_EQ(bare.go->seat, std::nullopt);
  EXPECT_EQ(bare.go->seats, 0);
}

TEST_F(LobbyFixture, StartsAreThirtySecondsApartAndShownForJustUnderThirty) {
  const auto views = party(2);
  all_ready(views);
  const std::uint64_t started = ms;
  ASSERT_EQ(view_of(go(views[0], 7823)).go->seq, 1u);
  // The start cleared everyone's readiness and the beats in between say not ready, so the next go
  // fails on readiness before its spacing is looked at.
  pass_time(views, started + 29'900);
  EXPECT_EQ(error_of(go(views[0], 7823)), "not_ready");  // tested before the spacing
  all_ready(views);
  EXPECT_EQ(error_of(go(views[0], 7823)), "go_too_soon");
  ms = started + 29'999;
  // The old order is last shown at 29,999 ms. At 30,000 it is gone and the next start is allowed,
  // so the two do not overlap. Readiness from the earlier beats still stands, because nothing has
  // changed the lobby since.
  EXPECT_TRUE(lobby::view_for(service, views[1].code, views[1].token, ms)->go);
  ms = started + 30'000;
  EXPECT_FALSE(lobby::view_for(service, views[1].code, views[1].token, ms)->go);
  EXPECT_EQ(view_of(go(views[0], 7823)).go->seq, 2u);
}

TEST_F(LobbyFixture, LeadershipPassesOnAndTheLastLeaveEndsTheLobby) {
  const auto views = party(3);
  leave(views[0]);
  // The view is read from the service because the one stored at joining still gives this member
  // the old position.
  const LobbyView second = *lobby::view_for(service, views[1].code, views[1].token, ms);
  EXPECT_EQ(second.you, 0u);
  EXPECT_EQ(second.leader, 0u);
  // Only a leader may set the mode, so being answered with Duel proves that the leadership really
  // moved.
  EXPECT_EQ(view_of(mode(views[1], LobbyMode::Duel)).mode, LobbyMode::Duel);
  leave(views[0]);  // a token no longer there changes nothing
  EXPECT_EQ(at(views[0].code).members.size(), 2u);
  leave(views[1]);
  leave(views[2]);
  EXPECT_FALSE(service.lobbies.contains(views[0].code));
  EXPECT_EQ(error_of(beat(views[2], false)), "lobby_unknown");
}

TEST_F(LobbyFixture, SilentMembersExpireAtTheNextSweepWithoutANewRound) {
  const auto views = party(2);
  const std::string code = views[0].code;
  ms += 5'000;
  beat(views[0], false);
  ms += 4'999;  // member 1 has been silent 9,999 ms
  lobby::sweep(service, ms);
  EXPECT_EQ(at(code).members.size(), 2u);
  // Each of these kinds sweeps first; so does the idle sweep.
  for (const std::string kind : {"create", "join", "beat", "idle"}) {
    // Every kind begins with a lobby of its own at the same time. By the request under test,
    // member 0 has been silent for 5,000 ms and member 1 for 10,000, so exactly one of them
    // expires.
    service = lobby::new_service(test_secret(), false);
    ms = 100'000;
    const auto fresh = party(2);
    ms += 5'000;
    beat(fresh[0], false);
    ms += 5'000;
    if (kind == "create") create(HOST_E);
    // The join itself fails for want of such a lobby, but the sweep has already run by then.
    if (kind == "join") join(HOST_E, "QQQQ");
    if (kind == "beat") beat(fresh[0], false);
    if (kind == "idle") lobby::sweep(service, ms);
    ASSERT_EQ(at(fresh[0].code).members.size(), 1u) << kind;
    EXPECT_EQ(at(fresh[0].code).round, 1u) << kind;  // the join's round, not raised by the expiry
    // Long enough even for the "beat" case, in which member 0 was heard from a moment ago. With
    // its last member expired, the lobby goes too.
    ms += 10'000;
    lobby::sweep(service, ms);
    EXPECT_FALSE(service.lobbies.contains(fresh[0].code)) << kind;
  }
}

}  // namespace
